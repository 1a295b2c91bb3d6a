// The virtual clock following the wall clock, on a wall clock the test sets.
#include "bench/WallClockFollower.h"

#include <gtest/gtest.h>

namespace {

using bench::kNanosPerMilli;
using bench::Nanos;

// One millisecond in Nanos; every time in these tests is written as a multiple of it.
constexpr Nanos Ms = kNanosPerMilli;

// The wall clock is a plain field that the follower reads through the lambda, so each test moves
// wall time by adding to `wall` by hand.
class WallClockFollowerTest : public ::testing::Test {
protected:
    WallClockFollowerTest()
    {
        // The clock starts at 5000 ms before restart() pairs it with the wall, so each expected
        // value below is 5000 ms plus the wall time that passes afterwards, e.g. 250 ms gives 5250
        // ms.
        clock.advanceTo(5000 * Ms);  // the bench has run a while before following
        follower.restart();
    }

    Nanos wall = 1'000'000 * Ms;
    bench::VirtualClock clock;
    // Members are built in declaration order, so `wall` and `clock` already exist when the
    // follower takes the clock and the lambda that reads `wall`.
    bench::WallClockFollower follower{clock, [this] { return wall; }};
};

TEST_F(WallClockFollowerTest, IdleTimePassesWithTheWallClock)
{
    wall += 250 * Ms;
    follower.catchUp();
    EXPECT_EQ(clock.now(), 5250 * Ms);
    // A second catchUp with no wall time passed leaves the clock where it is; wall time is not
    // counted twice.
    follower.catchUp();
    EXPECT_EQ(clock.now(), 5250 * Ms);
}

TEST_F(WallClockFollowerTest, AWaitInStepLastsItsLength)
{
    wall += 40 * Ms;
    const auto wait = follower.planWait(100 * Ms);
    EXPECT_EQ(wait.realDuration, 100 * Ms);
    // The clock still reads 5000 ms, but the end is counted from the wall's position: 5000 + 40
    // elapsed + 100 = 5140.
    EXPECT_EQ(wait.virtualEnd, 5140 * Ms);
    wall += wait.realDuration;
    follower.finishWait(wait);
    EXPECT_EQ(clock.now(), 5140 * Ms);
}

TEST_F(WallClockFollowerTest, TheEmulationsLeadIsPaidByTheNextWait)
{
    clock.advanceBy(30 * Ms);  // a byte shift took no real time
    const auto wait = follower.planWait(100 * Ms);
    // The clock is 30 ms ahead of the wall, so the real wait covers that lead plus the 100 ms
    // asked for: 30 + 100 = 130.
    EXPECT_EQ(wait.realDuration, 130 * Ms);
    wall += wait.realDuration;
    follower.finishWait(wait);
    EXPECT_EQ(clock.now(), 5130 * Ms);
    // Back in step: idle time moves the clock again at once.
    wall += 10 * Ms;
    // After the wait the clock and wall are paired again, so 10 ms of wall time adds exactly 10
    // ms.
    follower.catchUp();
    EXPECT_EQ(clock.now(), 5140 * Ms);
}

TEST_F(WallClockFollowerTest, ALongLeadIsForgivenBeyondItsLimit)
{
    clock.advanceBy(60'000 * Ms);  // a read that gave up after a minute
    const auto wait = follower.planWait(100 * Ms);
    // The lead is 60,000 ms, but the real wait is capped at kMaxLead plus the 100 ms asked for;
    // the rest of the lead is dropped.
    EXPECT_EQ(wait.realDuration, bench::WallClockFollower::kMaxLead + 100 * Ms);
    wall += wait.realDuration;
    follower.finishWait(wait);
    // 65,000 + 100. The next 5 ms of wall time moves the clock from there to 65,105, with no lead
    // left to pay.
    EXPECT_EQ(clock.now(), 65'100 * Ms);
    wall += 5 * Ms;
    follower.catchUp();
    EXPECT_EQ(clock.now(), 65'105 * Ms);
}

TEST_F(WallClockFollowerTest, AnOversleptWaitEndsAtTheWallClock)
{
    const auto wait = follower.planWait(100 * Ms);
    wall += 115 * Ms;
    // The wall ran 115 ms against the 100 ms planned, and the clock follows the wall to 5115, not
    // to the planned end.
    follower.finishWait(wait);
    EXPECT_EQ(clock.now(), 5115 * Ms);
}

TEST_F(WallClockFollowerTest, AtEightTimesRealTimeAWaitTakesAnEighthAndIdleTimeRunsEightTimesAsFast)
{
    follower.setSpeed(8.0);
    const auto wait = follower.planWait(800 * Ms);
    // At speed 8, 800 ms of virtual time needs 800 / 8 = 100 ms of real time.
    EXPECT_EQ(wait.realDuration, 100 * Ms);
    EXPECT_EQ(wait.virtualEnd, 5800 * Ms);
    wall += wait.realDuration;
    follower.finishWait(wait);
    EXPECT_EQ(clock.now(), 5800 * Ms);
    wall += 10 * Ms;
    follower.catchUp();
    // 10 ms of wall time at speed 8 is 80 ms: 5800 + 80 = 5880.
    EXPECT_EQ(clock.now(), 5880 * Ms);
}

TEST_F(WallClockFollowerTest, TheClockNeverRunsBackwards)
{
    clock.advanceBy(500 * Ms);
    wall += 100 * Ms;
    follower.catchUp();
    // The wall alone would put the clock at 5100, but it is already at 5500, so catchUp leaves it
    // there.
    EXPECT_EQ(clock.now(), 5500 * Ms);
}

} // namespace

/*
 * Tests the calibration helpers one at a time, then RecordCalibrationTick over whole runs. Each
 * tick puts the seven sources' values into CalibrationTracks. Each track keeps a history whose
 * newest entry is compared with entries 5 and 15. A tick on which every track is settled, and some
 * value is non-zero, raises the program-wide StableTicks; other ticks lower it, and a run
 * concludes once it passes ConcludingStableTicks. The run tests share CalibrationTracks and
 * StableTicks, so each one primes or resets every track and zeroes the counter before its first
 * tick.
 */
#include "link/Line.h"
#include "tuning/Tuning.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

TEST(CalibrationSources, ReadTheSevenResultsInRecordOrder)
{
    // Word-wide sources lie two addresses apart from 0x806C, byte-wide ones one apart from 0x8074.
    // An index into this table is also the index CalibrationLabelText takes: 0 gives "DGAIN..."
    // and 4 gives "AGAIN...".
    struct Expected {
        std::uint8_t command;
        std::uint16_t address;
        bool byteWide;
        const char *prefix;
    };
    const Expected expected[CalibrationTrackCount] = {
        {0xC0, 0x806C, false, "DGAIN..."}, {0xC0, 0x806E, false, "DOFFS..."}, {0xC0, 0x8070, false, "DOFFC..."},
        {0xC0, 0x8072, false, "DPH..."},   {0xE0, 0x8074, true, "AGAIN..."},  {0xE0, 0x8075, true, "AOFFS..."},
        {0xE0, 0x8076, true, "AOFFC..."},
    };
    for (int i = 0; i < CalibrationTrackCount; ++i) {
        EXPECT_EQ(CalibrationSources[i].command, expected[i].command) << i;
        EXPECT_EQ(CalibrationSources[i].address, expected[i].address) << i;
        EXPECT_EQ(CalibrationSources[i].byteWide, expected[i].byteWide) << i;
        EXPECT_STREQ(CalibrationSources[i].prefix, expected[i].prefix) << i;
    }
}

TEST(CalibrationLabelText, PrefixAndFourUpperCaseHexDigits)
{
    // The value always prints as four upper-case hex digits, so the byte-wide 0x83 in the next
    // line becomes 0083 and 0 becomes 0000.
    EXPECT_EQ(CalibrationLabelText(0, 0x1F40).toStdString(), "DGAIN...1F40");
    EXPECT_EQ(CalibrationLabelText(4, 0x83).toStdString(), "AGAIN...0083");
    EXPECT_EQ(CalibrationLabelText(3, 0).toStdString(), "DPH...0000");
    EXPECT_EQ(CalibrationLabelText(6, 0xFFFF).toStdString(), "AOFFC...FFFF");
}

TEST(IsNearDistance, BelowToleranceOrNearTheWrap)
{
    // From these cases, distances 0 to 4 and 65531 to 65535 count as near, and 5 through 65530 do
    // not.
    const std::pair<int, bool> cases[] = {
        {0, true}, {4, true}, {5, false}, {100, false}, {65530, false}, {65531, true}, {65535, true},
    };
    for (const auto &[distance, near] : cases)
        EXPECT_EQ(IsNearDistance(distance), near) << distance;
}

TEST(CalibrationHistory, PrimingLeavesEntryZeroAndCountsUpFrom256)
{
    CalibrationTrack track;
    // Entry 0 is set first to show that priming keeps it. Each later entry becomes 255 plus its
    // index, so entry 1 is 256 and entry 15 is 270.
    track.history[0] = 1234;
    PrimeCalibrationHistory(track);
    EXPECT_EQ(track.history[0], 1234);
    for (int i = 1; i < CalibrationHistoryLength; ++i)
        EXPECT_EQ(track.history[i], 255 + i) << i;
}

TEST(CalibrationHistory, NewestSampleLandsInEntriesZeroAndOne)
{
    CalibrationTrack track;
    PrimeCalibrationHistory(track);
    // A push shifts the history one place toward the end and leaves the sample in entries 0 and 1.
    // After 1000 and then 2000, the primed 256 has moved from entry 1 to entry 3, and entry 15
    // holds 268, the value primed into entry 13.
    PushCalibrationSample(track, 1000);
    PushCalibrationSample(track, 2000);
    EXPECT_EQ(track.history[0], 2000);
    EXPECT_EQ(track.history[1], 2000);
    EXPECT_EQ(track.history[2], 1000);
    EXPECT_EQ(track.history[3], 256);
    EXPECT_EQ(track.history[15], 268);
}

// Sets only entries 0, 5 and 15, the ones the settled check compares; the other entries keep what
// a default CalibrationTrack holds.
CalibrationTrack TrackWith(std::uint16_t newest, std::uint16_t fiveBack, std::uint16_t fifteenBack)
{
    CalibrationTrack track;
    track.history[0] = newest;
    track.history[5] = fiveBack;
    track.history[15] = fifteenBack;
    return track;
}

TEST(TrackIsSettled, BothDistancesMustBeNear)
{
    // A track is settled only when the newest entry is near both entry 5 and entry 15.
    // {1000,1005,1000} fails on a distance of 5 to entry 5 alone, and {270,261,256} fails with
    // distances of 9 and 14.
    struct Case {
        std::uint16_t newest, fiveBack, fifteenBack;
        bool settled;
    } const cases[] = {
        {1000, 1000, 1000, true},
        {1000, 1004, 996, true},
        {1000, 1005, 1000, false},
        {1000, 1000, 995, false},
        {65533, 2, 65534, true},   // wandering across the wrap
        {2, 65533, 0, true},
        {0, 65530, 0, false},      // 65530 apart is neither near nor across the wrap
        {270, 261, 256, false},    // the primed history of a new run
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackIsSettled(TrackWith(c.newest, c.fiveBack, c.fifteenBack)), c.settled)
            << c.newest << " " << c.fiveBack << " " << c.fifteenBack;
}

TEST(NextStableTicks, RisesWhenAllSettledAndFallsToZeroAtMost)
{
    // The counter rises by one when all tracks are settled and some value is non-zero. It holds at
    // 5 when they are settled but every value is zero, and otherwise falls by one, stopping at 0.
    struct Case {
        std::int32_t ticks;
        bool allSettled, anyNonZero;
        std::int32_t next;
    } const cases[] = {
        {0, true, true, 1},  {20, true, true, 21}, {5, true, false, 5},  // all zero: nothing was ever read
        {5, false, true, 4}, {1, false, true, 0},  {0, false, true, 0},  {0, false, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextStableTicks(c.ticks, c.allSettled, c.anyNonZero), c.next)
            << c.ticks << " " << c.allSettled << " " << c.anyNonZero;
}

// Passed to every tick of the run helpers, so no track is treated as unanswered.
constexpr bool AllAnswered[CalibrationTrackCount] = {true, true, true, true, true, true, true};

// Runs ticks of a fresh run with the values `valueAt(tick, track)` until the
// counter exceeds 20; returns the tick (1-based) where that happens, 0 if never.
int TicksUntilConclusion(const std::function<std::uint16_t(int, int)> &valueAt, int maxTicks)
{
    // CalibrationTracks and StableTicks are program-wide. Priming keeps entry 0 from whatever ran
    // before, but the primed entries 5 and 15 still hold off settling until the history fills.
    for (CalibrationTrack &track : CalibrationTracks)
        PrimeCalibrationHistory(track);
    StableTicks = 0;
    for (int tick = 1; tick <= maxTicks; ++tick) {
        for (int track = 0; track < CalibrationTrackCount; ++track)
            CalibrationTracks[track].lastValue = valueAt(tick, track);
        RecordCalibrationTick(AllAnswered);
        if (StableTicks > ConcludingStableTicks)
            return tick;
    }
    return 0;
}

TEST(RecordCalibrationTick, SteadyValuesConcludeTwentyTicksAfterTheHistoryFills)
{
    // The 15th tick fills the history and is the first settled one; the
    // counter passes 20 on the 21st settled tick.
    const int tick = TicksUntilConclusion([](int, int track) { return std::uint16_t(8000 + track); }, 100);
    // 14 ticks before the history fills plus 21 settled ticks: 35.
    EXPECT_EQ(tick, 35);
}

TEST(RecordCalibrationTick, FirstFourTicksOfARunAreNeverSettled)
{
    // Whatever is read, entries 5 and 15 still hold primed values 10 apart.
    for (const std::uint16_t value : {0, 258, 262, 265, 270, 8000}) {
        for (CalibrationTrack &track : CalibrationTracks)
            PrimeCalibrationHistory(track);
        StableTicks = 0;
        for (int tick = 1; tick <= 4; ++tick) {
            for (CalibrationTrack &track : CalibrationTracks)
                track.lastValue = value;
            RecordCalibrationTick(AllAnswered);
            // Track 0 is checked, but all seven tracks get the same value.
            EXPECT_FALSE(CalibrationTracks[0].stable) << value << " tick " << tick;
            EXPECT_EQ(StableTicks, 0) << value << " tick " << tick;
        }
    }
}

TEST(RecordCalibrationTick, AMovingValuePullsTheCounterBackButNotBelowZero)
{
    // Track 2 alone moves; the other six stay at 500, so track 0 stays settled and every fall of
    // the counter comes from track 2.
    for (CalibrationTrack &track : CalibrationTracks)
        PrimeCalibrationHistory(track);
    StableTicks = 0;
    auto tickWith = [](std::uint16_t moving) {
        for (int track = 0; track < CalibrationTrackCount; ++track)
            CalibrationTracks[track].lastValue = track == 2 ? moving : 500;
        RecordCalibrationTick(AllAnswered);
    };
    for (int tick = 1; tick <= 25; ++tick)
        tickWith(1000);
    // Settled from tick 15, the counter counts ticks 15 to 25: 11.
    ASSERT_EQ(StableTicks, 11);
    // Four ticks apart the value has always moved by 20.
    for (int tick = 0; tick < 30; ++tick) {
        tickWith(static_cast<std::uint16_t>(2000 + 5 * tick));
        EXPECT_FALSE(CalibrationTracks[2].stable) << tick;
        EXPECT_TRUE(CalibrationTracks[0].stable) << tick;
        // Track 2 is unsettled on every tick of this loop. The counter drops from 11 to 10 on the
        // first tick, reaches 0 on the eleventh and stays there.
        EXPECT_EQ(StableTicks, std::max(0, 10 - tick)) << tick;
    }
}

TEST(RecordCalibrationTick, AValueMovingAcrossTheWrapCountsAsSettled)
{
    const int tick = TicksUntilConclusion(
        [](int t, int track) {
            // Any two of these values differ by 2, 65531 or 65533, all of them near, so track 1
            // settles on the same tick a steady value would.
            const std::uint16_t acrossTheWrap[] = {65533, 65535, 2};
            return track == 1 ? acrossTheWrap[t % 3] : std::uint16_t(300);
        }, 100);
    EXPECT_EQ(tick, 35);
    EXPECT_TRUE(CalibrationTracks[1].stable);
}

TEST(RecordCalibrationTick, NeverConcludesWhileNothingWasRead)
{
    // With every value zero the tracks still settle, but the counter never leaves 0, so 200 ticks
    // bring no conclusion.
    EXPECT_EQ(TicksUntilConclusion([](int, int) { return std::uint16_t(0); }, 200), 0);
    EXPECT_EQ(StableTicks, 0);
    EXPECT_TRUE(CalibrationTracks[0].stable);
}

TEST(RecordCalibrationTick, AnUnansweredValueIsNotSettledAndMustFillItsHistoryAgain)
{
    // ResetCalibrationTrack is used here in place of priming, so entry 0 starts at 0 as well.
    for (CalibrationTrack &track : CalibrationTracks)
        ResetCalibrationTrack(track);
    StableTicks = 0;
    bool answered[CalibrationTrackCount] = {true, true, true, true, true, true, true};
    auto tick = [&answered] {
        for (CalibrationTrack &track : CalibrationTracks)
            track.lastValue = 700;
        RecordCalibrationTick(answered);
    };
    for (int i = 0; i < 20; ++i)
        tick();
    // Settled from tick 15, ticks 15 to 20 give 6.
    ASSERT_EQ(StableTicks, 6);

    // One unanswered tick unsettles track 4 alone, so the counter falls by one.
    answered[4] = false;
    tick();
    EXPECT_FALSE(CalibrationTracks[4].stable);
    EXPECT_TRUE(CalibrationTracks[0].stable);
    EXPECT_FALSE(AllCalibrationTracksSettled());
    EXPECT_EQ(StableTicks, 5);

    // Answered again, the value needs 15 ticks of its own before it counts.
    answered[4] = true;
    // The counter falls from 5 to 0 over the first five of these ticks and stays at 0 while track
    // 4's history refills.
    for (int i = 1; i <= 14; ++i) {
        tick();
        EXPECT_FALSE(CalibrationTracks[4].stable) << i;
    }
    EXPECT_EQ(StableTicks, 0);
    // The fifteenth answered tick fills track 4's history, and the counter rises again from 0.
    tick();
    EXPECT_TRUE(AllCalibrationTracksSettled());
    EXPECT_EQ(StableTicks, 1);
}

TEST(ResetCalibrationTrack, LeavesNoValueOfAnEarlierRun)
{
    CalibrationTrack track;
    track.lastValue = 8000;
    for (std::uint16_t &entry : track.history)
        entry = 8000;
    track.stable = true;
    // Entry 15 back at 270 shows the reset primes the history as well as clearing entry 0, the
    // last value and the flag.
    ResetCalibrationTrack(track);
    EXPECT_EQ(track.lastValue, 0);
    EXPECT_FALSE(track.stable);
    EXPECT_EQ(track.history[0], 0);
    EXPECT_EQ(track.history[15], 270);
}

} // namespace

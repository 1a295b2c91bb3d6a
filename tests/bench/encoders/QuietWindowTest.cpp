// The encoders' timing contract: a transaction that begins inside a quiet
// window (100 ms after a line write, 300 ms after a commit or a write to
// register 32, less the 1 ms the host's own write may lag its wait) is logged
// as a violation, and what the encoder does meanwhile.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bench {
namespace {

using test::kMs;

struct LineQuietCase {
    const char *name;
    std::uint16_t firstAddress;
    std::uint16_t firstValue;
    // Measured start to start, so the idle below only adds what the first frame's own length has
    // not already used.
    Nanos gap;  // from the first frame's start to the second's
    bool secondIsCommit;
    std::vector<std::string> violations;
};

void PrintTo(const LineQuietCase &c, std::ostream *out) { *out << c.name; }

class LineQuietWindow : public ::testing::TestWithParam<LineQuietCase> {};

TEST_P(LineQuietWindow, IsKeptOrLogged)
{
    const LineQuietCase &c = GetParam();
    LineEncoder encoder;
    test::LevelDriver bridge(encoder, 936);
    const Nanos first = bridge.now();
    test::lineWrite(bridge, 0xA0, c.firstAddress, c.firstValue);
    // now() already includes the first frame's length; subtracting it makes the second transaction
    // begin exactly gap after the first began.
    bridge.idle(first + c.gap - bridge.now());
    if (c.secondIsCommit)
        test::lineWrite(bridge, 0xA0, 0x80B0, 4);
    else
        test::lineRead(bridge, 0xE0, 0x8052);
    EXPECT_EQ(encoder.log().quietViolations(), c.violations);
}

// The window is 100 ms less the 1 ms lag, so a read at 99 ms passes and one at 98 ms is logged;
// after a commit, 299 ms passes and 200 ms is logged. A second code 4 at 200 ms logs nothing, so
// the commit's own window does not cover it. A code 4 only 50 ms after a plain write still falls
// in that write's window.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineQuietWindow,
    testing::Values(
        LineQuietCase{"ReadJustAfterTheWriteWindow", 0x8052, 0x23, 99 * kMs, false, {}},
        LineQuietCase{"ReadInsideTheWriteWindow", 0x8052, 0x23, 98 * kMs, false,
                      {"! R 0x8052 began 98.0 ms after a line write (quiet 100.0 ms)"}},
        LineQuietCase{"ReadJustAfterTheCommitWindow", 0x80B0, 4, 299 * kMs, false, {}},
        LineQuietCase{"ReadInsideTheCommitWindow", 0x80B0, 4, 200 * kMs, false,
                      {"! R 0x8052 began 200.0 ms after a commit (code 4) (quiet 300.0 ms)"}},
        LineQuietCase{"TheCommitsSecondCode4", 0x80B0, 4, 200 * kMs, true, {}},
        LineQuietCase{"ACode4TooSoonAfterAWrite", 0x8052, 0x23, 50 * kMs, true,
                      {"! W 0x80B0 began 50.0 ms after a line write (quiet 100.0 ms)"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineStore, TheMicrocontrollerTakesNoFrameWhileItStores)
{
    LineEncoder encoder;
    encoder.setStoreTime(LineEncoder::kSlowStoreTime);
    test::LevelDriver bridge(encoder, 936);
    test::lineWrite(bridge, 0xA0, 0x80B0, 4);
    // 300 ms after the commit, the 299 ms quiet window is over but the slow store is still
    // running, so the frame is dropped rather than logged as a violation.
    bridge.idle(300 * kMs);  // inside the slow store, outside the quiet window
    EXPECT_FALSE(test::decodeReply(test::lineRead(bridge, 0xE0, 0x80B0)).ok);
    bridge.idle(100 * kMs);
    // 100 ms later the store is done and the same read is answered; the single dropped frame shows
    // in framesLostWhileStoring().
    const test::DecodedReply idle = test::decodeReply(test::lineRead(bridge, 0xE0, 0x80B0));
    EXPECT_TRUE(idle.ok);
    EXPECT_EQ(idle.second, 0);
    EXPECT_EQ(encoder.framesLostWhileStoring(), 1u);
    EXPECT_EQ(encoder.log().lines(),
              (std::vector<std::string>{"W 0x80B0=0x04", "R 0x80B0 not taken (storing)", "R 0x80B0 -> 0x00"}));
}

struct RegisterQuietCase {
    const char *name;
    std::uint8_t code;
    // Measured from the first write's start condition, so the idle below subtracts the first
    // write's own length.
    Nanos gap;  // from the write's start condition to the next one
    bool acknowledged;
    std::size_t violations;
};

void PrintTo(const RegisterQuietCase &c, std::ostream *out) { *out << c.name; }

class RegisterQuietWindow : public ::testing::TestWithParam<RegisterQuietCase> {};

TEST_P(RegisterQuietWindow, IsKeptOrLogged)
{
    const RegisterQuietCase &c = GetParam();
    RegisterEncoder encoder;
    test::LevelDriver bridge(encoder, 299);
    const Nanos first = bridge.now();
    test::busWrite(bridge, {0xA0, 32, c.code}, {.withStop = true});
    bridge.idle(first + c.gap - bridge.now());
    // The closing 0 to register 32; whether its address byte is acknowledged shows whether the
    // target was still busy.
    const std::vector<bool> acks = test::busWrite(bridge, {0xA0, 32, 0}, {.withStop = true});
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks.front(), c.acknowledged) << "the address byte";
    EXPECT_EQ(encoder.log().quietViolations().size(), c.violations);
}

// Store code 1 blocks the target: at 150 ms the address goes unacknowledged and is logged, while
// at 302 ms it is acknowledged with nothing logged. Code 4 at 250 ms is acknowledged, since its
// store is over, but is still inside the 299 ms window. Code 2 stores nothing yet keeps the same
// window: 100 ms is logged and 300 ms is not.
INSTANTIATE_TEST_SUITE_P(
    Rules, RegisterQuietWindow,
    testing::Values(RegisterQuietCase{"StoreCodeThenTheClosingZeroOnTime", 1, 302 * kMs, true, 0},
                    RegisterQuietCase{"StoreCodeThenAnAddressWhileStoring", 1, 150 * kMs, false, 1},
                    RegisterQuietCase{"IndexCodeThenAnAddressAfterTheStoreInsideTheWindow", 4, 250 * kMs, true, 1},
                    RegisterQuietCase{"PositionOutputOnIsNoStoreButKeepsItsWindow", 2, 100 * kMs, true, 1},
                    RegisterQuietCase{"PositionOutputOnThenOnTime", 2, 300 * kMs, true, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace bench

// The two-wire target checks the master's timing against the fast-mode
// minima and logs what breaks them; well-formed transactions log nothing.
#include "LevelDriver.h"
#include "bench/encoders/RegisterEncoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {
namespace {

using test::LevelDriver;

class WellFormedBus : public ::testing::TestWithParam<unsigned> {};

TEST_P(WellFormedBus, HasNoViolationsAndMinimaAboveTheLimits)
{
    RegisterEncoder encoder;
    // The driver feeds the encoder line changes directly, with no bench or USB engine, at the bus
    // period derived from the divisor.
    LevelDriver bridge(encoder, GetParam());
    test::busWrite(bridge, {0xA0, 0x11, 0x55});
    bridge.idle(2 * kNanosPerMilli);
    test::busWrite(bridge, {0xA0, 0x20, 0x02}, {.withStop = true});
    bridge.idle(2 * kNanosPerMilli);
    test::busReadRegister(bridge, 25);
    // A write, a write with stop and a register read must log no violation at either divisor, and
    // every minimum phase seen must still meet its limit.
    EXPECT_EQ(encoder.log().violations(), std::vector<std::string>{});
    const BusTimingMinima &seen = encoder.timingMinima();
    EXPECT_GE(seen.startHold, kMinStartHold);
    EXPECT_GE(seen.stopSetUp, kMinStopSetUp);
    EXPECT_GE(seen.clockLow, kMinClockLow);
    EXPECT_GE(seen.clockHigh, kMinClockHigh);
}

INSTANTIATE_TEST_SUITE_P(BusClocks, WellFormedBus, ::testing::Values(299u, 936u));

// One case: the divisor it runs at, the levels it drives, the prefix the first decoded line must
// begin with, and one message that must be among the logged violations.
struct FaultyWaveform {
    const char *name;
    unsigned divisor;
    std::function<void(LevelDriver &)> drive;
    std::string decoded;    // what the target still makes of it
    std::string violation;  // among the violations logged
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const FaultyWaveform &c, std::ostream *out) { *out << c.name; }

// Start, address 0xA0, its acknowledge clock, with the phases given in pin commands.
void StartAndAddress(LevelDriver &bridge, unsigned startHoldCommands)
{
    // Idle for 25 pin commands, then data falls under a high clock for startHoldCommands commands;
    // the expected messages treat one command as 200 ns, so 1 command gives a 200 ns start hold.
    bridge.pinStates(true, true, 25);
    bridge.pinStates(true, false, startHoldCommands);
    bridge.pinStates(false, false, 12);
    bridge.shiftOut({0xA0});
    bridge.pinStates(false, true, 24);
    bridge.pinStates(true, true, 24);
    bridge.pinStates(false, true, 24);
}

// The divisor sets the shift clock: 29 gives a period of 2 × 30 / 60 MHz = 1 us, so shifted bits
// hold the clock high 500 ns; pin-command phases do not depend on it.
const FaultyWaveform kFaults[] = {
    {"StartHoldOfOneCommand", 299,
     [](LevelDriver &b) { StartAndAddress(b, 1); },
     "S A0+", "! start hold 200 ns < 600 ns"},
    {"StopSetUpOfOneCommand", 299,
     [](LevelDriver &b) {
         StartAndAddress(b, 12);
         b.pinStates(false, false, 12);
         // Clock rises one command before data, a stop set-up of 200 ns against the 600 ns
         // minimum.
         b.pinStates(true, false, 1);  // clock up, data still low ...
         b.pinStates(true, true, 12);  // ... and the stop 200 ns later
     },
     "S A0+ P", "! stop set-up 200 ns < 600 ns"},
    {"BusClockOfOneMegahertz", 29,  // half a period 500 ns
     [](LevelDriver &b) { test::busWrite(b, {0xA0, 0x11}); },
     "S A0+ 11+", "! clock high 500 ns < 600 ns"},
    {"ClockLowOfOneMicrosecond", 299,
     [](LevelDriver &b) {
         StartAndAddress(b, 12);
         b.pinStates(true, true, 24);
         // Five commands of 200 ns hold the clock low 1000 ns, under the 1300 ns minimum.
         b.pinStates(false, true, 5);  // 1 us low
         b.pinStates(true, true, 24);
     },
     "S A0+", "! clock low 1000 ns < 1300 ns"},
    {"DataRisingWithTheClock", 299,
     [](LevelDriver &b) {
         StartAndAddress(b, 12);
         b.pinStates(false, false, 24);
         b.pinStates(true, true, 24);  // one command raises both
     },
     "S A0+", "! data change at a rising clock edge"},
    {"StartAfterThreeBitsOfAByte", 299,
     [](LevelDriver &b) {
         StartAndAddress(b, 12);
         for (int bit = 0; bit < 3; ++bit) {
             b.pinStates(false, true, 24);
             b.pinStates(true, true, 24);
         }
         b.pinStates(true, false, 24);  // a start where the fourth bit should be
         b.pinStates(false, false, 24);
     },
     "S A0+", "! start or stop inside a byte"},
};

class FaultyBus : public ::testing::TestWithParam<FaultyWaveform> {};

TEST_P(FaultyBus, IsDecodedAsBeforeButLoggedAsAViolation)
{
    const FaultyWaveform &c = GetParam();
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, c.divisor);
    c.drive(bridge);
    // Other violations may be logged too; only this one must be present.
    EXPECT_THAT(encoder.log().violations(), ::testing::Contains(c.violation));
    const std::vector<std::string> lines = encoder.log().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().substr(0, c.decoded.size()), c.decoded) << "the transaction itself is still decoded";
}

// Names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(Waveforms, FaultyBus, ::testing::ValuesIn(kFaults),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace bench

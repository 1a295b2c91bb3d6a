// The engine's pin timeline, timing and command handling, seen from a device
// on the wires and from the bytes read back.
#include "BenchTestDevices.h"

#include <gtest/gtest.h>

using namespace benchtest;
using bench::usb::Ok;

namespace {

class MpsseEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.addKit();
        bench.wires().attach(recorder, bench.now());
        handle = OpenInMpsseMode(bench);
    }
    bench::Bench bench;
    WireRecorder recorder;
    std::uint32_t handle = 0;
};

TEST_F(MpsseEngineTest, ShortStreamGivesEdgesAtBusClockTimes)
{
    // 60 MHz master clock, divisor 936: half a bus-clock period is 937 / 60 MHz.
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x97, 0x8D}), Ok);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x0B, 0x0B, 0x86, 0xA8, 0x03}), Ok);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x03, 0x0B, 0x11, 0x00, 0x00, 0xA5, 0x80, 0x00, 0x00}), Ok);

    // Six 200 ns commands precede the shift, which starts at 1200 ns. Each bit:
    // falling edge with the data bit, rising edge half a period (15616.67 ns) later.
    const std::vector<LineEvent> expected = {
        {1200, false, true},   {16816, true, true},    // 1
        {32433, false, false}, {48050, true, false},   // 0
        {63666, false, true},  {79283, true, true},    // 1
        {94900, false, false}, {110516, true, false},  // 0
        {126133, false, false}, {141750, true, false}, // 0
        {157366, false, true}, {172983, true, true},   // 1
        {188600, false, false}, {204216, true, false}, // 0
        {219833, false, true}, {235450, true, true},   // 1
    };
    ASSERT_GE(recorder.events.size(), expected.size());
    EXPECT_EQ(std::vector<LineEvent>(recorder.events.begin(), recorder.events.begin() + 16), expected);
    // The byte ends after 8 periods (251066 ns); the pin command that follows
    // releases both lines there.
    ASSERT_EQ(recorder.events.size(), 16u) << "releasing keeps both lines high: no change";
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 251266u);
    EXPECT_EQ(recorder.bytesClockedOut, std::vector<std::uint8_t>{0xA5});
    // The engine runs ahead; the tool's clock has not moved.
    EXPECT_EQ(bench.now(), 0u);
}

TEST_F(MpsseEngineTest, PinStateCommandsTakeTwoHundredNanoseconds)
{
    ASSERT_EQ(Write(bench, handle, {0x80, 0x01, 0x0B, 0x80, 0x01, 0x0B, 0x80, 0x00, 0x0B, 0x80, 0x03, 0x0B}), Ok);
    const std::vector<LineEvent> expected = {{0, true, false}, {400, false, false}, {600, true, true}};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 800u);
}

TEST_F(MpsseEngineTest, ByteShiftTakesEightBusClockPeriods)
{
    struct Case {
        std::uint8_t divisorLow, divisorHigh;
        bool divideByFive;
        Nanos byteTime;
    };
    // 8 periods of 2 x (1 + divisor) master clocks: 60 MHz, or 12 MHz with divide-by-5.
    const Case cases[] = {
        {0xA8, 0x03, false, 249866}, // 936: 8 x 1874 / 60 MHz = 249.8667 us
        {0x2B, 0x01, false, 80000},  // 299: 100 kHz
        {0x00, 0x00, false, 266},    // 0: 30 MHz
        {0x2B, 0x01, true, 400000},  // 299 at 12 MHz: 20 kHz
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "divisor " << (c.divisorLow | c.divisorHigh << 8) << " div5 " << c.divideByFive);
        const Nanos start = bench.kit(0).engine().busyUntil() + 1000;
        bench.clock().advanceTo(start);
        ASSERT_EQ(Write(bench, handle, {static_cast<std::uint8_t>(c.divideByFive ? 0x8B : 0x8A), 0x86, c.divisorLow, c.divisorHigh}), Ok);
        const Nanos shiftStart = bench.kit(0).engine().busyUntil();
        EXPECT_EQ(shiftStart, start + 400);
        ASSERT_EQ(Write(bench, handle, {0x11, 0x00, 0x00, 0x5A}), Ok);
        EXPECT_NEAR(static_cast<double>(bench.kit(0).engine().busyUntil() - shiftStart), static_cast<double>(c.byteTime), 1.0);
    }
}

TEST_F(MpsseEngineTest, SetUpOpcodesChangeTheEngineState)
{
    bench::MpsseEngine &engine = bench.kit(0).engine();
    EXPECT_TRUE(engine.divideByFive()) << "power-on state";
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x96, 0x8C, 0x84, 0x87, 0x86, 0x2B, 0x01}), Ok);
    EXPECT_FALSE(engine.divideByFive());
    EXPECT_TRUE(engine.adaptiveClocking());
    EXPECT_TRUE(engine.threePhaseClocking());
    EXPECT_TRUE(engine.loopBack());
    EXPECT_EQ(engine.divisor(), 299);
    ASSERT_EQ(Write(bench, handle, {0x8B, 0x97, 0x8D, 0x85}), Ok);
    EXPECT_TRUE(engine.divideByFive());
    EXPECT_FALSE(engine.adaptiveClocking());
    EXPECT_FALSE(engine.threePhaseClocking());
    EXPECT_FALSE(engine.loopBack());
    EXPECT_EQ(bench.kit(0).queuedReplies(), 0u) << "valid opcodes are not echoed";
}

TEST_F(MpsseEngineTest, CommandSplitAcrossWritesContinues)
{
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B}), Ok);
    ASSERT_EQ(Write(bench, handle, {0x01, 0x80, 0x03}), Ok);
    ASSERT_EQ(Write(bench, handle, {0x0B, 0x11, 0x01}), Ok);
    ASSERT_EQ(Write(bench, handle, {0x00, 0xF0}), Ok);
    EXPECT_EQ(recorder.bytesClockedOut, std::vector<std::uint8_t>{0xF0}) << "second data byte still missing";
    ASSERT_EQ(Write(bench, handle, {0x0F, 0xAA}), Ok);
    EXPECT_EQ(bench.kit(0).engine().divisor(), 299);
    EXPECT_EQ(recorder.bytesClockedOut, (std::vector<std::uint8_t>{0xF0, 0x0F}));
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, 0xAA}))
        << "the byte after the data is a new command";
}

TEST_F(MpsseEngineTest, PurgingTransmitLeavesACommandTheEngineBegan)
{
    // The purge empties the chip's buffer; the engine still waits for the
    // direction byte, and the next write's first byte is taken as it.
    ASSERT_EQ(Write(bench, handle, {0x80, 0x00}), Ok);
    ASSERT_EQ(bench.usb().purge(handle, bench::usb::PurgeTx), Ok);
    ASSERT_EQ(Write(bench, handle, {0x0B}), Ok);
    EXPECT_FALSE(recorder.events.empty()) << "the pins changed";
    EXPECT_EQ(bench.kit(0).engine().lowDirection(), 0x0B);
    EXPECT_TRUE(Read(bench, handle, 2).empty()) << "no echo: 0x0B was no command";
}

// A wait of `commands` identical pin commands with the clock low, one
// command raising the clock at `pulseAt` (none when past the end).
std::vector<std::uint8_t> ClockLowWait(std::size_t commands, std::size_t pulseAt)
{
    std::vector<std::uint8_t> stream;
    for (std::size_t k = 0; k < commands; ++k)
        stream.insert(stream.end(), {0x80, static_cast<std::uint8_t>(k == pulseAt ? 0x01 : 0x00), 0x0B});
    return stream;
}

TEST_F(MpsseEngineTest, AStreamTheLengthOfOneRunBeforeGoesByItsOwnBytes)
{
    // The tool sends the same waits again and again; one that differs in a
    // single command must still show that command on the pins.
    const std::vector<std::uint8_t> plain = ClockLowWait(60, 60);
    ASSERT_EQ(Write(bench, handle, plain), Ok);
    ASSERT_EQ(Write(bench, handle, plain), Ok);
    EXPECT_EQ(recorder.events, (std::vector<LineEvent>{{0, false, false}}));
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 2 * 60 * 200u);

    ASSERT_EQ(Write(bench, handle, ClockLowWait(60, 37)), Ok);
    const Nanos pulse = 2 * 60 * 200 + 37 * 200;
    EXPECT_EQ(recorder.events,
              (std::vector<LineEvent>{{0, false, false}, {pulse, true, false}, {pulse + 200, false, false}}));
    ASSERT_EQ(Write(bench, handle, plain), Ok);
    EXPECT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 4 * 60 * 200u);
}

TEST(MpsseEngineKnownStreamTest, AStreamRunBeforeIsCutByAPurgeWhereItsCommandsBegin)
{
    // 30 commands clock low, 30 clock high, 30 low: run whole once, then
    // written again and purged while its second run is under way, or just as
    // that run's first command begins.
    std::vector<std::uint8_t> stream = ClockLowWait(30, 30);
    for (std::size_t k = 0; k < 30; ++k)
        stream.insert(stream.end(), {0x80, 0x01, 0x0B});
    const std::vector<std::uint8_t> low = ClockLowWait(30, 30);
    stream.insert(stream.end(), low.begin(), low.end());
    struct Case {
        Nanos purgeAfter;   // from the second writing
        Nanos commandsRun;  // of the second writing
    };
    for (const Case c : {Case{45 * 200 + 50, 46}, Case{30 * 200, 31}, Case{30 * 200 - 1, 30}}) {
        SCOPED_TRACE(c.purgeAfter);
        bench::Bench bench;
        bench.addKit();
        WireRecorder recorder;
        bench.wires().attach(recorder, bench.now());
        const std::uint32_t handle = OpenInMpsseMode(bench);
        ASSERT_EQ(Write(bench, handle, stream), Ok);
        const Nanos second = bench.kit(0).engine().busyUntil();
        ASSERT_EQ(second, 90 * 200u);
        bench.clock().advanceTo(second);
        std::uint32_t written = 0;
        ASSERT_EQ(bench.usb().write(handle, stream.data(), static_cast<std::uint32_t>(stream.size()), written), Ok);
        bench.clock().advanceBy(c.purgeAfter);
        ASSERT_EQ(bench.usb().purge(handle, bench::usb::PurgeTx), Ok);
        EXPECT_EQ(bench.kit(0).engine().busyUntil(), second + c.commandsRun * 200);
        std::vector<LineEvent> expected = {{0, false, false}, {30 * 200, true, false}, {60 * 200, false, false}};
        if (c.commandsRun > 30)
            expected.push_back({second + 30 * 200, true, false}); // and it stays high: the rest was dropped
        EXPECT_EQ(recorder.events, expected);
        EXPECT_EQ(bench.kit(0).purgesCuttingStreams(), std::vector<Nanos>{second + c.purgeAfter});
    }
}

TEST_F(MpsseEngineTest, AStreamRunBeforeGoesByCommandsWhenItArrivesInsideOne)
{
    // Run whole as pin commands; arriving after a lone opcode, its first two
    // bytes are that command's arguments and its third a bad opcode.
    const std::vector<std::uint8_t> wait = ClockLowWait(20, 20);
    ASSERT_EQ(Write(bench, handle, wait), Ok);
    ASSERT_EQ(Write(bench, handle, wait), Ok);
    std::uint32_t written = 0;
    const std::uint8_t opcode = 0x80;
    ASSERT_EQ(bench.usb().write(handle, &opcode, 1, written), Ok);
    ASSERT_EQ(bench.usb().write(handle, wait.data(), static_cast<std::uint32_t>(wait.size()), written), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, 0x0B}));
    EXPECT_EQ(recorder.events, (std::vector<LineEvent>{{0, false, false}, {8000, true, true}, {8400, false, false}}))
        << "value 0x80 with every pin released, the bad opcode, then the rest of the wait";
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 8400u + 19 * 200);
}

TEST_F(MpsseEngineTest, ClockInSamplesTheDataLineAtRisingEdges)
{
    ShiftReplier replier({0x3C, 0xC5});
    bench.wires().attach(replier, bench.now());
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B, 0x01, 0x80, 0x03, 0x0B}), Ok);
    ASSERT_EQ(Write(bench, handle, {0x20, 0x01, 0x00}), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0x3C, 0xC5}));
    // The read waited until the second byte existed: 600 ns of commands, 2 x 80 us.
    EXPECT_EQ(bench.now(), 600u + 160000u);
    EXPECT_EQ(recorder.events.size(), 32u) << "two edges per bit, no data change";
}

// Pulls the data line until it sees the first rising clock edge.
class ReleasesOnFirstRise : public bench::WireDevice {
public:
    void bridgeChanged(Nanos, bench::BridgeLines lines) override
    {
        if (lines.clock && !clock_)
            pulling_ = false;
        clock_ = lines.clock;
    }
    bool pullsDataLow(Nanos) override { return pulling_; }

private:
    bool clock_ = true;
    bool pulling_ = true;
};

TEST_F(MpsseEngineTest, SampleIsTakenBeforeTheRisingEdgeReachesDevices)
{
    ReleasesOnFirstRise device;
    bench.wires().attach(device, bench.now());
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x80, 0x03, 0x0B, 0x20, 0x00, 0x00}), Ok);
    EXPECT_EQ(Read(bench, handle, 1), std::vector<std::uint8_t>{0x7F})
        << "the first sample still sees the pull the edge ends";
}

TEST_F(MpsseEngineTest, ClockInSeesTheBridgeDrivingLowAndTheLoopBack)
{
    WireRecorder puller;
    puller.pulls = {{0, 1'000'000'000}};
    bench.wires().attach(puller, bench.now());
    // Data out driven high, device pulling: the wire is low.
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x00, 0x00, 0x80, 0x03, 0x0B, 0x20, 0x00, 0x00}), Ok);
    // Internal loop-back reads the data-out pin instead of the wire.
    ASSERT_EQ(Write(bench, handle, {0x84, 0x20, 0x00, 0x00, 0x85}), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0x00, 0xFF}));
    bench.wires().detach(puller);
    // Driven low by the bridge, nothing pulling: still low.
    ASSERT_EQ(Write(bench, handle, {0x80, 0x01, 0x0B, 0x20, 0x00, 0x00, 0x80, 0x00, 0x00, 0x20, 0x00, 0x00}), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0x00, 0xFF})) << "released: pulled up";
}

TEST_F(MpsseEngineTest, ReleasedPinsReadHighAndDrivenPinsFollowTheirValue)
{
    struct Case {
        std::uint8_t value, direction;
        bool clock, data;
    };
    const Case cases[] = {
        {0x00, 0x0B, false, false}, {0x01, 0x0B, true, false}, {0x00, 0x01, false, true},
        {0x00, 0x00, true, true},   {0x02, 0x03, false, true}, {0x03, 0x00, true, true},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Write(bench, handle, {0x80, c.value, c.direction}), Ok);
        EXPECT_EQ(bench.wires().bridgeLines().clock, c.clock) << int(c.value) << "/" << int(c.direction);
        EXPECT_EQ(bench.wires().bridgeLines().data, c.data) << int(c.value) << "/" << int(c.direction);
    }
}

TEST_F(MpsseEngineTest, HighByteBitTwoIsTheControlLine)
{
    ASSERT_EQ(Write(bench, handle, {0x82, 0x04, 0xFF, 0x82, 0x00, 0xFF, 0x82, 0xFB, 0xFF, 0x82, 0x04, 0xFF, 0x82, 0x00, 0x00}), Ok);
    const std::vector<std::pair<Nanos, bool>> expected = {{200, false}, {600, true}};
    EXPECT_EQ(recorder.controlChanges, expected) << "a released pin reads high";
    EXPECT_TRUE(recorder.events.empty()) << "the high byte is not on the wires";
}

TEST_F(MpsseEngineTest, BitModeZeroResetsTheEngineAndReleasesThePins)
{
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B, 0x01, 0x80, 0x00, 0x0B, 0x82, 0x00, 0xFF, 0x11}), Ok);
    ASSERT_EQ(bench.usb().setBitMode(handle, 0, bench::usb::BitModeReset), Ok);
    const bench::MpsseEngine &engine = bench.kit(0).engine();
    EXPECT_EQ(engine.divisor(), 0);
    EXPECT_TRUE(engine.divideByFive());
    // Released when the engine has finished what it was doing.
    EXPECT_EQ(recorder.events.back(), (LineEvent{800, true, true}));
    EXPECT_EQ(recorder.controlChanges.back(), (std::pair<Nanos, bool>{800, true}));
    // The cut 0x11 is forgotten: after MPSSE mode again, 0x00 is a bad opcode.
    ASSERT_EQ(bench.usb().setBitMode(handle, 0, bench::usb::BitModeMpsse), Ok);
    ASSERT_EQ(Write(bench, handle, {0x00}), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, 0x00}));
}

} // namespace

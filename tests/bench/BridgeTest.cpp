// The bridge around the engine: bad-command answers, MPSSE mode, reset and
// purge, and how reads and queue queries meet the virtual clock.
#include "BenchTestDevices.h"

#include <gtest/gtest.h>

using namespace benchtest;
using bench::usb::Ok;

namespace {

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.addKit();
        bench.wires().attach(recorder, bench.now());
    }
    std::uint32_t QueueStatus()
    {
        std::uint32_t waiting = 0;
        EXPECT_EQ(bench.usb().getQueueStatus(handle, waiting), Ok);
        return waiting;
    }
    bench::Bench bench;
    WireRecorder recorder;
    std::uint32_t handle = 0;
};

TEST_F(BridgeTest, UnknownOpcodesAnswerBadCommandAndTheOpcode)
{
    handle = OpenInMpsseMode(bench);
    for (std::uint8_t opcode : {0xAA, 0xAB, 0x00, 0x10, 0x81, 0x83, 0x31, 0xFF}) {
        ASSERT_EQ(Write(bench, handle, {opcode}), Ok);
        EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, opcode})) << int(opcode);
    }
}

TEST_F(BridgeTest, QueueStatusReportsTheAnswerOnceItExists)
{
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0xAA}), Ok);
    // The answer exists when the 200 ns command is done; an empty query costs
    // a USB round trip, so a polling tool sees it on the next query.
    EXPECT_EQ(QueueStatus(), 0u);
    EXPECT_GT(bench.now(), 200u);
    EXPECT_EQ(QueueStatus(), 2u);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, 0xAA}));
}

TEST_F(BridgeTest, PollingTheQueueLetsTimePassUntilAllBytesExist)
{
    handle = OpenInMpsseMode(bench);
    // Three bytes at 100 kHz, 80 us apart: a tool polling for all three must
    // not find the clock standing still.
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B, 0x01, 0x20, 0x02, 0x00}), Ok);
    std::uint32_t polls = 0;
    while (QueueStatus() < 3 && polls < 10'000)
        ++polls;
    EXPECT_EQ(QueueStatus(), 3u);
    EXPECT_GE(bench.now(), 400u + 240'000u);
    EXPECT_LT(bench.now(), 400u + 240'000u + 125'000u);
    const Nanos settled = bench.now();
    EXPECT_EQ(QueueStatus(), 3u);
    EXPECT_EQ(bench.now(), settled) << "a query that finds everything takes no time";
}

TEST_F(BridgeTest, FaultyBridgeWithholdsTheBadCommandAnswer)
{
    handle = OpenInMpsseMode(bench);
    bench.kit(0).withholdBadCommandEchoes(1);
    ASSERT_EQ(bench.usb().setTimeouts(handle, 300, 300), Ok);
    ASSERT_EQ(Write(bench, handle, {0xAA}), Ok);
    EXPECT_TRUE(Read(bench, handle, 2).empty());
    EXPECT_EQ(bench.now(), 300 * bench::kNanosPerMilli) << "the read gave up after its time-out";
    ASSERT_EQ(Write(bench, handle, {0xAB}), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, 0xAB})) << "only one answer withheld";
}

TEST_F(BridgeTest, BytesWrittenBeforeMpsseModeAreNotExecuted)
{
    ASSERT_EQ(bench.usb().openEx(bench.kit(0).identity().serial, bench::usb::OpenBySerialNumber, handle), Ok);
    // Both lines low, then a bad opcode: nothing happens outside MPSSE mode.
    ASSERT_EQ(Write(bench, handle, {0x80, 0x00, 0x0B, 0xAA}), Ok);
    ASSERT_EQ(bench.usb().setBitMode(handle, 0, 0x01), Ok); // asynchronous bit-bang is not MPSSE either
    ASSERT_EQ(Write(bench, handle, {0x80, 0x00}), Ok);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(bench.kit(0).queuedReplies(), 0u);
    EXPECT_EQ(bench.kit(0).ignoredBytes(), 6u);
    ASSERT_EQ(bench.usb().setBitMode(handle, 0, bench::usb::BitModeMpsse), Ok);
    // The cut pin command left nothing behind: 0x0B is an opcode of its own.
    ASSERT_EQ(Write(bench, handle, {0x0B}), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFA, 0x0B}));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(BridgeTest, ResetReturnsToPowerOnState)
{
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x80, 0x00, 0x0B, 0xAA, 0x80}), Ok);
    ASSERT_EQ(bench.usb().resetDevice(handle), Ok);
    EXPECT_FALSE(bench.kit(0).mpsseMode());
    EXPECT_EQ(bench.kit(0).queuedReplies(), 0u);
    EXPECT_TRUE(bench.kit(0).engine().divideByFive());
    EXPECT_EQ(recorder.events.back(), (LineEvent{600, true, true})) << "pins released";
    ASSERT_EQ(Write(bench, handle, {0xAB}), Ok);
    EXPECT_EQ(bench.kit(0).queuedReplies(), 0u) << "not in MPSSE mode after a reset";
}

TEST_F(BridgeTest, PurgeReceiveDropsOnlyBytesThatExist)
{
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B, 0x01, 0xAA}), Ok);
    bench.clock().advanceTo(1000);
    // Two bytes clocked in over the next 160 us are not there yet.
    ASSERT_EQ(Write(bench, handle, {0x20, 0x01, 0x00}), Ok);
    ASSERT_EQ(bench.usb().purge(handle, bench::usb::PurgeRx | bench::usb::PurgeTx), Ok);
    EXPECT_EQ(Read(bench, handle, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(bench.now(), 161000u);
}

TEST_F(BridgeTest, TransmitPurgeDropsTheCommandsNotBegunAndIsRecorded)
{
    // Three shifts of 80 us and a control line command, in two writes; the
    // purge at 100 us finds the second shift running and the rest waiting.
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B, 0x01, 0x80, 0x03, 0x0B}), Ok);
    const std::vector<std::uint8_t> first = {0x11, 0x00, 0x00, 0x55, 0x11, 0x00, 0x00, 0x0F};
    const std::vector<std::uint8_t> second = {0x11, 0x00, 0x00, 0xAA, 0x82, 0x00, 0x04};
    std::uint32_t written = 0;
    ASSERT_EQ(bench.usb().write(handle, first.data(), 8, written), Ok);
    ASSERT_EQ(bench.usb().write(handle, second.data(), 7, written), Ok);
    bench.clock().advanceTo(100'000);
    ASSERT_EQ(bench.usb().purge(handle, bench::usb::PurgeRx), Ok);
    EXPECT_TRUE(bench.kit(0).purgesCuttingStreams().empty()) << "the receive side alone cuts nothing";
    ASSERT_EQ(bench.usb().purge(handle, bench::usb::PurgeRx | bench::usb::PurgeTx), Ok);
    EXPECT_EQ(bench.kit(0).purgesCuttingStreams(), std::vector<Nanos>{100'000});
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 600u + 160'000u) << "the running shift ends";
    EXPECT_EQ(recorder.bytesClockedOut, (std::vector<std::uint8_t>{0x55, 0x0F}));
    EXPECT_TRUE(recorder.controlChanges.empty()) << "the control line command was dropped";

    // What comes after the purge runs once the running shift has ended.
    ASSERT_EQ(Write(bench, handle, {0x11, 0x00, 0x00, 0x3C}), Ok);
    EXPECT_EQ(recorder.bytesClockedOut, (std::vector<std::uint8_t>{0x55, 0x0F, 0x3C}));
    EXPECT_EQ(bench.kit(0).engine().busyUntil(), 600u + 240'000u);
    bench.clock().advanceTo(bench.kit(0).engine().busyUntil());
    ASSERT_EQ(bench.usb().purge(handle, bench::usb::PurgeRx | bench::usb::PurgeTx), Ok);
    EXPECT_EQ(bench.kit(0).purgesCuttingStreams().size(), 1u) << "nothing was left to run";
}

TEST_F(BridgeTest, ReadWaitsForClockedInBytesOrTimesOut)
{
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(bench.usb().setTimeouts(handle, 300, 300), Ok);
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0xA8, 0x03, 0x20, 0x31, 0x00}), Ok);
    // 50 bytes at about 32.02 kHz: 400 periods of 31.233 us after 400 ns of set-up.
    bench::UsbStatus status = 1;
    EXPECT_EQ(Read(bench, handle, 50, &status).size(), 50u);
    EXPECT_EQ(status, Ok);
    EXPECT_EQ(bench.now(), 400u + 12'493'333u);
    // Asking for more than will ever come returns what exists after the time-out.
    ASSERT_EQ(Write(bench, handle, {0x20, 0x00, 0x00}), Ok);
    const Nanos before = bench.now();
    EXPECT_EQ(Read(bench, handle, 3, &status).size(), 1u);
    EXPECT_EQ(status, Ok);
    EXPECT_EQ(bench.now(), before + 300 * bench::kNanosPerMilli);
}

TEST_F(BridgeTest, PowerCycleReachesTheDevicesInTimeOrder)
{
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x80, 0x00, 0x0B}), Ok);
    bench.powerCycleEncoders();
    // The engine ran ahead to 400 ns: the cycle comes after what devices saw.
    EXPECT_EQ(recorder.powerCycles, std::vector<Nanos>{400});
    bench.clock().advanceTo(5000);
    bench.powerCycleEncoders();
    EXPECT_EQ(recorder.powerCycles, (std::vector<Nanos>{400, 5000}));
}

TEST_F(BridgeTest, LateAttachedDeviceLearnsTheLevels)
{
    handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x01, 0x0B, 0x82, 0x00, 0xFF}), Ok);
    WireRecorder late;
    bench.wires().attach(late, bench.now());
    EXPECT_EQ(late.events, std::vector<LineEvent>{(LineEvent{200, true, false})});
    EXPECT_EQ(late.controlChanges, (std::vector<std::pair<Nanos, bool>>{{200, false}}));
}

} // namespace

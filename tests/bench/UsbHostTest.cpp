// The driver's view of the bench: the device list, handles, injected
// failures and short reads, and the call log.
#include "BenchTestDevices.h"

#include <gtest/gtest.h>

#include <functional>

using namespace benchtest;
using namespace bench::usb;
using bench::DriverOp;

namespace {

// Kits are indexed in the order they were added; unplug(2) takes away the third, so the list shows
// two entries. The first kit has the identity that addKit() gives with no arguments.
TEST(DeviceListTest, ListsPluggedKitsInOrderWithTheirIdentity)
{
    bench::Bench bench;
    bench.addKit();
    bench.addKit("QC7T A", "QC7T0042A");
    bench.addKit("Other device", "OTHER01");
    bench.unplug(2);
    std::uint32_t count = 0;
    ASSERT_EQ(bench.usb().createDeviceInfoList(count), Ok);
    ASSERT_EQ(count, 2u);

    std::uint32_t handle = 0;
    // The open comes after createDeviceInfoList, and getDeviceInfoList returns that earlier
    // snapshot, so the opened flag (bit 0) shows only once the list is built again.
    ASSERT_EQ(bench.usb().openEx("QC7T0042A", OpenBySerialNumber, handle), Ok);
    std::vector<bench::DeviceListEntry> list(5);
    std::uint32_t filled = 0;
    ASSERT_EQ(bench.usb().getDeviceInfoList(list.data(), 5, filled), Ok);
    ASSERT_EQ(filled, 2u);
    EXPECT_EQ(list[0].description, "KIT_RM/RN40 B");
    EXPECT_EQ(list[0].serial, "BENCH0001B");
    EXPECT_EQ(list[1].description, "QC7T A");
    EXPECT_EQ(list[1].serial, "QC7T0042A");
    EXPECT_NE(list[0].location, list[1].location);
    EXPECT_EQ(list[1].flags & 1, 0u) << "the list is the snapshot taken before the open";

    // With room for one entry, filled is clipped to 1 even though two kits are listed.
    ASSERT_EQ(bench.usb().getDeviceInfoList(list.data(), 1, filled), Ok);
    EXPECT_EQ(filled, 1u) << "never more entries than there is room for";

    ASSERT_EQ(bench.usb().createDeviceInfoList(count), Ok);
    ASSERT_EQ(bench.usb().getDeviceInfoList(list.data(), 5, filled), Ok);
    EXPECT_EQ(list[1].flags & 1, 1u) << "opened";
}

TEST(DeviceListTest, EmptyBenchListsNothing)
{
    bench::Bench bench;
    // Set to 7 first to show that the call writes 0 rather than leaving the value unchanged.
    std::uint32_t count = 7;
    ASSERT_EQ(bench.usb().createDeviceInfoList(count), Ok);
    EXPECT_EQ(count, 0u);
}

TEST(HandleTest, OpenCloseAndStaleHandles)
{
    bench::Bench bench;
    bench.addKit("KIT_RM/RN40 B", "K1");
    bench.addKit("KIT_RM/RN40 B", "K2");
    std::uint32_t first = 0, second = 0, again = 0, waiting = 0;
    // An unknown serial gives DeviceNotFound, while a serial that is already open gives
    // DeviceNotOpened.
    EXPECT_EQ(bench.usb().openEx("K9", OpenBySerialNumber, first), DeviceNotFound);
    ASSERT_EQ(bench.usb().openEx("K1", OpenBySerialNumber, first), Ok);
    ASSERT_EQ(bench.usb().openEx("K2", OpenBySerialNumber, second), Ok);
    EXPECT_NE(first, second);
    EXPECT_EQ(bench.usb().openEx("K1", OpenBySerialNumber, again), DeviceNotOpened) << "already open";

    EXPECT_EQ(bench.usb().close(first), Ok);
    // Closing twice and using an arbitrary number both give InvalidHandle; a reopened kit gets a
    // new handle number.
    EXPECT_EQ(bench.usb().close(first), InvalidHandle);
    EXPECT_EQ(bench.usb().getQueueStatus(first, waiting), InvalidHandle);
    EXPECT_EQ(bench.usb().getQueueStatus(12345, waiting), InvalidHandle);
    ASSERT_EQ(bench.usb().openEx("K1", OpenBySerialNumber, again), Ok);
    EXPECT_NE(again, first) << "handles are not reused";

    // Pulled out while open: the handle answers IoError until it is closed,
    // even after the kit is back; the kit then opens again.
    bench.unplug(1);
    EXPECT_EQ(bench.usb().getQueueStatus(second, waiting), IoError);
    EXPECT_EQ(bench.usb().openEx("K2", OpenBySerialNumber, again), DeviceNotFound);
    bench.plug(1);
    EXPECT_EQ(bench.usb().setBitMode(second, 0, 2), IoError);
    EXPECT_EQ(bench.usb().close(second), Ok);
    ASSERT_EQ(bench.usb().openEx("K2", OpenBySerialNumber, second), Ok);
    EXPECT_EQ(bench.usb().getQueueStatus(second, waiting), Ok);

    // A new handle starts from the driver's defaults, not the last settings.
    ASSERT_EQ(bench.usb().setTimeouts(second, 300, 300), Ok);
    ASSERT_EQ(bench.usb().close(second), Ok);
    ASSERT_EQ(bench.usb().openEx("K2", OpenBySerialNumber, second), Ok);
    EXPECT_EQ(bench.kit(1).readTimeoutMs(), 0u);

    // Removing the kit outright makes the handle report IoError as well, yet close still succeeds.
    bench.removeKit(1);
    EXPECT_EQ(bench.usb().getQueueStatus(second, waiting), IoError);
    EXPECT_EQ(bench.usb().close(second), Ok);
}

// One call of each operation on an open handle (or none for the list ones).
struct OpCase {
    DriverOp op;
    std::function<bench::UsbStatus(bench::UsbHost &, std::uint32_t &)> call;
};

// Fourteen cases; each callable makes exactly one call of its operation per invocation, so
// FaultTest can count the results call by call.
std::vector<OpCase> EveryOperation()
{
    return {
        {DriverOp::CreateDeviceInfoList, [](bench::UsbHost &usb, std::uint32_t &) { std::uint32_t n; return usb.createDeviceInfoList(n); }},
        {DriverOp::GetDeviceInfoList, [](bench::UsbHost &usb, std::uint32_t &) { bench::DeviceListEntry e[2]; std::uint32_t n; return usb.getDeviceInfoList(e, 2, n); }},
        {DriverOp::OpenEx, [](bench::UsbHost &usb, std::uint32_t &) {
             // Closed again at once, so that every open finds the kit free.
             std::uint32_t spare = 0;
             // This needs a kit with serial "SPARE" on the bench; closing it at once lets the next
             // invocation open it again.
             const bench::UsbStatus status = usb.openEx("SPARE", OpenBySerialNumber, spare);
             if (status == Ok)
                 usb.close(spare);
             return status;
         }},
        {DriverOp::Close, [](bench::UsbHost &usb, std::uint32_t &h) {
             // Opened again at once, so that every close has a handle to close.
             const bench::UsbStatus status = usb.close(h);
             // A failed close leaves h open, while a successful one reopens "K1" into h; the extra
             // OpenEx is filtered out of the log by op.
             if (status == Ok)
                 usb.openEx("K1", OpenBySerialNumber, h);
             return status;
         }},
        {DriverOp::ResetDevice, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.resetDevice(h); }},
        {DriverOp::GetQueueStatus, [](bench::UsbHost &usb, std::uint32_t &h) { std::uint32_t n; return usb.getQueueStatus(h, n); }},
        {DriverOp::Read, [](bench::UsbHost &usb, std::uint32_t &h) { std::uint8_t b[1]; std::uint32_t n; return usb.read(h, b, 0, n); }},
        {DriverOp::Write, [](bench::UsbHost &usb, std::uint32_t &h) { std::uint8_t b[1] = {0x87}; std::uint32_t n; return usb.write(h, b, 1, n); }},
        {DriverOp::Purge, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.purge(h, 3); }},
        {DriverOp::SetChars, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.setChars(h, 0, 0, 0, 0); }},
        {DriverOp::SetUSBParameters, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.setUsbParameters(h, 16384, 16384); }},
        {DriverOp::SetTimeouts, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.setTimeouts(h, 300, 300); }},
        {DriverOp::SetLatencyTimer, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.setLatencyTimer(h, 1); }},
        {DriverOp::SetBitMode, [](bench::UsbHost &usb, std::uint32_t &h) { return usb.setBitMode(h, 0, 2); }},
    };
}

// failNext(op, OtherError, 2, 1) lets the first call pass and fails the next two; a fresh bench
// per case keeps the faults and logs apart.
TEST(FaultTest, EveryOperationFailsOnDemandThenRecovers)
{
    for (const OpCase &c : EveryOperation()) {
        SCOPED_TRACE(bench::DriverOpName(c.op));
        bench::Bench bench;
        bench.addKit("KIT_RM/RN40 B", "K1");
        bench.addKit("KIT_RM/RN40 B", "SPARE");
        std::uint32_t handle = 0;
        ASSERT_EQ(bench.usb().openEx("K1", OpenBySerialNumber, handle), Ok);
        // Cleared so the fixture's own OpenEx is not counted with the OpenEx case.
        bench.callLog().clear();
        bench.faults().failNext(c.op, OtherError, 2, 1);
        EXPECT_EQ(c.call(bench.usb(), handle), Ok) << "the first call passes";
        EXPECT_EQ(c.call(bench.usb(), handle), OtherError);
        EXPECT_EQ(c.call(bench.usb(), handle), OtherError);
        EXPECT_EQ(c.call(bench.usb(), handle), Ok) << "only two calls fail";
        std::vector<std::string> logged;
        for (const bench::DriverCall &call : bench.callLog().calls())
            if (call.op == c.op)
                logged.push_back(call.text().substr(call.text().find(')') + 1));
        // Each entry is the log text after the first ')': a successful call ends there, and a
        // failed one appends its status, which is 18 for OtherError.
        EXPECT_EQ(logged, (std::vector<std::string>{"", " -> 18", " -> 18", ""}));
    }
}

TEST(FaultTest, FailedWriteReachesNothing)
{
    bench::Bench bench;
    bench.addKit();
    WireRecorder recorder;
    bench.wires().attach(recorder, 0);
    const std::uint32_t handle = OpenInMpsseMode(bench);
    bench.faults().failNext(DriverOp::Write, IoError);
    std::uint8_t bytes[] = {0x80, 0x00, 0x0B};
    std::uint32_t written = 99;
    EXPECT_EQ(bench.usb().write(handle, bytes, 3, written), IoError);
    // written is preset to 99 to show that a failed write resets it to 0.
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(bench.callLog().writes().empty()) << "only successful writes count as sent";
}

TEST(FaultTest, ShortReadsDeliverFewerBytesAfterTheTimeOut)
{
    bench::Bench bench;
    bench.addKit();
    const std::uint32_t handle = OpenInMpsseMode(bench);
    ASSERT_EQ(bench.usb().setTimeouts(handle, 300, 300), Ok);
    // Clock-in with length bytes 0x03, 0x00 asks for four bytes (length + 1). Divisor 0 makes the
    // shift short next to the 300 ms timeout.
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x00, 0x00, 0x20, 0x03, 0x00}), Ok);
    // shortenReads(1, 3) makes the next read return three bytes, and only after the full 300 ms
    // read timeout; the test starts at 0, so now equals exactly 300 ms.
    bench.faults().shortenReads(1, 3);
    bench::UsbStatus status = 1;
    EXPECT_EQ(Read(bench, handle, 4, &status).size(), 3u);
    EXPECT_EQ(status, Ok);
    EXPECT_EQ(bench.now(), 300 * bench::kNanosPerMilli);
    EXPECT_EQ(Read(bench, handle, 4).size(), 1u) << "the rest stays queued";

    ASSERT_EQ(Write(bench, handle, {0x20, 0x00, 0x00}), Ok);
    // The next read returns nothing but still reports Ok, after waiting 300 ms; the byte stays
    // queued for the following read.
    bench.faults().timeOutReads(1);
    const Nanos before = bench.now();
    EXPECT_TRUE(Read(bench, handle, 1, &status).empty());
    EXPECT_EQ(status, Ok);
    EXPECT_EQ(bench.now(), before + 300 * bench::kNanosPerMilli);
    EXPECT_EQ(Read(bench, handle, 1).size(), 1u);
}

TEST(CallLogTest, RecordsTheSetUpSequenceAndTheBytes)
{
    bench::Bench bench;
    bench.addKit();
    std::uint32_t handle = 0, count = 0, waiting = 0;
    ASSERT_EQ(bench.usb().createDeviceInfoList(count), Ok);
    ASSERT_EQ(bench.usb().openEx("BENCH0001B", OpenBySerialNumber, handle), Ok);
    bench.usb().resetDevice(handle);
    bench.usb().getQueueStatus(handle, waiting);
    bench.usb().setUsbParameters(handle, 16384, 16384);
    bench.usb().setChars(handle, 0, 0, 0, 0);
    bench.usb().setTimeouts(handle, 300, 300);
    bench.usb().setLatencyTimer(handle, 1);
    bench.usb().setBitMode(handle, 0, 0);
    bench.usb().setBitMode(handle, 0, 2);
    // The injected failure hits the 0xAA write, which is logged as "Write(1) -> 4" but left out of
    // writes(); only the later write's bytes are kept.
    bench.faults().failNext(DriverOp::Write, IoError);
    Write(bench, handle, {0xAA});
    Write(bench, handle, {0x8A, 0x97, 0x8D});
    Read(bench, handle, 0);
    const std::vector<std::string> expected = {
        "CreateDeviceInfoList()", "OpenEx(\"BENCH0001B\", 1)", "ResetDevice()", "GetQueueStatus()",
        "SetUSBParameters(16384, 16384)", "SetChars(0, 0, 0, 0)", "SetTimeouts(300, 300)",
        "SetLatencyTimer(1)", "SetBitMode(0, 0)", "SetBitMode(0, 2)", "Write(1) -> 4", "Write(3)", "Read(0)",
    };
    EXPECT_EQ(bench.callLog().texts(), expected);
    EXPECT_EQ(bench.callLog().writes(), (std::vector<std::vector<std::uint8_t>>{{0x8A, 0x97, 0x8D}}));
    // Index 2 is ResetDevice, the first call that is given a handle.
    EXPECT_EQ(bench.callLog().calls()[2].handle, handle);
    const bench::Bridge &kit = bench.kit(0);
    EXPECT_EQ(kit.usbInSize(), 16384u);
    EXPECT_EQ(kit.readTimeoutMs(), 300u);
    EXPECT_EQ(kit.writeTimeoutMs(), 300u);
    EXPECT_EQ(kit.latencyMs(), 1u);
    bench.callLog().clear();
    EXPECT_TRUE(bench.callLog().calls().empty());
}

TEST(CallLogTest, BadParametersAreRefused)
{
    bench::Bench bench;
    bench.addKit();
    std::uint32_t handle = 0;
    ASSERT_EQ(bench.usb().openEx("BENCH0001B", OpenBySerialNumber, handle), Ok);
    // An in-transfer size of 100, a purge mask of 4 and an open flag of 4 are each refused;
    // opening by description still works when the description is unique.
    EXPECT_EQ(bench.usb().setUsbParameters(handle, 100, 16384), InvalidParameter);
    EXPECT_EQ(bench.usb().purge(handle, 4), InvalidParameter);
    EXPECT_EQ(bench.usb().openEx("BENCH0001B", 4, handle), InvalidParameter);
    std::uint32_t byDescription = 0;
    bench.addKit("KIT_RM/RN40 USB", "K2");
    EXPECT_EQ(bench.usb().openEx("KIT_RM/RN40 USB", OpenByDescription, byDescription), Ok);
}

} // namespace

namespace {
// A timed act: the delay runs from the first call after arming, and the act
// comes before the first call at or after its end, once.
TEST(TimedActTest, StrikesBeforeTheFirstCallOnceTheDelayIntoTheNextActionHasPassed)
{
    bench::Bench bench;
    bench.addKit("KIT_RM/RN40 B", "K1");
    std::vector<bench::Nanos> acts;
    bench.clock().advanceBy(7 * bench::kNanosPerMilli);   // the arming moment counts for nothing
    bench.faults().actIntoNextAction(5 * bench::kNanosPerMilli, [&] {
        acts.push_back(bench.now());
        bench.unplug(0);
    });
    EXPECT_TRUE(bench.faults().timedActArmed());
    bench.clock().advanceBy(100 * bench::kNanosPerMilli);

    std::vector<std::uint32_t> listed;
    // Calls land at 107, 109, 111, 112 and 115 ms; the one at 107 starts the 5 ms delay, so the
    // act runs just before the call at 112.
    for (bench::Nanos step : {0u, 2u, 2u, 1u, 3u}) {
        bench.clock().advanceBy(step * bench::kNanosPerMilli);
        std::uint32_t count = 0;
        ASSERT_EQ(bench.usb().createDeviceInfoList(count), Ok);
        listed.push_back(count);
    }
    // Calls at 107, 109, 111, 112 and 115 ms: the kit leaves just before the one at 112.
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts.front(), 112 * bench::kNanosPerMilli);
    EXPECT_FALSE(bench.faults().timedActArmed());
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{1, 1, 1, 0, 0}));
}

// With a zero delay the act would run before the first call; clear() must remove it before that
// call.
TEST(TimedActTest, ClearingThePlanDisarmsIt)
{
    bench::Bench bench;
    bool acted = false;
    bench.faults().actIntoNextAction(0, [&] { acted = true; });
    bench.faults().clear();
    std::uint32_t count = 0;
    ASSERT_EQ(bench.usb().createDeviceInfoList(count), Ok);
    EXPECT_FALSE(acted);
}
} // namespace

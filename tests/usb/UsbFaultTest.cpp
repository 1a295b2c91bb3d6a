// Kits that cannot be opened or that go away, and replies that come in
// pieces, through libftdi1 on emulated USB bridges.
#include "kit/Kit.h"
#include "link/Line.h"
#include "tests/usb/UsbKitFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Base for the fault tests below: each starts from one emulated bridge carrying a line encoder and
// reads the tool's state back through Form1's widgets and the Memo3 log.
class UsbFaultTest : public UsbKitFixture {
protected:
    // Adds an FT2232H bridge with description "KIT_RM/RN40" and serial "FT000001" and puts a line
    // encoder on its interface 1; the returned number is what device() takes.
    int addKitWithEncoder()
    {
        const int kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
        attachLineEncoder(kit, 1);
        return kit;
    }
    // Compares the bitmap source of Image7, the kit mark, against Image3; the tests read a match
    // as the unconnected cross.
    bool kitMarkShowsCross() { return Form1->Image7->BitmapSource() == Form1->Image3; }
    // Yields an empty string when Memo3 holds no lines, so callers need no emptiness check of
    // their own.
    std::string lastMemo3Line() { return memo3Lines().isEmpty() ? std::string() : memo3Lines().last().toStdString(); }
};

// One way opening the bridge is refused: an error injected into the interface claim, a kernel
// driver bound to it, or both.
struct RefusalCase {
    const char *name;
    int claimError;
    bool kernelDriverBound;
    const char *hintNames;  // what the advice line must name
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.name; }

class UsbRefusedOpenTest : public UsbFaultTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UsbRefusedOpenTest, TheFailureIsLoggedTheKitMarkAdvisesAndTheKitStaysUnconnected)
{
    const RefusalCase &refusal = GetParam();
    const int kit = addKitWithEncoder();
    // The faults are set before startTool so that the tool's first open attempt already meets
    // them.
    device(kit).faults().claimError = refusal.claimError;
    device(kit).faults().kernelDriverBound = refusal.kernelDriverBound;

    startTool();

    EXPECT_FALSE(KitConnected);
    EXPECT_TRUE(kitMarkShowsCross());
    EXPECT_FALSE(Form1->Button2->isEnabled());
    // Nothing decoded means no frame ever reached the encoder on the wires.
    EXPECT_TRUE(decoded().empty());
    // The log keeps one line for the failed step; the advice is on the kit mark.
    const QStringList lines = memo3Lines();
    // indexOf gives -1 when the line is absent, so the assertion below fails and prints the whole
    // log.
    const int failure = static_cast<int>(lines.indexOf("Error: device not opened using FT_OpenEx"));
    ASSERT_GE(failure, 0) << lines.join('\n').toStdString();
    // filter keeps the lines containing "Hint"; none may be in the log, because the advice belongs
    // only on the kit mark's tooltip.
    EXPECT_TRUE(lines.filter("Hint").isEmpty()) << lines.join('\n').toStdString();
    const std::string advice = Form1->Image7->toolTip().toStdString();
    EXPECT_THAT(advice, ::testing::StartsWith("Hint: "));
    EXPECT_THAT(advice, HasSubstr(refusal.hintNames));
    EXPECT_EQ(UsbStandInOpenHandles(), 0) << "the diagnosis leaves nothing open";
}

// The last argument names each generated test after its case, e.g.
// Refusals/UsbRefusedOpenTest.TheFailure…/ClaimWithoutPermission.
INSTANTIATE_TEST_SUITE_P(
    Refusals, UsbRefusedOpenTest,
    ::testing::Values(RefusalCase{"ClaimWithoutPermission", standin::LibusbErrorAccess, false, "60-encoder-kit.rules"},
                      RefusalCase{"KernelDriverHoldsIt", 0, true, "ftdi_sio"},
                      RefusalCase{"AnotherProgramHoldsIt", standin::LibusbErrorBusy, false, "another program"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

TEST_F(UsbFaultTest, AChannelAlreadyOpenHereIsRefusedWithoutAdviceAboutOthers)
{
    addKitWithEncoder();
    FtHandle first = 0;
    FtHandle second = 0;
    // Opens the channel directly through the driver, not through the tool, so this process itself
    // is the one holding it.
    ASSERT_EQ(driver->OpenEx("FT000001B", ft::OpenBySerialNumber, &first), ft::Ok);

    EXPECT_EQ(driver->OpenEx("FT000001B", ft::OpenBySerialNumber, &second), ft::DeviceNotOpened);
    // No hint is offered: the channel is held by this very process, so advice about other programs
    // or drivers would mislead.
    EXPECT_EQ(driver->OpenFailureHint(), nullptr);

    // Closing the first handle must leave none open, so the refused second open left nothing
    // behind.
    EXPECT_EQ(driver->Close(first), ft::Ok);
    EXPECT_EQ(UsbStandInOpenHandles(), 0);
}

TEST_F(UsbFaultTest, AFailureWithoutAKnownCauseGetsNoAdvice)
{
    const int kit = addKitWithEncoder();
    // An I/O error is not one of the causes that have advice, so the open fails and is logged but
    // no hint is given anywhere.
    device(kit).faults().claimError = standin::LibusbErrorIo;

    startTool();

    EXPECT_FALSE(KitConnected);
    EXPECT_THAT(memo3Lines().filter("FT_OpenEx"), Contains("Error: device not opened using FT_OpenEx"));
    EXPECT_TRUE(memo3Lines().filter("Hint").isEmpty());
    EXPECT_TRUE(Form1->Image7->toolTip().isEmpty());
}

// No permission on the device node (no udev rule): libusb cannot read the
// bridge's strings, the kernel's copy in sysfs names the kit all the same.
TEST_F(UsbFaultTest, AKitWithoutPermissionIsRecognisedFromTheKernelsStringsAndTheKitMarkSaysWhatToDo)
{
    const int kit = addKitWithEncoder();
    // openError makes libusb's device open itself fail, so the bridge's string descriptors cannot
    // be read over USB.
    device(kit).faults().openError = standin::LibusbErrorAccess;
    // Writes product and serial under the devices directory handed to the driver, where they stand
    // in for the kernel's sysfs copy.
    writeKernelStrings(kit, "KIT_RM/RN40", "FT000001");

    startTool();

    EXPECT_FALSE(KitConnected);
    EXPECT_TRUE(kitMarkShowsCross());
    const QStringList lines = memo3Lines();
    ASSERT_GE(lines.indexOf("Error: device not opened using FT_OpenEx"), 0) << lines.join('\n').toStdString();
    const std::string advice = Form1->Image7->toolTip().toStdString();
    EXPECT_THAT(advice, HasSubstr("no permission"));
    EXPECT_THAT(advice, HasSubstr("60-encoder-kit.rules"));
}

TEST_F(UsbFaultTest, ABridgeWithoutPermissionOrKernelStringsIsListedWithoutThem)
{
    const int kit = addKitWithEncoder();
    device(kit).faults().openError = standin::LibusbErrorAccess;

    startTool();

    EXPECT_FALSE(KitConnected);
    // With neither string the bridge is not matched to the kit, so the expected log has no
    // FT_OpenEx attempt at all.
    EXPECT_TRUE(memo3Lines().filter("FT_OpenEx").isEmpty());
    std::uint32_t count = 0;
    ASSERT_EQ(driver->CreateDeviceInfoList(&count), ft::Ok);
    // The FT2232H is listed as two nodes, one per channel; list[1] is the second channel, the one
    // the tool uses.
    ASSERT_EQ(count, 2u);
    FtDeviceListInfoNode list[2] = {};
    ASSERT_EQ(driver->GetDeviceInfoList(list, &count), ft::Ok);
    EXPECT_STREQ(list[1].Description, "");
    EXPECT_STREQ(list[1].SerialNumber, "");
    // Bit 0 of Flags marks the node as opened, here standing for a bridge held elsewhere that
    // could not be read.
    EXPECT_EQ(list[1].Flags & 1u, 1u) << "listed as held elsewhere";
}

// The bulk transfer of a line read during which the kit is pulled out.
struct VanishCase {
    const char *name;
    int transfer;         // 0 the frame, 1 the sampling stream, 2 the first read of the reply
    const char *logLine;  // what the tool reports
    // True when the frame transfer went through before the cut, so the encoder decoded exactly one
    // frame.
    bool encoderHeardFrame;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const VanishCase &c, std::ostream *out) { *out << c.name; }

class UsbVanishTest : public UsbFaultTest, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(UsbVanishTest, AKitPulledOutDuringALineReadIsReportedWithoutHangingAndGoesOnTheNextConnect)
{
    const VanishCase &vanish = GetParam();
    const int kit = addKitWithEncoder();
    startTool();
    ASSERT_TRUE(KitConnected);
    const QStringList before = memo3Lines();
    clearDecoded();
    // bulkTransfers is the count so far; adding the case's offset cuts the device at that
    // transfer, e.g. 0 fails the very next one, the frame, and 2 lets the frame and sampling
    // stream pass.
    device(kit).faults().vanishAfterTransfers = device(kit).bulkTransfers() + vanish.transfer;

    // Wall-clock time is used here because a hang would cost real time, not bench time.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    // mid drops the lines logged before the read, so exactly one new line must appear.
    EXPECT_THAT(memo3Lines().mid(before.size()), ElementsAre(QString::fromLatin1(vanish.logLine)));
    EXPECT_EQ(decoded().size(), vanish.encoderHeardFrame ? 1u : 0u);

    // Clicking Button1 makes the tool connect again; with the device gone it must end unconnected,
    // showing the cross, with Button2 disabled.
    Form1->Button1Click(Form1->Button1);
    EXPECT_FALSE(KitConnected);
    EXPECT_TRUE(kitMarkShowsCross());
    EXPECT_FALSE(Form1->Button2->isEnabled());

    // Stopping the tool before counting shows its own teardown released every handle and libusb
    // context.
    stopTool();
    EXPECT_EQ(UsbStandInOpenHandles(), 0);
    EXPECT_EQ(UsbStandInLiveContexts(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    DuringTransfer, UsbVanishTest,
    ::testing::Values(VanishCase{"Frame", 0, "Error: I/O error using SPI_WriteBytes", false},
                      VanishCase{"SamplingStream", 1, "Error: I/O error using SPI_ReadBytes", true},
                      VanishCase{"Reply", 2, "Error: I/O error using SPI_ReadBytes", true}),
    [](const ::testing::TestParamInfo<VanishCase> &info) { return std::string(info.param.name); });

TEST_F(UsbFaultTest, AMissingSynchronisationEchoEndsTheSetUpWithinItsBound)
{
    const int kit = addKitWithEncoder();
    // Interface 1 holds back its replies to bad commands, so the synchronisation step waits for an
    // echo that never arrives.
    device(kit).bridge(1).withholdBadCommandEchoes(1000);
    // Bench time advances through the installed sleep handler, so the waits are counted without
    // real sleeping.
    const bench::Nanos started = bench().now();

    startTool();

    EXPECT_FALSE(KitConnected);
    EXPECT_TRUE(kitMarkShowsCross());
    EXPECT_TRUE(memo3Lines().contains("No error using synchronization MPSSE with command '0xAA'"));
    // Polled with 1 ms waits for at most 300 ms, each poll a USB read of its own.
    EXPECT_LT(bench().now() - started, 2000 * bench::kNanosPerMilli);
    // At least 100 bulk-in reads shows the polling kept reading until its bound rather than giving
    // up early.
    EXPECT_GE(device(kit).traffic(1).bulkInTransfers, 100u);
}

TEST_F(UsbFaultTest, ReplyBytesThatNeverComeEndTheReadShortAfterTheTimeOutWithoutADriverError)
{
    const int kit = addKitWithEncoder();
    startTool();
    ASSERT_TRUE(KitConnected);
    // The bridge drops out of MPSSE mode: what the tool sends is no longer executed.
    device(kit).bridge(1).setBitMode(0, bench::usb::BitModeReset);
    const QStringList before = memo3Lines();

    const bench::Nanos started = bench().now();
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    const bench::Nanos waited = bench().now() - started;

    // The driver call itself succeeds, hence "No error", yet the read returns short and LineRead
    // fails.
    EXPECT_THAT(memo3Lines().mid(before.size()), ElementsAre("No error using SPI_ReadBytes"));
    EXPECT_GE(waited, 300 * bench::kNanosPerMilli) << "the 300 ms read time-out";
    EXPECT_LT(waited, 2000 * bench::kNanosPerMilli);
}

TEST_F(UsbFaultTest, AReplyArrivingInSeveralPacketsIsReadWhole)
{
    const int kit = addKitWithEncoder();
    device(kit).faults().packetDataLimit = 7;
    startTool();
    ASSERT_TRUE(KitConnected);
    clearDecoded();
    // Counters are cleared after connecting so the traffic below covers only this one read.
    device(kit).clearTraffic();

    ASSERT_TRUE(LineRead(ReadWord, 0x8046));

    EXPECT_EQ(LineReply, 0x1000);
    EXPECT_THAT(decoded(), ElementsAre("R 0x8046 -> 0x1000"));
    const standin::InterfaceTraffic &traffic = device(kit).traffic(1);
    EXPECT_EQ(traffic.bulkInDataBytes, 50u);
    // With at most 7 data bytes per packet, 50 bytes need at least 8 packets (7 × 7 = 49 is one
    // short).
    EXPECT_GE(traffic.bulkInTransfersWithData, 8u) << "50 bytes at most 7 to a packet";
}

} // namespace

// Finding, opening and setting up the kit, on the virtual bench: what the
// driver was asked, the kit mark, the encoder's "Connect" and the log lines.
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class KitConnectionTest : public ToolFixture {
protected:
    // The kit mark shows the tick, the encoder may be connected.
    void ExpectConnected()
    {
        EXPECT_TRUE(IsShown(form().Image7));
        EXPECT_EQ(form().Image7->BitmapSource(), form().Image2);
        EXPECT_TRUE(form().Button2->isEnabled());
        EXPECT_TRUE(KitConnected);
    }
    void ExpectNotConnected()
    {
        EXPECT_TRUE(IsShown(form().Image7));
        EXPECT_EQ(form().Image7->BitmapSource(), form().Image3);
        EXPECT_FALSE(form().Button2->isEnabled());
        EXPECT_FALSE(KitConnected);
    }
    // Presses the kit's "Connect" with a clean call log and message log.
    void pressConnect()
    {
        clearDriverCalls();
        form().Memo3->Clear();
        form().Button1Click(form().Button1);
    }
    // The closes the driver was asked for: "Close(3)", "Close(3) -> 1" (failed).
    std::vector<std::string> closes()
    {
        std::vector<std::string> texts;
        for (const bench::DriverCall &call : bench.callLog().calls())
            if (call.op == bench::DriverOp::Close)
                texts.push_back(Close(call.handle, call.status));
        return texts;
    }
    static std::string Close(FtHandle handle, FtStatus status = ft::Ok)
    {
        return "Close(" + std::to_string(handle) + ")" + (status == ft::Ok ? "" : " -> " + std::to_string(status));
    }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const QString &line : memo3Lines())
            lines.push_back(line.toStdString());
        return lines;
    }
    std::vector<std::string> callsOf(const std::string &name)
    {
        std::vector<std::string> matching;
        for (const std::string &call : driverCalls())
            if (call.rfind(name + "(", 0) == 0)
                matching.push_back(call);
        return matching;
    }
};

TEST_F(KitConnectionTest, NoKitAttached)
{
    removeAllKits();

    startTool();

    ExpectNotConnected();
    EXPECT_FALSE(IsShown(form().Panel1));
    EXPECT_FALSE(IsShown(form().Panel2));
    EXPECT_FALSE(IsShown(form().Image8));
    EXPECT_THAT(callsOf("OpenEx"), IsEmpty());
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(KitConnectionTest, StartUpLeavesTheKitOpenInMpsseModeWithTheControlLineHigh)
{
    startTool();

    ExpectConnected();
    EXPECT_EQ(ActiveKitIndex, 0);
    EXPECT_TRUE(KitDeviceTable[0].open);
    EXPECT_TRUE(kit().opened());
    EXPECT_TRUE(kit().mpsseMode());
    EXPECT_EQ(kit().engine().divisor(), 936);
    EXPECT_EQ(writes().back(), (Bytes{0x82, 0x04, 0xFF}));
}

// The control line command is written just before the encoder's connection
// starts its first line read. A purge of the transmit side there would drop
// it on the kit (it has not run yet), and the control line would never rise.
TEST_F(KitConnectionTest, TheFirstReadPurgesNoCommandTheKitHasNotRun)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    startAndConnect();

    EXPECT_TRUE(EncoderAnswered);
    EXPECT_EQ(kit().purgesCuttingStreams(), std::vector<bench::Nanos>{});
    EXPECT_TRUE(encoder.controlLineHigh());
    EXPECT_TRUE(wires().controlLine());
}

TEST_F(KitConnectionTest, EmptiedFamilyListOpensTheKitAndClosesItAtOnce)
{
    startTool();

    // Emptying the family list at start-up runs the connection with no entry
    // selected: the kit is opened and closed again without a set-up.
    const std::vector<std::string> calls = driverCalls();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 6),
                ElementsAre("CreateDeviceInfoList()", "GetDeviceInfoList(1)", "Close() -> 1",
                            "OpenEx(\"BENCH0001B\", 1)", "Close()", "CreateDeviceInfoList()"));
}

struct DescriptionCase {
    const char *name;
    const char *description;
    bool accepted;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const DescriptionCase &c, std::ostream *out) { *out << c.name; }

class KitDescriptionTest : public KitConnectionTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(KitDescriptionTest, OnlyAcceptedDescriptionsAreOpened)
{
    removeAllKits();
    addKit(GetParam().description, "FT7Q2KB");

    startTool();

    if (GetParam().accepted) {
        ExpectConnected();
        EXPECT_THAT(callsOf("OpenEx"), Contains("OpenEx(\"FT7Q2KB\", 1)"));
    } else {
        ExpectNotConnected();
        EXPECT_THAT(callsOf("OpenEx"), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, KitDescriptionTest,
    ::testing::Values(DescriptionCase{"LowerCase", "kit_rm/rn40 b", true},
                      DescriptionCase{"WithoutBlankAndChannel", "KIT_RM/RN40", false},
                      DescriptionCase{"OtherChannel", "KIT_RM/RN40 A", false},
                      DescriptionCase{"UsbKit", "KIT_RM/RN40 USB", true},
                      DescriptionCase{"ProgTool", "HTP40_PROG_TOOL B", true},
                      DescriptionCase{"ServiceTool", "htp40-prog-tool sv", true},
                      DescriptionCase{"Qc7tWithMore", "QC7T A-Rev3 extra", true},
                      DescriptionCase{"Qc7tShort", "QC7T", false},
                      DescriptionCase{"Unrelated", "FT2232H MiniModule B", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KitDescription, ComparesEachAcceptedTextOverItsOwnLength)
{
    EXPECT_TRUE(IsKitDescription("Kit_Rm/Rn40 Usb2"));
    EXPECT_TRUE(IsKitDescription("HTP40_PROG_TOOL B"));
    EXPECT_FALSE(IsKitDescription("HTP40_PROG_TOOL A"));
    EXPECT_FALSE(IsKitDescription("HTP40-PROG-TOOL S"));  // one character short
    EXPECT_TRUE(IsKitDescription("qc7t a"));
    EXPECT_FALSE(IsKitDescription("QC7TA"));
    EXPECT_FALSE(IsKitDescription(""));
    EXPECT_FALSE(IsKitDescription(nullptr));
}

TEST_F(KitConnectionTest, TwoKitsAreBothOpenedTheLaterIsActiveAndBothAreClosedOnExit)
{
    addKit("KIT_RM/RN40 B", "FT7Q2KB");

    startTool();

    ExpectConnected();
    EXPECT_EQ(ActiveKitIndex, 1);
    EXPECT_TRUE(KitDeviceTable[0].open);
    EXPECT_TRUE(KitDeviceTable[1].open);
    EXPECT_TRUE(kit(0).mpsseMode());
    EXPECT_TRUE(kit(1).mpsseMode());
    const FtHandle first = KitDeviceTable[0].handle;
    const FtHandle second = KitDeviceTable[1].handle;
    clearDriverCalls();

    DestroyForm1();

    EXPECT_THAT(closes(), ElementsAre(Close(first), Close(second)));
    EXPECT_THAT(driverCalls(), ElementsAre("Close()", "Close()"));
    EXPECT_FALSE(kit(0).opened());
    EXPECT_FALSE(kit(1).opened());
}

TEST_F(KitConnectionTest, ConnectTwiceClosesReopensAndSetsUpAgain)
{
    startTool();
    const FtHandle before = KitDeviceTable[0].handle;

    pressConnect();

    const std::vector<std::string> calls = driverCalls();
    ASSERT_GE(calls.size(), 6u);
    // The active kit is closed, the list built again, the slot closed once more
    // (its handle is no longer open), then the kit opened and reset for its set-up.
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 6),
                ElementsAre("Close()", "CreateDeviceInfoList()", "GetDeviceInfoList(1)", "Close() -> 1",
                            "OpenEx(\"BENCH0001B\", 1)", "ResetDevice()"));
    EXPECT_THAT(closes(), ElementsAre(Close(before), Close(before, ft::InvalidHandle)));
    EXPECT_NE(KitDeviceTable[0].handle, before);
    EXPECT_EQ(writes().front(), (Bytes{0xAA}));
    EXPECT_EQ(writes().back(), (Bytes{0x82, 0x04, 0xFF}));
    // The second close of a handle no longer open goes to the driver, which
    // refuses it: nothing was left open, so nothing is logged.
    EXPECT_THAT(logLines(), IsEmpty());
    ExpectConnected();
}

TEST_F(KitConnectionTest, FailedSynchronisationShowsTheCrossAndTheNextPressReleasesTheDevice)
{
    startTool();
    kit().withholdBadCommandEchoes(1);
    const double startMs = nowMs();

    pressConnect();

    // The set-up's 50 ms, then the echo is waited for 300 ms (plus the
    // queries' own USB time) and no longer.
    EXPECT_GE(nowMs() - startMs, 350.0);
    EXPECT_LT(nowMs() - startMs, 400.0);

    ExpectNotConnected();
    EXPECT_FALSE(KitDeviceTable[0].open);
    EXPECT_TRUE(kit().opened());  // left open until the next attempt
    EXPECT_THAT(logLines(), ElementsAre("No error using synchronization MPSSE with command '0xAA'"));
    const FtHandle leftOpen = KitDeviceTable[0].handle;

    pressConnect();

    EXPECT_THAT(closes(), ElementsAre(Close(leftOpen)));
    EXPECT_THAT(callsOf("OpenEx"), ElementsAre("OpenEx(\"BENCH0001B\", 1)"));
    EXPECT_THAT(logLines(), IsEmpty());
    ExpectConnected();
}

struct FailureCase {
    const char *name;
    bench::DriverOp op;
    FtStatus status;
    std::uint32_t passFirst;
    const char *logLine;
    bool connected;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

class KitConnectionFailureTest : public KitConnectionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KitConnectionFailureTest, EachFailingStepLogsOneLine)
{
    const FailureCase c = GetParam();
    startTool();
    failNext(c.op, c.status, 1, c.passFirst);

    pressConnect();

    // One line names the failed step; the refused close of the handle no
    // longer open is no failure.
    EXPECT_EQ(logLines(), std::vector<std::string>{c.logLine});
    if (c.connected)
        ExpectConnected();
    else
        ExpectNotConnected();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KitConnectionFailureTest,
    ::testing::Values(
        // the list of the last attempt still counts one kit: it is opened
        FailureCase{"CreateList", bench::DriverOp::CreateDeviceInfoList, ft::IoError, 0,
                    "Error: I/O error using FT_CreateDeviceInfoList", true},
        FailureCase{"GetList", bench::DriverOp::GetDeviceInfoList, ft::OtherError, 0,
                    "Error: other error using FT_GetDeviceInfoList", false},
        FailureCase{"Open", bench::DriverOp::OpenEx, ft::DeviceNotOpened, 0,
                    "Error: device not opened using FT_OpenEx", false},
        FailureCase{"SetUp", bench::DriverOp::SetBitMode, ft::IoError, 1, "Error: I/O error using RN40_SPI_Initial",
                    false},
        // five set-up streams go through, the control line's write fails
        FailureCase{"ControlLine", bench::DriverOp::Write, ft::IoError, 5, "Error: I/O error using FT_WriteGPIO",
                    true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KitConnectionTest, FailedCloseOnExitIsLoggedAndTheFlagStays)
{
    startTool();
    failNext(bench::DriverOp::Close, ft::IoError);
    form().Memo3->Clear();

    CloseAllKitDevices();

    EXPECT_THAT(logLines(), ElementsAre("Error: I/O error using FT_Close"));
    EXPECT_TRUE(KitDeviceTable[0].open);
    CloseAllKitDevices();
    EXPECT_FALSE(KitDeviceTable[0].open);
}

TEST_F(KitConnectionTest, OnlyTheFirstTenListPositionsAreConsidered)
{
    removeAllKits();
    for (int i = 0; i < 10; ++i)
        addKit("FT2232H MiniModule A", "MM" + std::to_string(i) + "A");
    addKit("KIT_RM/RN40 B", "FT7Q2KB");  // position 10: beyond the slot table

    startTool();

    ExpectNotConnected();
    EXPECT_THAT(callsOf("OpenEx"), IsEmpty());
}

TEST_F(KitConnectionTest, MoreThanTwentyDevicesNeverOverrunTheList)
{
    removeAllKits();
    addKit("KIT_RM/RN40 B", "FT7Q2KB");
    for (int i = 0; i < 24; ++i)
        addKit("FT2232H MiniModule A", "MM" + std::to_string(i) + "A");

    startTool();

    EXPECT_EQ(KitInfoCount, 25u);
    EXPECT_THAT(callsOf("GetDeviceInfoList"), Contains("GetDeviceInfoList(20)"));
    EXPECT_THAT(callsOf("GetDeviceInfoList"), Not(Contains("GetDeviceInfoList(25)")));
    ExpectConnected();
}

TEST_F(KitConnectionTest, NoKitTypeSelectedOnlyResetsTheMarks)
{
    startTool();
    form().ComboBox2->Clear();

    pressConnect();

    EXPECT_THAT(driverCalls(), IsEmpty());
    EXPECT_TRUE(IsShown(form().Image7));
    EXPECT_EQ(form().Image7->BitmapSource(), form().Image3);
    EXPECT_FALSE(KitConnected);
}

TEST_F(KitConnectionTest, FamilyChangeConnectsTheKitThenTheEncoder)
{
    attachLineEncoder();
    startTool();
    clearDecoded();

    form().ComboBox1Change(form().ComboBox1);

    ExpectConnected();
    EXPECT_THAT(decoded(), Not(IsEmpty()));  // the encoder connection talked to the encoder
}

TEST_F(KitConnectionTest, FamilyChangeWithoutKitLeavesTheEncoderAlone)
{
    attachLineEncoder();
    startTool();
    clearDecoded();
    failNext(bench::DriverOp::OpenEx, ft::DeviceNotOpened);

    form().ComboBox1Change(form().ComboBox1);

    ExpectNotConnected();
    EXPECT_THAT(decoded(), IsEmpty());
}

} // namespace

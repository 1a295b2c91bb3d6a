// The tool through the D2XX back-end and the stand-in library: the kit is
// found and set up, the encoders decode the tool's line and bus traffic, and
// failures of the library reach the message log with their own status.
#include "window/MessageLog.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "tests/d2xx/D2xxFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using testing::Contains;
using testing::ElementsAre;

namespace {

// Runs the whole tool on the D2XX back-end with no fixture of its own.
class D2xxEndToEndTest : public D2xxFixture {};

TEST_F(D2xxEndToEndTest, StartUpFindsTheKitAndSetsUpItsEngine)
{
    attachLineEncoder();
    startTool();

    EXPECT_TRUE(KitConnected);
    EXPECT_TRUE(KitDeviceTable[ActiveKitIndex].open);
    EXPECT_TRUE(kit().mpsseMode());
    EXPECT_EQ(kit().engine().divisor(), 936);
    EXPECT_EQ(kit().usbInSize(), 16384u);
    EXPECT_EQ(kit().usbOutSize(), 16384u);
    EXPECT_EQ(kit().readTimeoutMs(), 300u);
    EXPECT_EQ(kit().writeTimeoutMs(), 300u);
    EXPECT_EQ(kit().latencyMs(), 1);
    // Start-up opens the kit by serial number with flag 1.
    EXPECT_THAT(driverCalls(), Contains("OpenEx(\"BENCH0001B\", 1)"));
    EXPECT_THAT(writes().back(), ElementsAre(0x82, 0x04, 0xFF));
}

TEST_F(D2xxEndToEndTest, SetUpCallsReachTheKitInOrder)
{
    // Lists and opens through the tool's own globals without the window, then clears the call log
    // so that only InitMpsse's calls are checked.
    ASSERT_EQ(Driver().CreateDeviceInfoList(&KitInfoCount), ft::Ok);
    std::uint32_t filled = KitInfoListSize;
    ASSERT_EQ(Driver().GetDeviceInfoList(KitInfoList, &filled), ft::Ok);
    ASSERT_TRUE(OpenKitDevice(0));
    clearDriverCalls();

    // Clock grade 1 gives divisor 299, where the full start-up gives 936.
    ASSERT_EQ(InitMpsse(KitDeviceTable[0].handle, 1), 1);

    const std::vector<std::string> calls = driverCalls();
    // Only the first eight calls are compared, in exact order; any calls after them are not
    // checked.
    ASSERT_GE(calls.size(), 8u);
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 8),
                ElementsAre("ResetDevice()", "GetQueueStatus()", "SetUSBParameters(16384, 16384)",
                            "SetChars(0, 0, 0, 0)", "SetTimeouts(300, 300)", "SetLatencyTimer(1)",
                            "SetBitMode(0, 0)", "SetBitMode(0, 2)"));
    EXPECT_EQ(kit().engine().divisor(), 299);
}

TEST_F(D2xxEndToEndTest, LineWriteAndReadReachTheEncoder)
{
    attachLineEncoder();
    openKit(2);

    ASSERT_TRUE(LineWrite(WriteWord, 0x8046, 0x1234));
    // The wait comes between the write and the read, as in the tool's callers.
    SleepMilliseconds(100);  // as every caller waits after a line write
    ASSERT_TRUE(LineRead(ReadWord, 0x8046));

    EXPECT_EQ(LineReply, 0x1234);
    EXPECT_EQ(lineEncoder->peekWord(0x8046), 0x1234);
    EXPECT_THAT(decoded(), ElementsAre("W 0x8046=0x1234", "R 0x8046 -> 0x1234"));
}

TEST_F(D2xxEndToEndTest, EncoderConnectionReadsTheLineConfiguration)
{
    // 4 × 2500 = 10000 = 0x2710 is stored in word 0x8046; the connection reads it and shows a
    // quarter of it, 2500.
    attachLineEncoder().pokeWord(0x8046, 4 * 2500);
    startTool();
    // Start-up traffic is cleared so that only the button's read is looked for.
    clearDecoded();

    form().Button2Click(form().Button2);

    EXPECT_EQ(form().Edit2->text(), "2500");
    EXPECT_THAT(decoded(), Contains("R 0x8046 -> 0x2710"));
}

TEST_F(D2xxEndToEndTest, RegisterReadComesBackFromTheBus)
{
    attachRegisterEncoder().poke(25, 0x3C);
    openKit(1);

    ASSERT_TRUE(WireSelect(25));
    ASSERT_TRUE(WireReadByte(25));

    EXPECT_EQ(WireReadBuffer[25], 0x3C);
    // Register 25 shows as 19, its hex form, in the decoded bus traffic.
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 19+", "Sr A1+ r3C-"));
}

// One case: the ctest name, the entry point that fails, its status, and the log line it must
// produce.
struct LoggedFailure {
    const char *name;
    const char *entryPoint;
    std::uint32_t status;
    const char *line;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const LoggedFailure &c, std::ostream *out) { *out << c.name; }

class D2xxFailureTest : public D2xxEndToEndTest, public testing::WithParamInterface<LoggedFailure> {};

TEST_P(D2xxFailureTest, TheLibrarysStatusIsLoggedWithTheStep)
{
    const LoggedFailure &c = GetParam();
    attachLineEncoder();
    startTool();
    // The log is cleared and the failure set after start-up, so start-up succeeds and only the
    // failed step's lines are checked.
    form().Memo3->Clear();
    failNextInLibrary(c.entryPoint, c.status);

    const std::string entryPoint = c.entryPoint;
    // Write and read failures go through the line calls; the listing and open failures go through
    // Button1, which lists and opens the kit again.
    if (entryPoint == "FT_Write")
        EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x1234));
    else if (entryPoint == "FT_Read")
        EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    else
        form().Button1Click(form().Button1);

    // The line names the status's text and the step; the status outside the known ones reads as
    // "unexpected error".
    EXPECT_THAT(form().Memo3->Lines(), Contains(QString::fromUtf8(c.line)));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, D2xxFailureTest,
    testing::Values(
        LoggedFailure{"Write", "FT_Write", ft::IoError, "Error: I/O error using SPI_WriteBytes"},
        LoggedFailure{"Read", "FT_Read", ft::OtherError, "Error: other error using SPI_ReadBytes"},
        LoggedFailure{"List", "FT_CreateDeviceInfoList", ft::DeviceNotFound,
                      "Error: device not found using FT_CreateDeviceInfoList"},
        LoggedFailure{"OpenBeyondTheKnownCodes", "FT_OpenEx", 19, "Error: unexpected error using FT_OpenEx"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(D2xxEndToEndTest, AKitHeldElsewhereIsLoggedAndTheKitMarkSaysWhatToDo)
{
    attachLineEncoder();
    startTool();
    form().Memo3->Clear();
    failNextInLibrary("FT_OpenEx", ft::DeviceNotOpened);

    form().Button1Click(form().Button1);

    // One log line for the failed step; the advice is on the kit mark.
    const QStringList lines = form().Memo3->Lines();
    // On failure the whole log is printed to show what was written instead.
    ASSERT_GE(lines.indexOf("Error: device not opened using FT_OpenEx"), 0) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("Hint").isEmpty());
    const QString advice = form().Image7->toolTip();
    EXPECT_TRUE(advice.startsWith("Hint: FTDI's library cannot open a kit that the kernel driver ftdi_sio"));
    EXPECT_TRUE(advice.contains("--driver libftdi"));

    // An injected failure is used up by the call it answers, so this second click succeeds.
    form().Button1Click(form().Button1);
    EXPECT_TRUE(KitConnected);
    EXPECT_TRUE(form().Image7->toolTip().isEmpty()) << "a connection that succeeds drops the advice";
    EXPECT_EQ(d2xx->OpenFailureHint(), nullptr) << "an open that succeeds needs no advice";
}

TEST_F(D2xxEndToEndTest, OtherOpenFailuresGetNoAdvice)
{
    // A not-found status on open leaves no hint, unlike the one for a kit held by another driver.
    failNextInLibrary("FT_OpenEx", ft::DeviceNotFound);
    FtHandle handle = 0;

    EXPECT_EQ(d2xx->OpenEx("BENCH0001B", ft::OpenBySerialNumber, &handle), ft::DeviceNotFound);

    EXPECT_EQ(d2xx->OpenFailureHint(), nullptr);
}

TEST_F(D2xxEndToEndTest, AFaultOfTheKitItselfComesThroughTheLibrary)
{
    attachLineEncoder();
    startTool();
    form().Memo3->Clear();
    failNext(bench::DriverOp::Write, ft::FailedToWriteDevice);

    EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x1234));

    EXPECT_THAT(form().Memo3->Lines(), ElementsAre("Error: failed to write device using SPI_WriteBytes"));
    // The failed write never reached the encoder.
    EXPECT_TRUE(decodedWrites().empty());
}

} // namespace

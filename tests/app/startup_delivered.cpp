// Start-up of the delivered configuration: the window's start state, the kit
// and encoder connections the start-up runs, and closing the window.
#include "window/MessageLog.h"
#include "tests/app/startup_test_support.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class StartupTest : public ToolFixture {};

TEST_F(StartupTest, WithNoKitTheWindowOpensOnTheCrossWithNoPage)
{
    removeAllKits();
    TForm1 &form = startTool();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Encoder set up"));
    EXPECT_EQ(form.ComboBox1->Items(), QStringList{QStringLiteral("RK40, RK41")});
    EXPECT_EQ(form.ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(form.ComboBox2->Items(), QStringList{QStringLiteral("KIT RM/RN40")});
    EXPECT_EQ(form.ComboBox2->ItemIndex(), 0);
    EXPECT_TRUE(IsShown(form.Image7));
    EXPECT_EQ(form.Image7->BitmapSource(), form.Image3);
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_TRUE(NoPageShown(form));
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());
    EXPECT_FALSE(IsShown(form.Image8));
    // An empty device list is no failure: nothing is logged.
    EXPECT_TRUE(memo3Lines().isEmpty());
}

TEST_F(StartupTest, WithoutServiceModeTheServiceEntryAndLabelsStayHidden)
{
    TForm1 &form = startTool();
    for (QWidget *control : {static_cast<QWidget *>(form.Button11), static_cast<QWidget *>(form.Rectangle16),
                             static_cast<QWidget *>(form.Label28), static_cast<QWidget *>(form.Label29)})
        EXPECT_FALSE(IsShown(control)) << control->objectName().toStdString();
    EXPECT_EQ(form.Rectangle1->FillSource(), form.Rectangle11);
}

TEST_F(StartupTest, TheEncoderIsConnectedDuringStartUpAndThePageHiddenAgain)
{
    attachLineEncoder();
    TForm1 &form = startTool();

    // The family list's change event ran the encoder's connection check.
    EXPECT_THAT(decoded(), Contains("R 0x809A -> 0x0000"));
    // The kit connection of the last start-up step hid the page again.
    EXPECT_TRUE(NoPageShown(form));
    EXPECT_FALSE(IsShown(form.Image8));
    EXPECT_EQ(form.Image7->BitmapSource(), form.Image2);
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Encoder set up"));
}

TEST_F(StartupTest, TheFamilyListIsFilledThroughItsChangeEventsBeforeTheKitStep)
{
    // Emptying the list (no selection) opens the kit and closes it again;
    // selecting the entry connects it; the kit step then closes and reopens it.
    TForm1 &form = startTool();
    (void)form;
    const std::vector<std::string> calls = driverCalls();
    EXPECT_EQ(CountCalls(calls, "OpenEx("), 3);
    EXPECT_EQ(CountCalls(calls, "SetBitMode(0, 2)"), 2);
    // Each attempt first closes the slot whatever its flag: the driver refuses
    // the close of a handle that is not open, which is no failure to log.
    EXPECT_THAT(memo3Lines(), Not(Contains(QStringLiteral("Error: invalid HANDLE using FT_Close"))));
    EXPECT_GE(CountCalls(calls, "Close() -> 1"), 1) << "the refused close still went to the driver";
}

TEST_F(StartupTest, ClosingTheWindowClosesBothKitsOpenedDuringDiscovery)
{
    addKit(bench::kDefaultKitDescription, "SECONDKIT");
    startTool();
    clearDriverCalls();

    DestroyForm1();

    std::vector<std::string> closes;
    for (const std::string &call : driverCalls())
        if (call.rfind("Close(", 0) == 0)
            closes.push_back(call);
    EXPECT_EQ(closes.size(), 2u);
}

TEST_F(StartupTest, StatusTextsOfTheMessageLog)
{
    startTool();
    Form1->Memo3->Clear();
    struct Case {
        std::uint32_t status;
        const char *label;
        const char *line;
    };
    const Case cases[] = {
        {0, "SPI_ReadBytes", "No error using SPI_ReadBytes"},
        {2, "FT_OpenEx", "Error: device not found using FT_OpenEx"},
        {18, "FT_Close", "Error: other error using FT_Close"},
        {19, "FT_WriteGPIO", "Error: unexpected error using FT_WriteGPIO"},
        {0xFFFFFFFFu, "SPI_WriteBytes", "Error: unexpected error using SPI_WriteBytes"},
    };
    QStringList expected;
    for (const Case &c : cases) {
        ReportDriverStatus(c.status, c.label);
        expected << QString::fromLatin1(c.line);
        EXPECT_EQ(LastStatusText, std::string(QString::fromLatin1(c.line).section(QStringLiteral(" using "), 0, 0).toStdString()));
    }
    EXPECT_EQ(memo3Lines(), expected);
}

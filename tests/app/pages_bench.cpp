// The diagnostics page switch on the virtual bench, delivered configuration.
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::IsEmpty;

namespace {
class PagesOnBenchTest : public ToolFixture {};

TEST_F(PagesOnBenchTest, WithNoKitTheSwitchTalksToNothing)
{
    // With every kit removed the tool starts with nothing to talk to; the log is cleared after
    // start-up, so only calls made by the page switch count.
    removeAllKits();
    TForm1 &window = startTool();
    clearDriverCalls();

    // Button6 shows the diagnostics page and Button7 the main page, each hiding the other.
    window.Button6->click();
    EXPECT_TRUE(IsShown(window.Panel2));
    EXPECT_FALSE(IsShown(window.Panel1));
    window.Button7->click();
    EXPECT_TRUE(IsShown(window.Panel1));
    EXPECT_FALSE(IsShown(window.Panel2));

    EXPECT_THAT(driverCalls(), IsEmpty());
}

TEST_F(PagesOnBenchTest, EachWayRereadsTheConfigurationIntoTheMainPage)
{
    attachLineEncoder();
    TForm1 &window = startAndConnect();
    ASSERT_TRUE(IsShown(window.Panel1));
    ASSERT_EQ(window.Edit2->text(), QStringLiteral("1024"));

    // The register holds four times the shown value: 4 * 2500 = 10000 = 0x2710, which the switch
    // must read back and show as 2500.
    lineEncoder->pokeWord(0x8046, 4 * 2500);  // changed behind the tool's back
    // Clearing the log here proves the read came from this click and not from connecting.
    clearDecoded();
    window.Button6->click();
    EXPECT_THAT(decoded(), Contains("R 0x8046 -> 0x2710"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("2500"));
    EXPECT_TRUE(IsShown(window.Panel2));
    EXPECT_FALSE(IsShown(window.Panel1));

    // 4 * 3000 = 12000 = 0x2EE0, so the way back reads the register again instead of reusing the
    // first value.
    lineEncoder->pokeWord(0x8046, 4 * 3000);
    clearDecoded();
    window.Button7->click();
    EXPECT_THAT(decoded(), Contains("R 0x8046 -> 0x2EE0"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("3000"));
    EXPECT_TRUE(IsShown(window.Panel1));
    EXPECT_FALSE(IsShown(window.Panel2));
    // Both switches only read; nothing is written to the encoder.
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

TEST_F(PagesOnBenchTest, TheDiagnosticsPageShowsAFreshStatusList)
{
    attachLineEncoder();
    TForm1 &window = startAndConnect();
    window.Memo1->Clear();
    // A stale line is planted so the test can show the switch clears the list before filling it.
    window.Memo1->Append(QStringLiteral("stale line"));

    window.Button6->click();
    // This read shows the new status comes from the encoder during the switch.
    EXPECT_THAT(decoded(), Contains("R 0x809A -> 0x0000"));
    EXPECT_FALSE(window.Memo1->Lines().contains(QStringLiteral("stale line")));
    EXPECT_FALSE(window.Memo1->Lines().isEmpty());
}

// Button11 and its background stay hidden through start-up, a page switch each way and a language
// change.
TEST_F(PagesOnBenchTest, TheConfigurationEntryStaysHiddenForTheWholeRun)
{
    attachLineEncoder();
    TForm1 &window = startTool();
    EXPECT_FALSE(IsShown(window.Button11));
    EXPECT_FALSE(IsShown(window.Rectangle16));
    window.Button2->click();
    EXPECT_FALSE(IsShown(window.Button11));
    window.Button6->click();
    EXPECT_FALSE(IsShown(window.Button11));
    window.Button7->click();
    window.Image15->OnClick();
    EXPECT_FALSE(IsShown(window.Button11));
    EXPECT_FALSE(IsShown(window.Rectangle16));
}
} // namespace

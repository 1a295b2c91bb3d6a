// The configuration page of the service build on the virtual bench.
#include "tests/support/ToolFixture.h"
#include "tuning/Tuning.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::IsEmpty;

namespace {
class ConfigurationPageOnBenchTest : public ToolFixture {};

TEST_F(ConfigurationPageOnBenchTest, OpeningTalksToNobodyAndClosingRereadsTheMainPage)
{
    attachLineEncoder();
    TForm1 &window = startAndConnect();
    ASSERT_TRUE(IsShown(window.Button11));
    clearDriverCalls();
    clearDecoded();

    // Opening is local: no driver call, only the window widening to 1200 so Panel3 shows beside
    // Panel1.
    window.Button11->click();
    EXPECT_THAT(driverCalls(), IsEmpty());
    EXPECT_EQ(window.size(), QSize(1200, 600));
    EXPECT_TRUE(IsShown(window.Panel1));
    EXPECT_TRUE(IsShown(window.Panel3));

    // 4 * 4096 = 16384 = 0x4000; closing with Button15 reads this back, shows 4096 and narrows the
    // window to 600.
    lineEncoder->pokeWord(0x8046, 4 * 4096);
    window.Button15->click();
    EXPECT_THAT(decoded(), Contains("R 0x8046 -> 0x4000"));
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("4096"));
    EXPECT_EQ(window.size(), QSize(600, 600));
    EXPECT_TRUE(IsShown(window.Panel1));
    EXPECT_FALSE(IsShown(window.Panel3));
}

TEST_F(ConfigurationPageOnBenchTest, BackWithNoKitShowsTheMainPageWithoutTraffic)
{
    // With no kit, start-up leaves the main page hidden, yet opening and closing the configuration
    // page ends on it without any driver call.
    removeAllKits();
    TForm1 &window = startTool();
    ASSERT_FALSE(IsShown(window.Panel1));
    clearDriverCalls();

    window.Button11->click();
    window.Button15->click();
    EXPECT_TRUE(IsShown(window.Panel1));
    EXPECT_FALSE(IsShown(window.Panel3));
    EXPECT_EQ(window.size(), QSize(600, 600));
    EXPECT_THAT(driverCalls(), IsEmpty());
}
} // namespace

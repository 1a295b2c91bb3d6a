// Start-up of the programming-tool variant.
#include "tests/app/startup_test_support.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>

using ::testing::Contains;

class ToolStartupTest : public ToolFixture {};

// This variant offers two families with index 1 selected and one kit entry. One recorded write
// must be exactly these six bytes: the set-up state followed directly by the divisor command.
TEST_F(ToolStartupTest, OffersBothFamiliesWithTheSecondSelectedAndSetsTheKitUpAtGradeOne)
{
    TForm1 &form = startTool();

    EXPECT_EQ(form.ComboBox1->Items(),
              (QStringList{QStringLiteral("GVE40-...-PROG-..."), QStringLiteral("HTP40-...-PROG-...")}));
    EXPECT_EQ(form.ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(form.ComboBox2->Items(), QStringList{QStringLiteral("GVE40/HTP40 PROG TOOL")});
    EXPECT_EQ(form.Rectangle1->FillSource(), form.Rectangle12);
    // Divisor 299: 0x86 0x2B 0x01 after the set-up state.
    EXPECT_THAT(writes(), Contains(Bytes{0x80, 0x0B, 0x0B, 0x86, 0x2B, 0x01}));
    // The service entry stays hidden here, and the kit connection at the end of start-up leaves no
    // page shown.
    EXPECT_FALSE(IsShown(form.Button11));
    EXPECT_TRUE(NoPageShown(form));
}

// The diagnostics page switch with the register family (programming tool).
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::IsEmpty;

namespace {
class RegisterPagesOnBenchTest : public ToolFixture {};

TEST_F(RegisterPagesOnBenchTest, EachWayRereadsTheRegistersIntoTheMainPage)
{
    attachRegisterEncoder();
    TForm1 &window = startAndConnect();
    ASSERT_TRUE(IsShown(window.Panel1));

    // 2000 pulses: 4 x 2000 - 1 = 7999 = 0x1F3F in the 7 + 7 + 4 bits of 15..17
    // (parity bits left clear: the read-back masks them off).
    registerEncoder->poke(15, 0x3F);
    registerEncoder->poke(16, 0x3E);
    registerEncoder->poke(17, 0x00);
    clearDecoded();
    window.Button6->click();
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("2000"));
    EXPECT_THAT(decoded(), Contains("Sr A1+ r3F-"));
    EXPECT_TRUE(IsShown(window.Panel2));

    registerEncoder->poke(15, 0x7F);
    registerEncoder->poke(16, 0x1F);
    clearDecoded();
    window.Button7->click();
    EXPECT_EQ(window.Edit2->text(), QStringLiteral("1024"));
    EXPECT_TRUE(IsShown(window.Panel1));
    EXPECT_FALSE(IsShown(window.Panel2));
    EXPECT_THAT(decodedWrites(), IsEmpty());
}
} // namespace

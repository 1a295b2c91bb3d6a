// The programming-tool variant: the encoder entry chooses the bus clock grade.
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::Not;

// Every test here starts the tool and then checks the clock grade in three places: the
// ClockDivisor global, the bench engine's divisor and the byte streams written to the kit.
class KitClockGradeTest : public ToolFixture {};

// The set-up streams for the two grades. Each test expects exactly one of them among the writes,
// so a set-up that sent both streams would fail both tests.
const std::vector<std::uint8_t> Grade1Clock{0x80, 0x0B, 0x0B, 0x86, 0x2B, 0x01};
const std::vector<std::uint8_t> Grade2Clock{0x80, 0x0B, 0x0B, 0x86, 0xA8, 0x03};

TEST_F(KitClockGradeTest, SecondEntrySelectedAtStartSetsUpGradeOne)
{
    startTool();

    ASSERT_EQ(form().ComboBox1->ItemIndex(), 1);
    EXPECT_TRUE(KitConnected);
    EXPECT_EQ(ClockDivisor, 299u);
    EXPECT_EQ(kit().engine().divisor(), 299);
    EXPECT_THAT(writes(), Contains(Grade1Clock));
    EXPECT_THAT(writes(), Not(Contains(Grade2Clock)));
}

TEST_F(KitClockGradeTest, FirstEntrySetsUpGradeTwo)
{
    startTool();
    // Clearing the log also empties writes(). Without this, the grade-one stream that start-up
    // leaves behind would break the Not(Contains) check below.
    clearDriverCalls();

    form().ComboBox1->SetItemIndex(0);  // raises the change handler

    EXPECT_TRUE(KitConnected);
    EXPECT_EQ(ClockDivisor, 936u);
    EXPECT_EQ(kit().engine().divisor(), 936);
    EXPECT_THAT(writes(), Contains(Grade2Clock));
    EXPECT_THAT(writes(), Not(Contains(Grade1Clock)));
}

} // namespace

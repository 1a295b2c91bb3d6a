// The position display's arithmetic, without the window.
#include "params/Params.h"

#include <gtest/gtest.h>

namespace {

struct LinePositionCase {
    std::uint32_t resolution;
    std::uint32_t word;
    QString rawText;
    QString correctedText;
    std::uint32_t standardPulses;
    std::uint32_t invertedPulses;
};

void PrintTo(const LinePositionCase &c, std::ostream *out)
{
    *out << "word " << c.word << " at " << c.resolution;
}

class LinePositionTest : public ::testing::TestWithParam<LinePositionCase> {};

TEST_P(LinePositionTest, CorrectsTheSignAndShowsPulses)
{
    const LinePositionCase &c = GetParam();
    EXPECT_EQ(PositionWordText(c.word), c.rawText);
    const std::uint32_t corrected = CorrectLinePositionSign(c.word, c.resolution);
    EXPECT_EQ(PositionWordText(corrected), c.correctedText);
    EXPECT_EQ(LinePositionPulses(corrected, c.resolution, true), c.standardPulses);
    EXPECT_EQ(LinePositionPulses(corrected, c.resolution, false), c.invertedPulses);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LinePositionTest,
    ::testing::Values(
        // 2^32 is a multiple of 4096: nothing to correct.
        LinePositionCase{4096, 0xFFFFFFFF, "0xFFFF   FFFF", "0xFFFF   FFFF", 1023, 0},
        // 2^32 mod 1000 = 296 is taken off a negative count.
        LinePositionCase{1000, 0xFFFFFFFF, "0xFFFF   FFFF", "0xFFFF   FED7", 249, 0},
        LinePositionCase{65536, 0x00012345, "0x0001   2345", "0x0001   2345", 2257, 14126},
        // Never read: no correction and no reduction.
        LinePositionCase{0, 0x00012345, "0x0001   2345", "0x0001   2345", 18641, 1073723182},
        LinePositionCase{4096, 0, "0x0000   0000", "0x0000   0000", 0, 1023}));

struct RegisterPositionCase {
    std::uint8_t register19;
    std::uint8_t register20;
    std::uint8_t register21;  // bits 0 to 5 are no position
    std::uint32_t gray;
    std::uint32_t binary;
    std::uint32_t scaled;  // the display shows a quarter of it, below RegisterPositionShownBelow
    bool shown;
};

void PrintTo(const RegisterPositionCase &c, std::ostream *out) { *out << "position " << c.binary; }

class RegisterPositionTest : public ::testing::TestWithParam<RegisterPositionCase> {};

// 1000 pulses: shift 6, offset 3072. The position reaches the tool Gray-coded
// in registers 19 to 21; below the offset it wraps to a count never shown.
TEST_P(RegisterPositionTest, ScalesTheGrayPositionOf1000Pulses)
{
    const RegisterPositionCase &c = GetParam();
    ASSERT_EQ(RegisterGrayPosition(c.register19, c.register20, c.register21), c.gray);
    ASSERT_EQ(GrayToBinary(c.gray), c.binary);
    const std::uint32_t scaled = ScaleRegisterPosition(c.binary, 3072, 6);
    EXPECT_EQ(scaled, c.scaled);
    EXPECT_EQ(scaled < RegisterPositionShownBelow, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Positions, RegisterPositionTest,
                         ::testing::Values(RegisterPositionCase{0x02, 0x80, 0x15, 0xA00, 3072, 0, true},
                                           // Register 21's top two bits are the position's lowest.
                                           RegisterPositionCase{0x02, 0x80, 0x95, 0xA02, 3075, 0, true},
                                           RegisterPositionCase{0x82, 0x80, 0x15, 0x20A00, 259071, 3999, true},
                                           // Not limited to the pulses per revolution.
                                           RegisterPositionCase{0x80, 0x00, 0x15, 0x20000, 262143, 4047, true},
                                           RegisterPositionCase{0x03, 0x80, 0x15, 0xE00, 3071, 67108863, false},
                                           RegisterPositionCase{0x00, 0x00, 0x15, 0, 0, 67108816, false}));

TEST(GrayToBinaryTest, EachBitIsTheXorOfItselfAndAllHigherBits)
{
    EXPECT_EQ(GrayToBinary(0b110), 0b100u);
    EXPECT_EQ(GrayToBinary(0x20000), 0x3FFFFu);
    EXPECT_EQ(GrayToBinary(0x80000000u), 0xFFFFFFFFu);
    for (std::uint32_t value : {0u, 1u, 2u, 1000u, 262143u, 0x12345678u})
        EXPECT_EQ(GrayToBinary(value ^ (value >> 1)), value);
}

} // namespace

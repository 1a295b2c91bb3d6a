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
        LinePositionCase{0, 0x00012345, "0x0001   2345", "0x0001   2345", 0x12345 >> 2, (0u - 0x12345 - 1) >> 2},
        LinePositionCase{4096, 0, "0x0000   0000", "0x0000   0000", 0, 1023}));

struct RegisterPositionCase {
    std::uint32_t binary;
    bool shown;
    std::uint32_t pulses;
};

void PrintTo(const RegisterPositionCase &c, std::ostream *out) { *out << "position " << c.binary; }

class RegisterPositionTest : public ::testing::TestWithParam<RegisterPositionCase> {};

// 1000 pulses: shift 6, offset 3072. The position reaches the tool Gray-coded
// in registers 19 to 21.
TEST_P(RegisterPositionTest, ScalesTheGrayPositionOf1000Pulses)
{
    const RegisterPositionCase &c = GetParam();
    const std::uint32_t gray = c.binary ^ (c.binary >> 1);
    const auto r19 = static_cast<std::uint8_t>(gray >> 10);
    const auto r20 = static_cast<std::uint8_t>(gray >> 2);
    const auto r21 = static_cast<std::uint8_t>((gray & 3) << 6 | 0x15);  // low bits are not position
    ASSERT_EQ(RegisterGrayPosition(r19, r20, r21), gray);
    const std::uint32_t scaled = ScaleRegisterPosition(GrayToBinary(gray), 3072, 6);
    EXPECT_EQ(scaled < RegisterPositionShownBelow, c.shown);
    if (c.shown) {
        EXPECT_EQ(scaled >> 2, c.pulses);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, RegisterPositionTest,
                         ::testing::Values(RegisterPositionCase{3072, true, 0}, RegisterPositionCase{259071, true, 999},
                                           // Not limited to the pulses per revolution.
                                           RegisterPositionCase{262143, true, 1011},
                                           RegisterPositionCase{3071, false, 0}, RegisterPositionCase{0, false, 0}));

TEST(GrayToBinaryTest, EachBitIsTheXorOfItselfAndAllHigherBits)
{
    EXPECT_EQ(GrayToBinary(0b110), 0b100u);
    EXPECT_EQ(GrayToBinary(0x20000), 0x3FFFFu);
    EXPECT_EQ(GrayToBinary(0x80000000u), 0xFFFFFFFFu);
    for (std::uint32_t value : {0u, 1u, 2u, 1000u, 262143u, 0x12345678u})
        EXPECT_EQ(GrayToBinary(value ^ (value >> 1)), value);
}

} // namespace

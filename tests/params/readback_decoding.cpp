// What the read-backs make of the encoder's bytes, without the window.
#include "params/Params.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions that turn the encoder's bytes into tool settings, called directly and with
// no window: the speed list entry for a divider code, the direction entry for a direction code,
// and the pulses spread over registers 15 to 17. ComputeRegisterPositionScale writes the globals
// RegisterPositionShift and RegisterPositionOffset rather than returning them, so each test calls
// it first and then reads those globals back.
struct SpeedEntryCase {
    int entryCount;
    std::int32_t dividerCode;
    std::int32_t limit;
    int entry;
};

void PrintTo(const SpeedEntryCase &c, std::ostream *out)
{
    *out << c.entryCount << " entries, code " << c.dividerCode << ", limit " << c.limit;
}

class LineSpeedEntryTest : public ::testing::TestWithParam<SpeedEntryCase> {};

TEST_P(LineSpeedEntryTest, PicksTheEntryNearestToTheDividersFrequency)
{
    const SpeedEntryCase &c = GetParam();
    EXPECT_EQ(LineSpeedEntryFor(c.entryCount, c.dividerCode, c.limit), c.entry);
}

// A list of 0 entries and a limit of 0 both give -1, which means no entry at all.
INSTANTIATE_TEST_SUITE_P(
    Dividers, LineSpeedEntryTest,
    ::testing::Values(SpeedEntryCase{2, 55, 225280, 0},   // 111607 Hz, 1024 pulses
                      SpeedEntryCase{2, 26, 225280, 1},   // 231481 Hz
                      SpeedEntryCase{3, 55, 550000, 0},
                      SpeedEntryCase{3, 18, 550000, 1},   // 328947 Hz, 4096 pulses
                      SpeedEntryCase{3, 10, 550000, 2},   // 568181 Hz
                      SpeedEntryCase{1, 200, 88000, 0},
                      SpeedEntryCase{3, 27, 550000, 1},   // 223214 Hz
                      // 250000 Hz lies as far from 110000 as from 390000: the later entry.
                      SpeedEntryCase{2, 24, 390000, 1},
                      SpeedEntryCase{0, 26, 0, -1}, SpeedEntryCase{4, 26, 0, -1}));

struct DirectionDecodingCase {
    std::uint16_t indexLength;
    std::uint16_t code;
    int index;
};

void PrintTo(const DirectionDecodingCase &c, std::ostream *out)
{
    *out << "index length " << c.indexLength << ", code " << c.code;
}

class LineDirectionTest : public ::testing::TestWithParam<DirectionDecodingCase> {};

TEST_P(LineDirectionTest, DecodesTheDirectionByteUnderItsIndexLength)
{
    const DirectionDecodingCase &c = GetParam();
    EXPECT_EQ(LineDirectionIndex(c.indexLength, c.code), c.index);
}

// Index length 0 pairs codes 0x26 and 0x27, and length 1 pairs 0x23 and 0x27. Any code that is not
// in its length's pair gives -1, as does any length above 1.
INSTANTIATE_TEST_SUITE_P(Pairs, LineDirectionTest,
                         ::testing::Values(DirectionDecodingCase{0, 0x26, 0}, DirectionDecodingCase{0, 0x27, 1},
                                           DirectionDecodingCase{1, 0x23, 0}, DirectionDecodingCase{1, 0x27, 1},
                                           DirectionDecodingCase{0, 0x23, -1}, DirectionDecodingCase{1, 0x26, -1},
                                           DirectionDecodingCase{2, 0x27, -1}, DirectionDecodingCase{0, 0x00, -1}));

struct RegisterResolutionCase {
    std::uint8_t r15, r16, r17;
    std::int32_t pulses;
    std::int32_t shift;
    std::uint32_t offset;
};

void PrintTo(const RegisterResolutionCase &c, std::ostream *out)
{
    *out << c.pulses << " pulses from " << HexText(c.r15, 2) << " " << HexText(c.r16, 2) << " " << HexText(c.r17, 2);
}

class RegisterResolutionTest : public ::testing::TestWithParam<RegisterResolutionCase> {};

// The cases show the shift as the largest one that keeps 4 × pulses × 2^shift within 2^18, with
// the offset as half of what is left. For 1000 pulses that is 4000 << 6 = 256000, and (262144 −
// 256000) / 2 = 3072.
TEST_P(RegisterResolutionTest, DecodesPulsesAndCentresTheirCountRange)
{
    const RegisterResolutionCase &c = GetParam();
    const std::int32_t pulses = RegisterResolutionOf(c.r15, c.r16, c.r17);
    EXPECT_EQ(pulses, c.pulses);
    // The scale is computed from counts, which are four per pulse, not from pulses.
    ComputeRegisterPositionScale(4 * static_cast<std::uint32_t>(pulses));
    EXPECT_EQ(RegisterPositionShift, c.shift);
    EXPECT_EQ(RegisterPositionOffset, c.offset);
}

// 4 x pulses - 1 is spread as 7 + 7 + 4 bits; bit 7 (parity) and the high
// nibble of register 17 are not part of it.
INSTANTIATE_TEST_SUITE_P(
    Registers, RegisterResolutionTest,
    ::testing::Values(RegisterResolutionCase{0x7F, 0x7F, 0x0F, 65536, 0, 0},
                      RegisterResolutionCase{0xFF, 0xFF, 0xFF, 65536, 0, 0},
                      RegisterResolutionCase{0x1F, 0x1F, 0x00, 1000, 6, 3072},   // 3999
                      RegisterResolutionCase{0x7F, 0x1F, 0x00, 1024, 6, 0},      // 4095
                      RegisterResolutionCase{0x03, 0x00, 0x00, 1, 16, 0},
                      RegisterResolutionCase{0x3F, 0x3E, 0x80, 2000, 5, 3072}));

// Resolution registers 0x02, 0x00, 0x00 spread to 2, which is 3 counts, and decode to 0. The
// globals are preset to the 1000-pulse scale first so that the test can tell whether a zero call
// overwrites them.
TEST(RegisterResolutionTest, AResolutionOfZeroLeavesTheScaleAlone)
{
    EXPECT_EQ(RegisterResolutionOf(0x02, 0x00, 0x00), 0);
    RegisterPositionShift = 6;
    RegisterPositionOffset = 3072;
    ComputeRegisterPositionScale(0);
    EXPECT_EQ(RegisterPositionShift, 6);
    EXPECT_EQ(RegisterPositionOffset, 3072u);
}

} // namespace

// The encodings behind the parameter rows, without the window.
#include "params/OutputParameters.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace {

// --- resolution -------------------------------------------------------------

struct PulsesCase {
    // The value as typed into the row; the cases include zero, negatives, INT32_MIN and values far
    // beyond the range.
    std::int32_t typed;
    // Pulse count expected after limiting; it is 1 at least in every case below.
    std::int32_t pulses;
    // Expected limited flag; for the line, 16384 keeps its count yet is flagged, because four
    // times it fits the word only as 0.
    bool limited;
    // Expected word: the low 16 bits of four times the applied pulses.
    std::uint16_t word;  // at 0x8046
};

// gtest uses this overload to print a case in failure messages; the typed value alone tells the
// cases apart.
void PrintTo(const PulsesCase &c, std::ostream *out) { *out << "typed " << c.typed; }

class LineResolutionLimits : public ::testing::TestWithParam<PulsesCase> {};

TEST_P(LineResolutionLimits, KeepsTheCountWithinOneWord)
{
    const PulsesCase &c = GetParam();
    const AppliedPulses applied = LimitLinePulses(c.typed);
    EXPECT_EQ(applied.pulses, c.pulses);
    EXPECT_EQ(applied.limited, c.limited);
    // The word is built from four times the applied count in unsigned 32 bits: 1024 gives 4096,
    // 16383 gives 65532, and 16384 gives 65536, which comes out as 0.
    EXPECT_EQ(LineResolutionWord(static_cast<std::uint32_t>(applied.pulses) * 4), c.word);
}

// Zero, negatives and INT32_MIN all come out as one pulse with the flag set, and one pulse gives
// the word 4.
INSTANTIATE_TEST_SUITE_P(
    Typed, LineResolutionLimits,
    ::testing::Values(PulsesCase{0, 1, true, 4}, PulsesCase{-5, 1, true, 4}, PulsesCase{1, 1, false, 4},
                      PulsesCase{1024, 1024, false, 4096}, PulsesCase{16383, 16383, false, 65532},
                      PulsesCase{16384, 16384, true, 0}, PulsesCase{20000, 16384, true, 0},
                      // 4 x p would wrap in 32 bits; it must still count as too large.
                      PulsesCase{1073741824, 16384, true, 0}, PulsesCase{INT32_MIN, 1, true, 4}));

class RegisterResolutionLimits : public ::testing::TestWithParam<PulsesCase> {};

TEST_P(RegisterResolutionLimits, KeepsTheCountWithin18Bits)
{
    const PulsesCase &c = GetParam();
    // The register family takes counts from 1 to 65536; the word field is unused here and left at
    // 0.
    const AppliedPulses applied = LimitRegisterPulses(c.typed);
    EXPECT_EQ(applied.pulses, c.pulses);
    EXPECT_EQ(applied.limited, c.limited);
}

// Unlike the line, 65536 itself is not flagged; only 65537 and more are cut back to it.
INSTANTIATE_TEST_SUITE_P(Typed, RegisterResolutionLimits,
                         ::testing::Values(PulsesCase{0, 1, true, 0}, PulsesCase{-5, 1, true, 0},
                                           PulsesCase{1000, 1000, false, 0}, PulsesCase{65536, 65536, false, 0},
                                           PulsesCase{65537, 65536, true, 0}, PulsesCase{70000, 65536, true, 0}));

TEST(LineResolutionWordTest, ZeroStandsFor65536)
{
    // The word has 16 bits, so the full 65536 counts can only be written and read back as 0; every
    // other word stands for itself.
    EXPECT_EQ(LineResolutionFromWord(0), 65536u);
    EXPECT_EQ(LineResolutionFromWord(4096), 4096u);
    EXPECT_EQ(LineResolutionWord(65536), 0);
}

struct RegisterFieldsCase {
    // The 18-bit count given to the composer; the "1000 pulses" case passes 3999, one less than
    // four times the pulses.
    std::uint32_t n;
    // Register 17 as read before the change; the 0xB5 case shows its whole high nibble carried
    // into the result as 0xB0.
    std::uint8_t reg17Before;
    // Expected bytes for registers 15, 16 and 17.
    RegisterResolutionFields fields;
    // Expected speed bits of the fastest entry at this count.
    std::uint8_t speedBits;
};

void PrintTo(const RegisterFieldsCase &c, std::ostream *out)
{
    *out << "count " << c.n << ", register 17 at " << HexText(c.reg17Before, 2);
}

class RegisterResolutionEncoding : public ::testing::TestWithParam<RegisterFieldsCase> {};

TEST_P(RegisterResolutionEncoding, Splits18BitsOverThreeRegisters)
{
    const RegisterFieldsCase &c = GetParam();
    // Register 15 takes bits 0 to 6 and register 16 bits 7 to 13: 3999 is 31 x 128 + 31, so both
    // are 0x1F; 262143 fills both with 0x7F, and its top bits 0xF join the kept 0x20 as 0x2F.
    const RegisterResolutionFields fields = ComposeRegisterResolution(c.n, c.reg17Before);
    EXPECT_EQ(fields.reg15, c.fields.reg15);
    EXPECT_EQ(fields.reg16, c.fields.reg16);
    EXPECT_EQ(fields.reg17, c.fields.reg17);
    // The cases give 0x40 up to 65535, 0x20 from 65536 to 131071, and 0x00 from 131072 on.
    EXPECT_EQ(FastestRegisterSpeedBits(c.n), c.speedBits);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RegisterResolutionEncoding,
    ::testing::Values(
        // 1000 pulses: bits 4 to 6 of register 17 stay, its low nibble takes bits 14 to 17.
        RegisterFieldsCase{3999, 0xB5, {0x1F, 0x1F, 0xB0}, 0x40},
        RegisterFieldsCase{262143, 0x20, {0x7F, 0x7F, 0x2F}, 0x00},
        RegisterFieldsCase{65535, 0x00, {0x7F, 0x7F, 0x03}, 0x40},
        RegisterFieldsCase{65536, 0x00, {0x00, 0x00, 0x04}, 0x20},
        RegisterFieldsCase{131071, 0x00, {0x7F, 0x7F, 0x07}, 0x20},
        RegisterFieldsCase{131072, 0x00, {0x00, 0x00, 0x08}, 0x00},
        RegisterFieldsCase{3, 0x7F, {0x03, 0x00, 0x70}, 0x40}));

TEST(LimitMarginTest, TruncatesTenPercentMore)
{
    // Ten percent is added and the fraction dropped: 20001 gives 22001.1, kept as 22001; 204800
    // gives 225280.
    EXPECT_EQ(WithLimitMargin(204800), 225280);
    EXPECT_EQ(WithLimitMargin(80000), 88000);
    EXPECT_EQ(WithLimitMargin(500000), 550000);
    EXPECT_EQ(WithLimitMargin(20001), 22001);
    EXPECT_EQ(WithLimitMargin(0), 0);
}

// --- count direction, index length, index position, output circuit ---------

struct DirectionEncodingCase {
    // Index length as the encoder holds it; 1 and 0x80 give the same code.
    std::uint16_t indexLength;
    bool standard;
    // Expected direction byte.
    std::uint8_t code;
};

void PrintTo(const DirectionEncodingCase &c, std::ostream *out)
{
    *out << "index length " << c.indexLength << ", " << (c.standard ? "Standard" : "Inverted");
}

class LineDirectionEncoding : public ::testing::TestWithParam<DirectionEncodingCase> {};

TEST_P(LineDirectionEncoding, DependsOnTheIndexLength)
{
    const DirectionEncodingCase &c = GetParam();
    // With index length 0, Standard gives 0x26; any nonzero length gives 0x23 for Standard;
    // Inverted is 0x27 either way.
    EXPECT_EQ(LineDirectionCode(c.indexLength, c.standard), c.code);
}

INSTANTIATE_TEST_SUITE_P(Pairs, LineDirectionEncoding,
                         ::testing::Values(DirectionEncodingCase{0, true, 0x26}, DirectionEncodingCase{0, false, 0x27},
                                           DirectionEncodingCase{1, true, 0x23}, DirectionEncodingCase{1, false, 0x27},
                                           DirectionEncodingCase{0x80, true, 0x23}));

TEST(RegisterOutputEncoding, DirectionTakesBit5AndClearsBit4)
{
    // The cases fit keeping bits 0 to 3 and 6 of the old byte and setting bit 5 for true: 0xFF
    // with false gives 0x4F, so bit 7 goes as well.
    EXPECT_EQ(ComposeRegisterDirection(0x00, true), 0x20);
    EXPECT_EQ(ComposeRegisterDirection(0xFF, false), 0x4F);
    EXPECT_EQ(ComposeRegisterDirection(0xDF, true), 0x6F);
    EXPECT_EQ(ComposeRegisterDirection(0x30, false), 0x00);
}

TEST(RegisterOutputEncoding, IndexLengthTakesBit4)
{
    // The cases fit keeping bits 0 to 3, 5 and 6 and setting bit 4 for true: 0xEF keeps 0x6F and
    // gains 0x10.
    EXPECT_EQ(ComposeRegisterIndexLength(0x00, true), 0x10);
    EXPECT_EQ(ComposeRegisterIndexLength(0xFF, false), 0x6F);
    EXPECT_EQ(ComposeRegisterIndexLength(0xEF, true), 0x7F);
}

TEST(RegisterOutputEncoding, OutputCircuitIsAWholeByte)
{
    EXPECT_EQ(OutputCircuitByte(0), 0);
    EXPECT_EQ(OutputCircuitByte(1), 1);
    // A negative choice comes out as 0, not as its low byte 0xFF.
    EXPECT_EQ(OutputCircuitByte(-1), 0);
}

struct IndexMathsCase {
    // The raw 32-bit count read from the encoder.
    std::uint32_t position;
    // Resolution in force before the fresh read; the wrap correction is taken from it.
    std::uint32_t heldResolution;
    std::uint32_t resolution;
    // Expected count within one turn.
    std::uint32_t withinRevolution;
    // Expected offset word.
    std::uint16_t offset;
};

void PrintTo(const IndexMathsCase &c, std::ostream *out)
{
    *out << "position " << c.position << " at " << c.resolution << " counts, " << c.heldResolution << " held";
}

class IndexPositionMaths : public ::testing::TestWithParam<IndexMathsCase> {};

TEST_P(IndexPositionMaths, MapsTheCountOntoOneRevolution)
{
    const IndexMathsCase &c = GetParam();
    // 74565 is 18 x 4096 + 837, so 837 is left; where the held resolution is a power of two up to
    // 65536, 2^32 is a whole number of turns and adds no correction.
    const std::uint32_t within = PositionWithinRevolution(c.position, c.heldResolution, c.resolution);
    EXPECT_EQ(within, c.withinRevolution);
    // The offset scales the turn to 16384 and truncates: 837 x 16384 / 4096 = 3348, 999 x 16384 /
    // 1000 = 16367.6 kept as 16367, and 65535 at 65536 gives 16383.
    EXPECT_EQ(IndexOffsetFor(within, c.resolution), c.offset);
}

// In the fourth case 4095 - 296 = 3799 counts remain, and 3799 x 4 = 15196.
INSTANTIATE_TEST_SUITE_P(
    Positions, IndexPositionMaths,
    ::testing::Values(IndexMathsCase{74565, 4096, 4096, 837, 3348}, IndexMathsCase{0xFFFFFFFF, 4096, 4096, 4095, 16380},
                      // -1 at 1000 counts: 2^32 mod 1000 = 296 brings it onto 999.
                      IndexMathsCase{0xFFFFFFFF, 1000, 1000, 999, 16367},
                      // The correction uses the resolution held before the fresh read.
                      IndexMathsCase{0xFFFFFFFF, 1000, 4096, (0xFFFFFFFFu - 296u) % 4096u, 16380 - 296 * 4},
                      IndexMathsCase{0, 65536, 65536, 0, 0}, IndexMathsCase{65535, 65536, 65536, 65535, 16383},
                      IndexMathsCase{0x12345, 65536, 65536, 0x2345, 0x2345 / 4}));

// --- maximum speed ----------------------------------------------------------

struct SpeedCase {
    std::uint32_t lineResolution;  // 4 x pulses
    // Number of entries in the speed list.
    int entryCount;
    // Chosen entry.
    int index;
    // Expected frequency limit of that entry.
    std::int32_t limit;
    // Expected divider code.
    std::int32_t code;
};

void PrintTo(const SpeedCase &c, std::ostream *out)
{
    *out << "resolution " << c.lineResolution << ", entry " << c.index << " of " << c.entryCount;
}

class LineSpeedChoice : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(LineSpeedChoice, WritesTheDividerOfTheEntrysLimit)
{
    const SpeedCase &c = GetParam();
    // 123456 is the previous limit, returned only for a choice outside the table. The cases fit
    // the smaller of the entry's limit (110000, 330000, 550000 for entries 0 to 2) and
    // WithLimitMargin of 50 x resolution: 4096 caps entry 1 at 225280.
    const std::int32_t limit = SpeedChoiceLimit(c.entryCount, c.index, c.lineResolution, 123456);
    EXPECT_EQ(limit, c.limit);
    // The divider falls as the limit rises: 110000 gives 55, 550000 gives 10.
    EXPECT_EQ(SpeedCodeForLimit(limit), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, LineSpeedChoice,
    ::testing::Values(SpeedCase{1600, 1, 0, 88000, 70},        // 400 pulses
                      SpeedCase{4096, 2, 0, 110000, 55},       // 1024 pulses
                      SpeedCase{4096, 2, 1, 225280, 26},
                      SpeedCase{10000, 3, 0, 110000, 55},      // 2500 pulses
                      SpeedCase{10000, 3, 1, 330000, 17},
                      SpeedCase{10000, 3, 2, 550000, 10},
                      SpeedCase{12000, 3, 2, 550000, 10},      // 3000 pulses: 660000 capped
                      SpeedCase{16384, 3, 2, 550000, 10},      // 901120 capped
                      SpeedCase{65536, 3, 2, 550000, 10},
                      SpeedCase{32768, 1, 0, 110000, 55},      // a single entry is capped at 100 kHz
                      // 100 pulses: limit 22000 needs divider 283, held at the byte's 255.
                      SpeedCase{400, 1, 0, 22000, 255}));

TEST(LineSpeedChoiceOutsideTheTable, KeepsThePreviousLimit)
{
    // A negative index, an index past the count or an empty list returns the previous limit
    // unchanged, 0 included.
    EXPECT_EQ(SpeedChoiceLimit(0, -1, 4096, 225280), 225280);
    EXPECT_EQ(SpeedChoiceLimit(2, -1, 4096, 110000), 110000);
    EXPECT_EQ(SpeedChoiceLimit(1, 1, 4096, 0), 0);
    EXPECT_EQ(SpeedChoiceLimit(4, 0, 4096, 330000), 330000);
}

TEST(RegisterSpeedEncoding, PutsTheEntryIntoBits5And6)
{
    // Bits 5 to 7 of the old byte are cleared and the entry goes into bits 5 and 6: 0xFF with
    // entry 1 gives 0x3F, 0x80 with entry 2 gives 0x40; entry -1 leaves the byte as it was.
    EXPECT_EQ(ComposeRegisterSpeed(0xFF, 0), 0x1F);
    EXPECT_EQ(ComposeRegisterSpeed(0xFF, 1), 0x3F);
    EXPECT_EQ(ComposeRegisterSpeed(0x80, 2), 0x40);
    EXPECT_EQ(ComposeRegisterSpeed(0x15, -1), 0x15);
}

} // namespace

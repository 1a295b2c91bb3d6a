// The decoded lists of active status bits, without the window.
#include "diag/Diag.h"

#include <gtest/gtest.h>

namespace {

// Built from the code point, so the source file's encoding cannot change the character; it
// prefixes the microcontroller lines of the register family.
const QString Micro = QString(QChar(0xB5));

struct LineBitsCase {
    std::uint16_t sp;
    std::uint16_t ee;
    QStringList lines;
};

// gtest prints a failing parameter through this; the words go out in decimal because the stream's
// default base is used.
void PrintTo(const LineBitsCase &c, std::ostream *out) { *out << "SP " << c.sp << " EE " << c.ee; }

class LineStatusBitsTest : public ::testing::TestWithParam<LineBitsCase> {};

TEST_P(LineStatusBitsTest, ListsTheCountedBitsInTableOrder)
{
    EXPECT_EQ(LineStatusBitLines(GetParam().sp, GetParam().ee), GetParam().lines);
}

// Each case traces bits to lines: 0x0700 (SP bits 8–10) and 0xFE00 (EE bits 9–15) list nothing.
// 0xFFFF gives SP bits 0–7 and 11, then EE bits 0–8, 18 lines. 0x0081 is SP bits 0 and 7, and
// 0x0006 is EE bits 1 and 2. SP lines always come before EE lines.
INSTANTIATE_TEST_SUITE_P(
    Words, LineStatusBitsTest,
    ::testing::Values(LineBitsCase{0x0700, 0xFE00, {}},
                      LineBitsCase{0x0800, 0x0000, {"SP_11 - xtal"}},
                      LineBitsCase{0x0000, 0x0100, {"EE_8 - mode"}},
                      LineBitsCase{0xFFFF, 0xFFFF,
                                   {"SP_0 - adcof", "SP_1 - adcuf", "SP_2 - adapt", "SP_3 - vtop", "SP_4 - ospeed",
                                    "SP_5 - fatal", "SP_6 - lag", "SP_7 - ab", "SP_11 - xtal", "EE_0 - timeout",
                                    "EE_1 - stuck", "EE_2 - id", "EE_3 - cfg", "EE_4 - par0", "EE_5 - par1",
                                    "EE_6 - base", "EE_7 - lut", "EE_8 - mode"}},
                      LineBitsCase{0x0081, 0x0006, {"SP_0 - adcof", "SP_7 - ab", "EE_1 - stuck", "EE_2 - id"}}));

struct RegisterBitsCase {
    std::uint8_t reg18, reg23, reg24;
    QStringList lines;
};

void PrintTo(const RegisterBitsCase &c, std::ostream *out)
{
    *out << "registers " << int(c.reg18) << " " << int(c.reg23) << " " << int(c.reg24);
}

class RegisterStatusBitsTest : public ::testing::TestWithParam<RegisterBitsCase> {};

TEST_P(RegisterStatusBitsTest, ListsEachReportedConditionInTableOrder)
{
    const RegisterBitsCase &c = GetParam();
    EXPECT_EQ(RegisterStatusBitLines(c.reg18, c.reg23, c.reg24), c.lines);
}

// Bit 0 of register 18 is listed when it is clear: 0x00 gives posok, and 0x06 gives all three
// lines. 0x07 gives only errs and errp. Bit 3 (0x09) and bit 3 of register 24 (0x08) list nothing.
// 0xFF in register 23 gives all eight err lines, and 0x07 in register 24 gives three st lines.
INSTANTIATE_TEST_SUITE_P(
    Registers, RegisterStatusBitsTest,
    ::testing::Values(RegisterBitsCase{0x01, 0x00, 0x00, {}},
                      RegisterBitsCase{0x09, 0x00, 0x00, {}},
                      RegisterBitsCase{0x01, 0x00, 0x08, {}},
                      RegisterBitsCase{0x00, 0x00, 0x00, {"ic_st_0 - posok"}},
                      RegisterBitsCase{0x07, 0x00, 0x00, {"ic_st_1 - errs", "ic_st_2 - errp"}},
                      RegisterBitsCase{0x06, 0x00, 0x00, {"ic_st_0 - posok", "ic_st_1 - errs", "ic_st_2 - errp"}},
                      RegisterBitsCase{0x01, 0xFF, 0x07,
                                       {Micro + "C_err_0 - SPI", Micro + "C_err_1 - ABZ", Micro + "C_err_2 - I2C add",
                                        Micro + "C_err_3 - I2C reg", Micro + "C_err_4 - TMO task",
                                        Micro + "C_err_5 - power up", Micro + "C_err_6 - ADSSI",
                                        Micro + "C_err_7 - POSOK timeout", Micro + "C_st_0 - busy",
                                        Micro + "C_st_1 - error", Micro + "C_st_2 - ic_err_pin"}}));

TEST(RegisterStatusBitsTest, TheMicroSignIsOneLatin1Character)
{
    // 0x20 is bit 5 of register 23, the power-up line.
    const QStringList lines = RegisterStatusBitLines(0x01, 0x20, 0x00);
    ASSERT_EQ(lines.size(), 1);
    // Two UTF-8 bytes and one Latin-1 byte prove the prefix is U+00B5 and not a character Latin-1
    // cannot hold.
    EXPECT_EQ(lines.front().toUtf8(), QByteArray("\xC2\xB5" "C_err_5 - power up"));
    EXPECT_EQ(lines.front().toLatin1(), QByteArray("\xB5" "C_err_5 - power up"));
}

} // namespace

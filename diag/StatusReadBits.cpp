// The decoded list of active status bits, as the diagnostics page shows it.
#include "window/Form1.h"
#include "link/EncoderMap.h"
#include "diag/Diag.h"
#include "link/Handshake.h"
#include "link/Wire.h"

namespace {
// One table entry: the bit's index in the word or register, and the line shown when that bit is
// set.
struct BitText {
    int bit;
    const char *text;
};

// Texts are fixed (not translated); the micro sign is added where used.
constexpr BitText SpBits[] = {{0, "SP_0 - adcof"},  {1, "SP_1 - adcuf"}, {2, "SP_2 - adapt"},
                              {3, "SP_3 - vtop"},   {4, "SP_4 - ospeed"}, {5, "SP_5 - fatal"},
                              {6, "SP_6 - lag"},    {7, "SP_7 - ab"},    {11, "SP_11 - xtal"}};
constexpr BitText EeBits[] = {{0, "EE_0 - timeout"}, {1, "EE_1 - stuck"}, {2, "EE_2 - id"},
                              {3, "EE_3 - cfg"},     {4, "EE_4 - par0"},  {5, "EE_5 - par1"},
                              {6, "EE_6 - base"},    {7, "EE_7 - lut"},   {8, "EE_8 - mode"}};
constexpr BitText ControllerErrorBits[] = {{0, "C_err_0 - SPI"},       {1, "C_err_1 - ABZ"},
                                           {2, "C_err_2 - I2C add"},   {3, "C_err_3 - I2C reg"},
                                           {4, "C_err_4 - TMO task"},  {5, "C_err_5 - power up"},
                                           {6, "C_err_6 - ADSSI"},     {7, "C_err_7 - POSOK timeout"}};
constexpr BitText ControllerStatusBits[] = {{0, "C_st_0 - busy"}, {1, "C_st_1 - error"}, {2, "C_st_2 - ic_err_pin"}};

const QString MicroSign = QString(QChar(0xB5));

// Adds a line for each entry whose bit is set in value, in table order, with the prefix in front;
// e.g. spWord 0x0821 gives SP_0, SP_5 and SP_11. Set bits that no entry lists yield no line.
void AddSetBits(QStringList &lines, unsigned value, const auto &table, const QString &prefix = {})
{
    for (const BitText &entry : table)
        if ((value >> entry.bit) & 1u)
            lines << prefix + QString::fromLatin1(entry.text);
}

// Writes to the main form's memo through the global Form1: the lines, a spacer, the support text
// from Label13 and another spacer, then scrolls to the end.
void AppendWithSupportHint(const QStringList &lines)
{
    TMemo *memo = Form1->Memo1;
    for (const QString &line : lines)
        memo->Append(line);
    memo->Append(QStringLiteral("   "));
    memo->Append(Form1->Label13->text());
    memo->Append(QStringLiteral("   "));
    memo->GoToTextEnd();
}
} // namespace

// SP lines come before EE lines; two zero words give an empty list.
QStringList LineStatusBitLines(std::uint16_t spWord, std::uint16_t eeWord)
{
    QStringList lines;
    AddSetBits(lines, spWord, SpBits);
    AddSetBits(lines, eeWord, EeBits);
    return lines;
}

QStringList RegisterStatusBitLines(std::uint8_t reg18, std::uint8_t reg23, std::uint8_t reg24)
{
    QStringList lines;
    // Bit 0 of register 18 is the healthy "position ok": reported when clear.
    if ((reg18 & PositionOkStatusBit) == 0)
        lines << QStringLiteral("ic_st_0 - posok");
    if (reg18 & ErrsStatusBit)
        lines << QStringLiteral("ic_st_1 - errs");
    if (reg18 & ErrpStatusBit)
        lines << QStringLiteral("ic_st_2 - errp");
    // The lines of registers 23 and 24 carry the micro sign as a prefix; those of register 18 do
    // not.
    AddSetBits(lines, reg23, ControllerErrorBits, MicroSign);
    AddSetBits(lines, reg24, ControllerStatusBits, MicroSign);
    return lines;
}

// Uses the words stored by the last line status read.
void ListLineStatusBits() { AppendWithSupportHint(LineStatusBitLines(SpStatusWord, EeStatusWord)); }

// Takes the three registers from WireReadBuffer, so it only reflects a status read that has filled
// that buffer.
void ListRegisterStatusBits()
{
    AppendWithSupportHint(RegisterStatusBitLines(WireReadBuffer[InterpolatorStatusRegister],
                                                 WireReadBuffer[ControllerErrorRegister],
                                                 WireReadBuffer[ControllerStatusRegister]));
}

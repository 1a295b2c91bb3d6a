// A register byte a write may be built from. The bus never samples the
// encoder's acknowledge, so a read that an encoder reset cut short does not
// fail: its byte is the released line, all ones (or, cut after some bits, ends
// in ones and may break the parity bit registers 0 to 17 carry). Such a byte
// is read once more: only two reads that agree count. Two that differ mean the
// encoder reset in between and may have lost what it held in working memory,
// so nothing is built from either.
#include "window/MessageLog.h"
#include "window/Runtime.h"
#include "link/EncoderMap.h"
#include "link/RegisterPresence.h"
#include "link/Wire.h"
#include "link/WireChain.h"

namespace {
bool MayBeCutShort(std::uint8_t reg, std::uint8_t byte)
{
    return byte == ReleasedLineByte || (reg < ParityRegisterCount && SetParityBit(byte) != byte);
}

QString ConfirmedRegisterText(std::uint8_t reg)
{
    return QStringLiteral("register ") + QString::number(reg);
}

void LogReadsDisagree(std::uint8_t reg, std::uint8_t first, std::uint8_t second)
{
    AppendToMessageLog(QStringLiteral("Not used: ") + ConfirmedRegisterText(reg) + QStringLiteral(" read 0x") +
                       IntToHex(first, 2) + QStringLiteral(", then 0x") + IntToHex(second, 2) +
                       QStringLiteral(" (a read cut short: the encoder reset)"));
}
} // namespace

bool ReadRegisterConfirmed(std::uint8_t reg)
{
    if (!WireReadRegister(reg))
        return false;
    const std::uint8_t first = WireReadBuffer[reg];
    if (!MayBeCutShort(reg, first))
        return true;
    if (!WireReadRegister(reg))
        return false;
    const std::uint8_t second = WireReadBuffer[reg];
    if (second != first) {
        LogReadsDisagree(reg, first, second);
        return false;
    }
    if (first == ReleasedLineByte && !RegisterEncoderAnswers()) {
        AppendToMessageLog(QStringLiteral("Not used: ") + ConfirmedRegisterText(reg) +
                           QStringLiteral(" reads 0xFF and the encoder does not answer"));
        return false;
    }
    return true;
}

bool SecondReadAgrees(std::uint8_t reg)
{
    const std::uint8_t first = WireReadBuffer[reg];
    if (!MayBeCutShort(reg, first))
        return true;
    if (!WireReadRegister(reg))
        return false;
    if (WireReadBuffer[reg] == first)
        return true;
    LogReadsDisagree(reg, first, WireReadBuffer[reg]);
    return false;
}

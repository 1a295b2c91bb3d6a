/*
 * Runs register reads and writes as steps of a chain that share the WireStepOk flag. Each step
 * does nothing once an earlier step has failed; otherwise it replaces the flag with its own
 * outcome. The caller sets WireStepOk to true before the first step. Writes are recorded in
 * WireWriteBuffer before they go out, so that ChainReadBackWritten can compare the register's
 * read-back in WireReadBuffer against them.
 */
#include "link/WireChain.h"

#include "window/MessageLog.h"
#include "window/Runtime.h"
#include "link/Wire.h"

namespace {
QString ChainRegisterText(std::uint8_t reg)
{
    return QStringLiteral("register ") + QString::number(reg);
}
} // namespace

void ChainReadRegister(std::uint8_t reg)
{
    if (WireStepOk)
        WireStepOk = ReadRegisterConfirmed(reg);
}

void ChainReadRegisterOnce(std::uint8_t reg)
{
    if (WireStepOk)
        WireStepOk = WireReadRegister(reg);
}

void ChainWrite(std::uint8_t reg, std::uint8_t value)
{
    if (!WireStepOk)
        return;
    // Recorded even if the write then fails, so the buffer holds the intended byte for the
    // read-back comparison.
    WireWriteBuffer[reg] = value;
    WireStepOk = WireWrite(reg, value);
}

void ChainControlCode(std::uint8_t code)
{
    if (WireStepOk)
        WireStepOk = SendControlCode(code);
}

void ChainReadBackWritten(std::uint8_t reg)
{
    ChainReadRegister(reg);
    // Compares only after a confirmed read succeeded; a mismatch ends the chain, so every later
    // step is skipped.
    if (WireStepOk && WireReadBuffer[reg] != WireWriteBuffer[reg]) {
        WireStepOk = false;
        AppendToMessageLog(QStringLiteral("Not kept: ") + ChainRegisterText(reg) + QStringLiteral(" reads 0x") +
                           IntToHex(WireReadBuffer[reg], 2) + QStringLiteral(" after writing 0x") +
                           IntToHex(WireWriteBuffer[reg], 2) + QStringLiteral(": the change stops here"));
    }
}

void RestoreAfterFailedChain(std::uint8_t reg, std::uint8_t original)
{
    const QString name = ChainRegisterText(reg);
    // Runs regardless of WireStepOk, since it is called after the chain has already stopped, and
    // it leaves the flag unchanged.
    if (WireWrite(reg, original))
        AppendToMessageLog(QStringLiteral("The change stopped half-way: ") + name +
                           QStringLiteral(" written back to 0x") + IntToHex(original, 2));
    else
        AppendToMessageLog(QStringLiteral("The change stopped half-way: ") + name +
                           QStringLiteral(" may keep a hold bit changed until the encoder is power cycled"));
}

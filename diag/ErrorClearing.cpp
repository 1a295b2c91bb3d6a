// "Clear error": clears what the encoder reports and reads the status again,
// which shows whether the clearing worked.
#include "app/Form1.h"
#include "diag/Diag.h"
#include "kit/Sleep.h"
#include "link/Handshake.h"
#include "link/Wire.h"
#include "params/Params.h"

#include <algorithm>

namespace {
constexpr std::uint8_t ConfigBlockLast = 17;
constexpr std::uint8_t InterpolatorStatusRegister = 18;
constexpr std::uint8_t ControllerErrorRegister = 23;
constexpr std::uint8_t ControllerStatusRegister = 24;
constexpr int ClearedReadSlots = 255;

void ClearRegisterErrors()
{
    // The rewrite empties the read buffer, so the microcontroller's error and
    // status bytes are taken from the status read before it; otherwise they
    // would be written back only when register 18 read 0.
    const std::uint8_t controllerErrors = WireReadBuffer[ControllerErrorRegister];
    const std::uint8_t controllerStatus = WireReadBuffer[ControllerStatusRegister];

    if (WireReadBuffer[InterpolatorStatusRegister] != 0)
        RewriteConfigBlock();
    if (controllerErrors != 0) {
        WireWriteBuffer[ControllerErrorRegister] = controllerErrors;
        WireStepOk = WireWriteStop(ControllerErrorRegister, controllerErrors);
    }
    if (controllerStatus != 0) {
        WireWriteBuffer[ControllerStatusRegister] = controllerStatus & 0x07;
        WireStepOk = WireWrite(ControllerStatusRegister, WireWriteBuffer[ControllerStatusRegister]);
    }
    SleepMilliseconds(300);
    SendControlCode(1);
}
} // namespace

bool RewriteConfigBlock()
{
    if (!WireSelect(0))
        return false;
    std::fill_n(WireReadBuffer, ClearedReadSlots, std::uint8_t{0});
    for (std::uint8_t reg = 0; reg <= ConfigBlockLast; ++reg) {
        WireSelect(reg);
        WireReadByte(reg);
    }
    // Every register is written, also after a failed write, so that one bad
    // transfer does not leave the rest of the block with a wrong parity bit.
    bool lastWritten = false;
    for (std::uint8_t reg = 0; reg <= ConfigBlockLast; ++reg) {
        WireWriteBuffer[reg] = SetParityBit(WireReadBuffer[reg]);
        lastWritten = WireWrite(reg, WireWriteBuffer[reg]);
    }
    return lastWritten;
}

void TForm1::Button5Click(QObject *Sender)
{
    static bool StreamWasRunning = false;
    StreamWasRunning = Timer1->Enabled();
    if (StreamWasRunning)
        Image28Click(Sender);
    HideParameterMarks();

    // Whatever the clearing achieved, the status read below shows it.
    if (FamilyLineRotary)
        ClearLineErrorWords();
    else if (FamilyRegister)
        ClearRegisterErrors();

    SleepMilliseconds(300);
    Button4Click(Sender);

    if (StreamWasRunning) {
        StreamWasRunning = false;
        Image9Click(Sender);
    }
}

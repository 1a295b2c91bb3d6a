// What every parameter handler does around its own work: a row's mark shows
// the cross until the change is confirmed, and two-wire steps run as a chain.
// (The position display's stop and restart: PositionDisplayPause.)
#include "app/Form1.h"
#include "diag/Diag.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"

bool SpeedChoiceFollowsResolution = false;

void MarkCross(TImage *mark) { mark->AssignBitmapOf(Form1->Image3); }

void MarkOk(TImage *mark) { mark->AssignBitmapOf(Form1->Image2); }

void KeepTickOnlyIfStatusAnswered(TImage *mark)
{
    if (!StatusReadAnswered)
        MarkCross(mark);
}

void ChainReadRegister(std::uint8_t reg)
{
    if (WireStepOk)
        WireStepOk = WireSelect(reg);
    if (WireStepOk)
        WireStepOk = WireReadByte(reg);
}

void ChainWrite(std::uint8_t reg, std::uint8_t value)
{
    if (!WireStepOk)
        return;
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
    if (WireStepOk && WireReadBuffer[reg] != WireWriteBuffer[reg])
        WireStepOk = false;
}

bool RegistersHoldWhatWasWritten(std::initializer_list<std::uint8_t> registers)
{
    for (std::uint8_t reg : registers) {
        if (!ReadBackRegisterHolds(reg, WireWriteBuffer[reg]))
            return false;
    }
    return true;
}

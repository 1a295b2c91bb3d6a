// The live position display: started with Image9, stopped with Image28,
// refreshed by Timer1. Every other handler that talks to the encoder stops it
// first and restarts it at its end (window/HandlerFrame.h).
#include "window/Form1.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/Params.h"

std::uint32_t PositionRaw = 0;

namespace {

void ShowLinePosition(TForm1 *form)
{
    if (!LineRead(ReadWord, PositionLowAddress)) {
        form->Edit1->setText(QStringLiteral("? ? ?"));
        return;
    }
    PositionRaw = LineReply;
    if (!LineRead(ReadWord, PositionHighAddress)) {
        form->Edit1->setText(QStringLiteral("? ? ?"));
        return;
    }
    PositionRaw |= std::uint32_t{LineReply} << 16;
    form->Label29->setText(PositionWordText(PositionRaw));
    PositionRaw = CorrectLinePositionSign(PositionRaw, LineResolution);
    form->Label28->setText(PositionWordText(PositionRaw));
    // The working value keeps the count within one revolution; the display
    // shows it as pulses in the chosen direction.
    if (LineResolution != 0)
        PositionRaw %= LineResolution;
    form->Edit1->setText(QString::number(LinePositionPulses(PositionRaw, LineResolution, DirectionStandard)));
}

// Registers 19 to 21 into WireReadBuffer; false when one was not read.
bool ReadPositionRegisters()
{
    // A position with a byte missing is no position: nothing more is asked.
    for (std::uint8_t reg : PositionRegisters) {
        if (!WireReadRegister(reg))
            return false;
    }
    return true;
}

// A read an encoder reset cut short leaves the released line, 0xFF: register
// 21 never holds it (its six low bits are 0), 19 and 20 may.
bool MayHoldACutShortRead()
{
    return WireReadBuffer[PositionHighRegister] == ReleasedLineByte ||
           WireReadBuffer[PositionMiddleRegister] == ReleasedLineByte ||
           (WireReadBuffer[PositionLowRegister] & 0x3F) != 0;
}

void ShowRegisterPosition(TForm1 *form)
{
    bool allRead = ReadPositionRegisters();
    // Such bytes are read once more, and the second reading is the one shown.
    if (allRead && MayHoldACutShortRead())
        allRead = ReadPositionRegisters();
    // A byte that was not read would make a position the shaft never had.
    if (!allRead)
        return;
    // Bytes of an encoder that is no longer there would make a position too.
    if (!RegisterEncoderStillAnswers(WireReadBuffer[PositionLowRegister])) {
        form->Edit1->setText(QStringLiteral("? ? ?"));
        return;
    }
    const std::uint32_t gray = RegisterGrayPosition(WireReadBuffer[PositionHighRegister],
                                                    WireReadBuffer[PositionMiddleRegister],
                                                    WireReadBuffer[PositionLowRegister]);
    PositionRaw = GrayToBinary(gray);
    PositionRaw = ScaleRegisterPosition(PositionRaw, RegisterPositionOffset, RegisterPositionShift);
    if (PositionRaw < RegisterPositionShownBelow)
        form->Edit1->setText(QString::number(PositionRaw >> 2));
}
} // namespace

void TForm1::Image9Click(QObject *)
{
    if (FamilyRegister) {
        SleepMilliseconds(300);
        if (!WireWriteStop(ControlRegister, PositionOutputOnCode))
            return;
        SleepMilliseconds(300);
    } else if (!FamilyLineRotary) {
        return;
    }
    Timer1->SetEnabled(true);
    Image9->setEnabled(false);
    Image28->setEnabled(true);
}

void TForm1::Image28Click(QObject *)
{
    Image9->setEnabled(true);
    Image28->setEnabled(false);
    if (!Timer1->Enabled())
        return;
    Timer1->SetEnabled(false);
    if (FamilyRegister) {
        WireWriteStop(ControlRegister, PositionOutputOffCode);
        SleepMilliseconds(300);
    }
}

void TForm1::Timer1Timer(QObject *)
{
    if (FamilyLineRotary)
        ShowLinePosition(this);
    else if (FamilyRegister)
        ShowRegisterPosition(this);
}

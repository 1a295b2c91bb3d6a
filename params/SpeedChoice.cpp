// The maximum-speed row: the chosen entry becomes the encoder's output
// frequency limit (line family) or the speed bits of register 14.
#include "window/Form1.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/PositionDisplayPause.h"

std::int32_t MaxSpeedCode = 0;

namespace {

void WriteRegisterSpeed()
{
    const int entry = Form1->ComboBox6->ItemIndex();
    // A choice starts its own chain; only the one raised by the resolution
    // row's list rebuild goes on from that row's chain, so that nothing is
    // written after a resolution the encoder did not take.
    if (!SpeedChoiceFollowsResolution)
        WireStepOk = true;
    // Bit 4 of register 17 is held cleared while register 14 changes.
    ChainReadRegister(ResolutionHighRegister);
    const std::uint8_t held17 = WireReadBuffer[ResolutionHighRegister];
    ChainWrite(ResolutionHighRegister, SetParityBit(held17 & ~(SpeedHoldBit | ParityBit)));
    const bool holdCleared = WireStepOk;
    ChainReadRegister(IndexAndSpeedRegister);
    const std::uint8_t held14 = WireReadBuffer[IndexAndSpeedRegister];
    ChainWrite(IndexAndSpeedRegister, SetParityBit(ComposeRegisterSpeed(held14, entry)));
    const bool speedWritten = WireStepOk;
    ChainReadBackWritten(ResolutionHighRegister);
    ChainWrite(ResolutionHighRegister, SetParityBit(WireReadBuffer[ResolutionHighRegister] | SpeedHoldBit));
    // Stopped half-way, the working copy gets back what it held (the hold
    // bit set again): the stored one is untouched.
    if (!WireStepOk && speedWritten)
        RestoreAfterFailedChain(IndexAndSpeedRegister, held14);
    if (!WireStepOk && holdCleared)
        RestoreAfterFailedChain(ResolutionHighRegister, held17);
    ChainControlCode(StoreSettingsCode);
    if (!WireStepOk)
        return;
    // Nothing else reads registers 14 and 17 after this change: once the
    // encoder has stored, one read each shows whether it took the speed bits
    // and set the hold bit of register 17 again.
    SleepMilliseconds(ControlCodeSettleMs);
    for (const std::uint8_t reg : {IndexAndSpeedRegister, ResolutionHighRegister}) {
        ChainReadRegister(reg);
        if (!WireStepOk)
            return;
        if (WireReadBuffer[reg] != WireWriteBuffer[reg]) {
            WireStepOk = false;
            ReportRegisterNotKept(Form1->Image18, reg, WireReadBuffer[reg], WireWriteBuffer[reg]);
            return;
        }
    }
    MarkOk(Form1->Image18);
}

void WriteLineSpeed(QObject *Sender)
{
    MaxFrequencyLimit = SpeedChoiceLimit(Form1->ComboBox6->count(), Form1->ComboBox6->ItemIndex(),
                                         LineResolution, MaxFrequencyLimit);
    // A choice that matches no entry keeps the previous limit; before any limit
    // was set there is nothing sound to write.
    if (MaxFrequencyLimit > 0) {
        MaxSpeedCode = SpeedCodeForLimit(MaxFrequencyLimit);
        if (LineWrite(WriteByte, DividerAddress, static_cast<std::uint16_t>(MaxSpeedCode))) {
            SleepMilliseconds(100);
            const bool committed = CommitLineChanges();
            SleepMilliseconds(300);
            // The commit takes a byte the microcontroller ignored as well:
            // one read, once the store is over, shows whether the divider is
            // in force.
            if (committed && LineValueHolds(Form1->Image18, ReadByte, DividerAddress,
                                            static_cast<std::uint16_t>(MaxSpeedCode)))
                MarkOk(Form1->Image18);
        }
    }
    Form1->Button4Click(Sender);
    KeepTickOnlyIfStatusAnswered(Form1->Image18);
}
} // namespace

void TForm1::ComboBox6Change(QObject *Sender)
{
    // Filling the list from a read-back must not write the choice back.
    if (ReadBackActive)
        return;
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    HideParameterMarks();
    MarkCross(Image18);
    Image18->setVisible(false);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::MaxSpeed);

    if (FamilyRegister)
        WriteRegisterSpeed();
    else if (FamilyLineRotary)
        WriteLineSpeed(Sender);

    Image18->setVisible(true);
    EndRowChange(change, Image18, ParameterRow::MaxSpeed);
    RestartPositionDisplay(StreamWasRunning, Sender);
}

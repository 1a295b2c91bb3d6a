// The resolution row: Edit2 applies its value on Enter and when it is left.
#include "window/Form1.h"
#include "window/Runtime.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/PositionDisplayPause.h"

namespace {
constexpr std::uint16_t EnterKey = 13;

void ApplyLineResolution(QObject *Sender)
{
    const AppliedPulses applied = LimitLinePulses(StrToInt(Form1->Edit2->text()));
    if (applied.limited)
        Form1->Edit2->setText(IntToStr(applied.pulses));
    const std::uint32_t count = static_cast<std::uint32_t>(applied.pulses) * 4;
    const std::uint16_t word = LineResolutionWord(count);
    // The position display reduces by the resolution in force: it changes
    // only once the encoder has taken and kept the new word.
    const std::uint32_t resolutionBefore = LineResolution;

    if (LineWrite(WriteWord, ResolutionAddress, word)) {
        // The speed choice below computes its divider from the new resolution.
        LineResolution = count;
        SleepMilliseconds(100);
        MaxFrequencyLimit = WithLimitMargin(BuildSpeedList(static_cast<std::int32_t>(count / 4)));
        // Selecting the fastest entry runs ComboBox6Change, which writes and
        // commits the divider that goes with the new resolution.
        Form1->ComboBox6->SetItemIndex(Form1->ComboBox6->count() - 1);
        SleepMilliseconds(500);
        if (CommitLineChanges()) {
            SleepMilliseconds(300);
            // The tick waits for the word read back: an encoder that ignored
            // the write still holds its old resolution.
            if (LineValueHolds(Form1->Image10, ReadWord, ResolutionAddress, word))
                MarkOk(Form1->Image10);
            else if (ShowsNotKept(Form1->Image10))
                LineResolution = LineResolutionFromWord(LineReply);
        } else {
            LineResolution = resolutionBefore;
        }
    }
    Form1->Button4Click(Sender);
}

void ApplyRegisterResolution(QObject *Sender)
{
    const AppliedPulses applied = LimitRegisterPulses(StrToInt(Form1->Edit2->text()));
    if (applied.limited)
        Form1->Edit2->setText(IntToStr(applied.pulses));
    const std::uint32_t n = static_cast<std::uint32_t>(applied.pulses) * 4 - 1;

    // Bit 5 of register 17 is held set while the resolution registers change,
    // bit 4 cleared while register 14 changes. A register that reads back
    // other than written ends the chain: the encoder did not take it.
    WireStepOk = true;
    ChainReadRegister(ResolutionHighRegister);
    const std::uint8_t held17 = WireReadBuffer[ResolutionHighRegister];
    ChainWrite(ResolutionHighRegister, SetParityBit(held17 | ResolutionWriteBit));
    const bool holdSet = WireStepOk;
    ChainReadBackWritten(ResolutionHighRegister);
    if (WireStepOk) {
        const RegisterResolutionFields fields = ComposeRegisterResolution(n, WireReadBuffer[ResolutionHighRegister]);
        ChainWrite(ResolutionLowRegister, SetParityBit(fields.reg15));
        ChainWrite(ResolutionMiddleRegister, SetParityBit(fields.reg16));
        ChainWrite(ResolutionHighRegister, SetParityBit(fields.reg17));
    }
    ChainReadBackWritten(ResolutionHighRegister);
    ChainWrite(ResolutionHighRegister,
               SetParityBit(WireReadBuffer[ResolutionHighRegister] & ~(ResolutionWriteBit | ParityBit)));
    ChainReadBackWritten(ResolutionHighRegister);
    ChainWrite(ResolutionHighRegister,
               SetParityBit(WireReadBuffer[ResolutionHighRegister] & ~(SpeedHoldBit | ParityBit)));
    ChainReadRegister(IndexAndSpeedRegister);
    ChainWrite(IndexAndSpeedRegister, SetParityBit((WireReadBuffer[IndexAndSpeedRegister] & ~(ParityBit | SpeedBits)) |
                                                   FastestRegisterSpeedBits(n)));
    ChainReadBackWritten(ResolutionHighRegister);
    ChainWrite(ResolutionHighRegister, SetParityBit(WireReadBuffer[ResolutionHighRegister] | SpeedHoldBit));
    // Stopped half-way, register 17 gets back its hold bits as it held them.
    if (!WireStepOk && holdSet)
        RestoreAfterFailedChain(ResolutionHighRegister, held17);
    ChainControlCode(SetIndexHereCode);
    SleepMilliseconds(300);
    ChainControlCode(StoreSettingsCode);
    SleepMilliseconds(300);

    // The read-back runs a status read, whose own chain reuses WireStepOk; the
    // mark tells about the resolution's chain and what the encoder then holds.
    bool resolutionTaken = WireStepOk;
    if (resolutionTaken) {
        ReadRegisterConfiguration(Sender);
        resolutionTaken = RegistersHoldWhatWasWritten(Form1->Image10, {15, 16, 17, 14});
        if (resolutionTaken)
            MarkOk(Form1->Image10);
    }

    // The list follows the entered value even when the encoder did not take it.
    // Rebuilding it raises the speed choice, which goes on only from a change
    // the encoder took.
    WireStepOk = resolutionTaken;
    SpeedChoiceFollowsResolution = true;
    const int chosenEntry = Form1->ComboBox6->ItemIndex();
    Form1->ComboBox6->Clear();
    for (const QString &entry : RegisterSpeedEntries(static_cast<std::uint32_t>(applied.pulses)))
        Form1->ComboBox6->AddItem(entry);
    Form1->ComboBox6->SetItemIndex(chosenEntry);
    SpeedChoiceFollowsResolution = false;
    // That speed choice clears register 17's hold bit and sets it again:
    // stopped in between (an encoder gone or deaf), register 17 no longer
    // holds what the resolution wrote, and its tick goes.
    if (resolutionTaken && !WireStepOk)
        MarkCross(Form1->Image10);
    SleepMilliseconds(100);
}
} // namespace

void ApplyResolution(QObject *Sender)
{
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    Form1->Image10->setVisible(false);
    MarkCross(Form1->Image10);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::Resolution);

    // A text that is not a number ends the operation here: the mark stays
    // hidden and the display stays stopped, and the runtime shows the error.
    if (FamilyLineRotary)
        ApplyLineResolution(Sender);
    else if (FamilyRegister)
        ApplyRegisterResolution(Sender);

    EndRowChange(change, Form1->Image10, ParameterRow::Resolution);
    Form1->Image10->setVisible(true);
    RestartPositionDisplay(StreamWasRunning, Sender);
}

void TForm1::Edit2KeyDown(QObject *Sender, std::uint16_t &Key, QChar &KeyChar, Qt::KeyboardModifiers)
{
    // A typed point becomes the decimal comma of the runtime's number format.
    if (KeyChar == QLatin1Char('.'))
        KeyChar = QLatin1Char(',');
    if (ReadBackActive)
        return;
    HideParameterMarks();
    if (Key == EnterKey)
        ApplyResolution(Sender);
}

void TForm1::Edit2Exit(QObject *Sender)
{
    if (ReadBackActive)
        return;
    HideParameterMarks();
    ApplyResolution(Sender);
}

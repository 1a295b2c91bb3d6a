// Count direction and index length. On the line family the direction byte
// depends on the index length, so a new index length writes the direction again.
#include "window/Form1.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/PositionDisplayPause.h"

namespace {

void WriteLineDirection(QObject *Sender)
{
    const bool standard = Form1->ComboBox3->ItemIndex() == 0;
    if (LineRead(ReadByte, IndexLengthAddress)) {
        IndexLengthByte = LineReply & 0xFF;
        DirectionCode = LineDirectionCode(IndexLengthByte, standard);
        if (LineWrite(WriteByte, DirectionAddress, DirectionCode)) {
            SleepMilliseconds(100);
            const bool committed = CommitLineChanges();
            SleepMilliseconds(300);
            // A byte the microcontroller did not take still commits: only
            // reading it back, once the store is over, shows whether the
            // encoder holds it.
            if (committed && LineValueHolds(Form1->Image11, ReadByte, DirectionAddress, DirectionCode)) {
                MarkOk(Form1->Image11);
                DirectionStandard = standard;
            }
        }
    }
    Form1->Button4Click(Sender);
    KeepTickOnlyIfStatusAnswered(Form1->Image11);
}

void WriteRegisterDirection(QObject *Sender)
{
    const bool standard = Form1->ComboBox3->ItemIndex() == 0;
    // Bit 5 of register 17 is held set while register 7 changes.
    WireStepOk = true;
    ChainReadRegister(DirectionRegister);
    const std::uint8_t held7 = WireReadBuffer[DirectionRegister];
    if (WireStepOk)
        WireWriteBuffer[DirectionRegister] = SetParityBit(ComposeRegisterDirection(held7, standard));
    ChainReadRegister(ResolutionHighRegister);
    const std::uint8_t held17 = WireReadBuffer[ResolutionHighRegister];
    ChainWrite(ResolutionHighRegister, SetParityBit(held17 | ResolutionWriteBit));
    const bool holdSet = WireStepOk;
    ChainWrite(DirectionRegister, WireWriteBuffer[DirectionRegister]);
    const bool directionWritten = WireStepOk;
    ChainReadBackWritten(ResolutionHighRegister);
    ChainWrite(ResolutionHighRegister,
               SetParityBit(WireReadBuffer[ResolutionHighRegister] & ~(ResolutionWriteBit | ParityBit)));
    // Stopped half-way, the working copy gets back what it held: the stored
    // one is untouched.
    if (!WireStepOk && directionWritten)
        RestoreAfterFailedChain(DirectionRegister, held7);
    if (!WireStepOk && holdSet)
        RestoreAfterFailedChain(ResolutionHighRegister, held17);
    ChainControlCode(StoreSettingsCode);
    SleepMilliseconds(300);
    if (WireStepOk) {
        ReadRegisterConfiguration(Sender);
        // The read-back shows whether the encoder took the bytes written.
        if (RegistersHoldWhatWasWritten(Form1->Image11, {DirectionRegister, ResolutionHighRegister}))
            MarkOk(Form1->Image11);
    }
}

void WriteLineIndexLength(QObject *Sender)
{
    const std::uint16_t value = Form1->ComboBox4->ItemIndex() != 0 ? 1 : 0;
    IndexLengthByte = value;
    bool committed = false;
    if (LineWrite(WriteByte, IndexLengthAddress, value)) {
        SleepMilliseconds(100);
        committed = CommitLineChanges();
    }
    SleepMilliseconds(300);
    Form1->ComboBox3Change(Sender);
    // The direction byte's meaning depends on the index length: the change is
    // whole only when the direction was written again for it, too. Its read of
    // the index length is also what shows that the encoder kept the new one.
    if (committed && Form1->Image11->BitmapSource() == Form1->Image2 && IndexLengthByte == value)
        MarkOk(Form1->Image12);
    else if (committed && IndexLengthByte != value)
        ReportNotKept(Form1->Image12, IndexLengthAddress, IndexLengthByte, value, 2);
    else if (committed && ShowsNotKept(Form1->Image11))
        MarkNotKept(Form1->Image12);
    SleepMilliseconds(300);
    Form1->Button4Click(Sender);
    KeepTickOnlyIfStatusAnswered(Form1->Image12);
}

void WriteRegisterIndexLength(QObject *Sender)
{
    const bool ninetyDegrees = Form1->ComboBox4->ItemIndex() == 0;
    WireStepOk = true;
    ChainReadRegister(IndexAndSpeedRegister);
    if (WireStepOk)
        WireWriteBuffer[IndexAndSpeedRegister] =
            SetParityBit(ComposeRegisterIndexLength(WireReadBuffer[IndexAndSpeedRegister], ninetyDegrees));
    ChainWrite(IndexAndSpeedRegister, WireWriteBuffer[IndexAndSpeedRegister]);
    ChainControlCode(StoreSettingsCode);
    SleepMilliseconds(300);
    if (WireStepOk) {
        ReadRegisterConfiguration(Sender);
        if (RegistersHoldWhatWasWritten(Form1->Image12, {14}))
            MarkOk(Form1->Image12);
    }
}
} // namespace

void TForm1::ComboBox3Change(QObject *Sender)
{
    // A read-back filling the list must not write the value back.
    if (ReadBackActive)
        return;
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    HideParameterMarks();
    MarkCross(Image11);
    Image11->setVisible(false);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::Direction);

    if (FamilyLineRotary)
        WriteLineDirection(Sender);
    else if (FamilyRegister)
        WriteRegisterDirection(Sender);

    // The status read hid every mark; only this row's is shown again.
    Image11->setVisible(true);
    EndRowChange(change, Image11, ParameterRow::Direction);
    RestartPositionDisplay(StreamWasRunning, Sender);
}

void TForm1::ComboBox4Change(QObject *Sender)
{
    if (ReadBackActive)
        return;
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    HideParameterMarks();
    MarkCross(Image12);
    Image12->setVisible(false);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::IndexLength);

    if (FamilyLineRotary)
        WriteLineIndexLength(Sender);
    else if (FamilyRegister)
        WriteRegisterIndexLength(Sender);

    Image12->setVisible(true);
    EndRowChange(change, Image12, ParameterRow::IndexLength);
    RestartPositionDisplay(StreamWasRunning, Sender);
}

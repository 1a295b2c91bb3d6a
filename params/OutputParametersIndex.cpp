// Index position: on the line family the shaft's current position becomes the
// index; the register family finds it itself on control code 4.
#include "window/Form1.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/PositionDisplayPause.h"

std::uint16_t IndexOffset = 0;

namespace {
constexpr int PositionReadings = 4;

// The position with the index offset cleared; false as soon as a reading fails.
bool ReadSettledPosition()
{
    // Only the last of the readings counts: the earlier ones let the count
    // settle after the offset was cleared.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    for (int reading = 0; reading < PositionReadings; ++reading) {
        if (!LineRead(ReadWord, PositionLowAddress))
            return false;
        low = LineReply;
        if (!LineRead(ReadWord, PositionHighAddress))
            return false;
        high = LineReply;
    }
    PositionRaw = low | (high << 16);
    return true;
}

void WriteLineIndexOffset(std::uint16_t offset);

bool ReadLineResolution()
{
    if (!LineRead(ReadWord, ResolutionAddress))
        return false;
    LineResolution = LineResolutionFromWord(LineReply);
    return true;
}

void SetLineIndexPosition()
{
    // With no resolution read yet the sign correction would divide by zero:
    // read it first, and leave the index alone when that fails.
    if (LineResolution == 0 && !ReadLineResolution())
        return;

    // A position read while the old offset still applies would give a wrong index.
    if (!LineWrite(WriteWord, IndexOffsetAddress, 0))
        return;
    SleepMilliseconds(100);
    AwaitLineIdleThenCommit();
    SleepMilliseconds(100);

    if (!ReadSettledPosition())
        return;
    const std::uint32_t heldResolution = LineResolution;
    if (!ReadLineResolution())
        return;
    PositionRaw = PositionWithinRevolution(PositionRaw, heldResolution, LineResolution);
    IndexOffset = IndexOffsetFor(PositionRaw, LineResolution);

    WriteLineIndexOffset(IndexOffset);
}

// The index position's own write: the offset, then the commit.
void WriteLineIndexOffset(std::uint16_t offset)
{
    if (!LineWrite(WriteWord, IndexOffsetAddress, offset))
        return;
    SleepMilliseconds(100);
    if (CommitLineChanges())
        MarkOk(Form1->Image13);
    SleepMilliseconds(300);
}

void SetRegisterIndexPosition()
{
    WireStepOk = SendControlCode(SetIndexHereCode);
    SleepMilliseconds(300);
    if (!WireStepOk)
        return;
    WireStepOk = SendControlCode(StoreSettingsCode);
    SleepMilliseconds(300);
    // The encoder keeps the index where no register shows it: its
    // identification read after the store shows at least that it is there
    // and was through the codes (the bus never samples an acknowledge).
    if (WireStepOk)
        WireStepOk = RegisterEncoderAnswers();
    if (WireStepOk)
        MarkOk(Form1->Image13);
}
} // namespace

void TForm1::Button3Click(QObject *Sender)
{
    if (ReadBackActive)
        return;
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    HideParameterMarks();
    MarkCross(Image13);
    Image13->setVisible(true);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::IndexPosition);

    if (FamilyLineRotary) {
        SetLineIndexPosition();
        // Every outcome, a failed step included, ends with the encoder's status.
        Button4Click(Sender);
        KeepTickOnlyIfStatusAnswered(Image13);
    } else if (FamilyRegister) {
        SetRegisterIndexPosition();
    }

    Image13->setVisible(true);
    EndRowChange(change, Image13, ParameterRow::IndexPosition);
    RestartPositionDisplay(StreamWasRunning, Sender);
}

void ApplyIndexPosition(QObject *Sender, std::uint16_t offset)
{
    // The row's frame as the "set" button has it; the offset comes from a
    // parameter set instead of the shaft. Only the line family holds one.
    if (ReadBackActive)
        return;
    static bool StreamWasRunning = false;
    StreamWasRunning = StopPositionDisplay(Sender);
    const RowChange change = BeginRowChange();
    HideParameterMarks();
    MarkCross(Form1->Image13);
    Form1->Image13->setVisible(true);
    const WorkInProgressNote working = RowWorkNote(ParameterRow::IndexPosition);

    if (FamilyLineRotary) {
        IndexOffset = offset;
        WriteLineIndexOffset(IndexOffset);
        Form1->Button4Click(Sender);
        KeepTickOnlyIfStatusAnswered(Form1->Image13);
    }

    Form1->Image13->setVisible(true);
    EndRowChange(change, Form1->Image13, ParameterRow::IndexPosition);
    RestartPositionDisplay(StreamWasRunning, Sender);
}

// Reading an encoder's set-up and applying a set to it. Every write goes
// through the handler of the parameter's control, as if the user had made
// the change there; a handler's result is its row mark showing the tick.
#include "sets/SetApply.h"

#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "link/EncoderMap.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "link/WireChain.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/HandlerFrame.h"

#include <algorithm>

namespace {
constexpr std::uint16_t EnterKey = 13;

std::optional<SetFamily> ConnectedFamily()
{
    if (FamilyLineRotary)
        return SetFamily::Line;
    if (FamilyRegister)
        return SetFamily::Register;
    return std::nullopt;
}

std::optional<std::uint16_t> ReadLineWord(std::uint16_t address)
{
    if (!LineRead(ReadWord, address))
        return std::nullopt;
    return LineReply;
}

std::optional<std::uint8_t> ReadLineByte(std::uint16_t address)
{
    if (!LineRead(ReadByte, address))
        return std::nullopt;
    return static_cast<std::uint8_t>(LineReply & 0xFF);
}

// A byte a read cut short may have left is no reading (see ReadRegisterConfirmed).
std::optional<std::uint8_t> ReadRegister(std::uint8_t reg)
{
    if (!ReadRegisterConfirmed(reg))
        return std::nullopt;
    return WireReadBuffer[reg];
}

// With the position display already stopped.
EncoderReading ReadWithDisplayStopped()
{
    EncoderReading reading;
    const std::optional<SetFamily> family = ConnectedFamily();
    if (!family)
        return reading;
    reading.family = *family;
    if (*family == SetFamily::Line) {
        reading.resolutionWord = ReadLineWord(ResolutionAddress);
        reading.indexLengthByte = ReadLineByte(IndexLengthAddress);
        reading.directionByte = ReadLineByte(DirectionAddress);
        reading.dividerByte = ReadLineByte(DividerAddress);
        reading.indexPositionWord = ReadLineWord(IndexOffsetAddress);
    } else if (RegisterEncoderAnswers()) {  // a silent bus reads 0xFF: the identification tells
        reading.directionRegister = ReadRegister(DirectionRegister);
        reading.indexAndSpeedRegister = ReadRegister(IndexAndSpeedRegister);
        reading.resolutionLowRegister = ReadRegister(ResolutionLowRegister);
        reading.resolutionMiddleRegister = ReadRegister(ResolutionMiddleRegister);
        reading.resolutionHighRegister = ReadRegister(ResolutionHighRegister);
        reading.outputCircuitRegister = ReadRegister(OutputCircuitRegister);
    }
    return reading;
}

QString Refusal(const ParameterSet &set)
{
    QString error = CheckParameterSet(set, ToolVariant);
    if (!error.isEmpty())
        return error;
    const std::optional<SetFamily> connected = ConnectedFamily();
    if (!connected)
        return QStringLiteral("No encoder is connected: connect it first.");
    if (*connected != set.family)
        return QStringLiteral("family: the set is for the %1 family, the connected encoder is of the %2 family; "
                              "allowed: \"%2\"")
            .arg(SetFamilyName(set.family), SetFamilyName(*connected));
    return {};
}

WriteStep Outcome(const TImage *mark)
{
    if (mark->BitmapSource() == Form1->Image2)
        return WriteStep::Written;
    // A cross for a change the encoder read back otherwise is not a failed write.
    return ShowsNotKept(mark) ? WriteStep::NotKept : WriteStep::WriteFailed;
}

// The item chosen as the user would: a new index raises the list's change
// event; choosing the item already shown runs the same handler.
void Choose(TComboBox *list, int index)
{
    if (list->ItemIndex() != index)
        list->SetItemIndex(index);
    else if (list->OnChange)
        RunEventHandler(list->OnChange);
}

WriteStep RunStep(SetParameter parameter, const ParameterSet &set, QObject *sender)
{
    TForm1 &form = *Form1;
    // A tick left from an earlier change must not count for this one.
    switch (parameter) {
    case SetParameter::Resolution: {
        MarkCross(form.Image10);
        form.Edit2->setText(QString::number(set.resolution));
        std::uint16_t key = EnterKey;
        QChar character(QChar::CarriageReturn);
        RunEventHandler([&] { form.Edit2->OnKeyDown(key, character, Qt::NoModifier); });
        return Outcome(form.Image10);
    }
    case SetParameter::IndexLength:
        MarkCross(form.Image12);
        Choose(form.ComboBox4, set.indexLengthDegrees == 90 ? 0 : 1);
        return Outcome(form.Image12);
    case SetParameter::Direction:
        MarkCross(form.Image11);
        Choose(form.ComboBox3, set.directionStandard ? 0 : 1);
        return Outcome(form.Image11);
    case SetParameter::OutputCircuit:
        MarkCross(form.Image17);
        Choose(form.ComboBox5, set.outputCircuit.value_or(0));
        return Outcome(form.Image17);
    case SetParameter::MaxSpeed:
        MarkCross(form.Image18);
        // The list the resolution's change built must offer the entry.
        if (set.maxSpeedEntry >= form.ComboBox6->count())
            return WriteStep::WriteFailed;
        Choose(form.ComboBox6, set.maxSpeedEntry);
        return Outcome(form.Image18);
    case SetParameter::IndexPosition:
        MarkCross(form.Image13);
        RunEventHandler([&] { ApplyIndexPosition(sender, set.indexPosition.value_or(0)); });
        return Outcome(form.Image13);
    }
    return WriteStep::WriteFailed;
}

void RefreshPage(QObject *sender)
{
    if (FamilyLineRotary)
        ReadLineConfiguration(sender);
    else if (FamilyRegister)
        ReadRegisterConfiguration(sender);
}
} // namespace

EncoderReading ReadEncoderSetup()
{
    const HandlerFrame frame(Form1, HandlerFrame::Marks::Keep);
    return ReadWithDisplayStopped();
}

SetFromReadingResult ReadSetFromEncoder()
{
    if (!ConnectedFamily()) {
        SetFromReadingResult result;
        result.error = QStringLiteral("No encoder is connected: connect it first.");
        result.unanswered = true;
        return result;
    }
    return SetFromReading(ReadEncoderSetup());
}

SetApplyReport ApplyParameterSet(const ParameterSet &set, QObject *sender, const SetApplyProgress &progress)
{
    SetApplyReport report;
    report.refusal = Refusal(set);
    if (!report.refusal.isEmpty()) {
        report.refused = true;
        return report;
    }

    const HandlerFrame frame(sender, HandlerFrame::Marks::Keep);
    // Only what the encoder does not already hold is written: an encoder set
    // up as wanted costs the reads alone.
    const std::vector<SetParameter> toWrite = ParametersToWrite(set, ReadWithDisplayStopped());
    std::vector<std::pair<SetParameter, WriteStep>> steps;
    bool stopped = false;
    // The steps shown: each parameter to write, then the read-back.
    const int stepCount = static_cast<int>(toWrite.size()) + 1;
    int stepNumber = 0;
    for (SetParameter parameter : SetParameters(set.family)) {
        if (std::find(toWrite.begin(), toWrite.end(), parameter) == toWrite.end()) {
            steps.emplace_back(parameter, WriteStep::AlreadySet);
            continue;
        }
        ++stepNumber;
        if (stopped) {
            steps.emplace_back(parameter, WriteStep::NotWritten);
            continue;
        }
        if (progress)
            progress({parameter, stepNumber, stepCount});
        const WriteStep step = RunStep(parameter, set, sender);
        steps.emplace_back(parameter, step);
        // What follows a failed step would build on a value the encoder may not hold.
        stopped = step != WriteStep::Written;
    }
    if (progress)
        progress({std::nullopt, stepCount, stepCount});
    if (!toWrite.empty())
        RefreshPage(sender);
    report.rows = CompareWithReading(set, ReadWithDisplayStopped(), steps);
    report.applied = AllRowsOk(report.rows);
    return report;
}

SetApplyReport VerifyParameterSet(const ParameterSet &set)
{
    SetApplyReport report;
    report.refusal = Refusal(set);
    if (!report.refusal.isEmpty()) {
        report.refused = true;
        return report;
    }
    report.rows = CompareWithReading(set, ReadEncoderSetup(), {});
    report.applied = AllRowsOk(report.rows);
    return report;
}

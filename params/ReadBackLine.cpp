// Reads the line family's configuration into the main page.
#include "window/Form1.h"
#include "diag/Diag.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Line.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "window/StatusLine.h"

namespace {

std::int32_t TimesOnePointOne(std::int32_t value)
{
    return static_cast<std::int32_t>(std::int64_t{value} * 11 / 10);
}

// The entry then comes from an earlier read-back's divider, which a change
// since (or a kit gone in the middle of one) may have left behind: the row
// says so with its cross for the rest of the action.
void MarkSpeedNotReadBack()
{
    MarkCross(Form1->Image18);
    Form1->Image18->setVisible(true);
    ShowMarkWords(Form1->Image18, QStringLiteral("Max speed not read back: the encoder may hold another."),
                  QStringLiteral("Velocit\u00E0 massima non riletta: l'encoder pu\u00F2 averne un'altra."));
    KeepCrossShown(Form1->Image18);
}
} // namespace

std::int32_t ReadBackDividerCode = 0;
bool LineReadBackComplete = false;

void ReadLineConfiguration(QObject *Sender)
{
    // Setting the controls raises their change events; the parameter handlers
    // see this flag and write nothing back.
    ReadBackActive = true;
    bool everyReadAnswered = true;

    if (LineRead(ReadWord, ResolutionAddress)) {
        LineResolution = LineReply == 0 ? 65536u : LineReply;
        Form1->Edit2->setText(QString::number(LineResolution / 4));
    } else {
        everyReadAnswered = false;
    }

    if (LineRead(ReadByte, IndexLengthAddress)) {
        IndexLengthByte = LineReply & LineByteValueBits;
        // An index beyond the list leaves the selection as it was.
        Form1->ComboBox4->SetItemIndex(IndexLengthByte);
    } else {
        everyReadAnswered = false;
    }

    DirectionStandard = true;
    if (LineRead(ReadByte, DirectionAddress)) {
        DirectionCode = LineReply & LineByteValueBits;
        const int direction = LineDirectionIndex(IndexLengthByte, DirectionCode);
        if (direction >= 0) {
            Form1->ComboBox3->SetItemIndex(direction);
            DirectionStandard = direction == 0;
        }
    } else {
        everyReadAnswered = false;
    }

    const bool dividerRead = LineRead(ReadByte, DividerAddress);
    if (dividerRead)
        ReadBackDividerCode = LineReply & LineByteValueBits;
    else
        everyReadAnswered = false;

    Form1->Memo1->Clear();
    Form1->Button4Click(Sender);
    LineReadBackComplete = everyReadAnswered && StatusReadAnswered;

    MaxFrequencyLimit = TimesOnePointOne(BuildSpeedList(static_cast<std::int32_t>(LineResolution >> 2)));
    SleepMilliseconds(500);
    const int entry = LineSpeedEntryFor(Form1->ComboBox6->count(), ReadBackDividerCode, MaxFrequencyLimit);
    if (entry >= 0)
        Form1->ComboBox6->SetItemIndex(entry);
    if (!dividerRead)
        MarkSpeedNotReadBack();

    ReadBackActive = false;
}

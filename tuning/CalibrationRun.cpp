// The calibration run: the kit control line held low while the interpolator
// calibrates, the seven results watched every tick until they settle, then the
// serial number asked for and the record written.
#include "tuning/Tuning.h"

#include "app/Form1.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "link/Handshake.h"
#include "link/Line.h"

CalibrationTrack CalibrationTracks[CalibrationTrackCount];
std::int32_t StableTicks = 0;
bool CalibrationDone = false;
bool SerialEntered = false;
std::string SerialNumber;

namespace {
TLabel *ValueLabel(int track)
{
    TLabel *const labels[CalibrationTrackCount] = {Form1->Label11, Form1->Label15, Form1->Label23, Form1->Label24,
                                                   Form1->Label25, Form1->Label26, Form1->Label27};
    return labels[track];
}

TImage *ValueMark(int track)
{
    TImage *const marks[CalibrationTrackCount] = {Form1->Image16, Form1->Image19, Form1->Image20, Form1->Image21,
                                                  Form1->Image22, Form1->Image23, Form1->Image24};
    return marks[track];
}

void ReadCalibrationValue(int track)
{
    const CalibrationSource &source = CalibrationSources[track];
    // A failed read keeps the last value and text: the history still shifts.
    if (!LineRead(source.command, source.address))
        return;
    CalibrationTrack &state = CalibrationTracks[track];
    state.lastValue = source.byteWide ? static_cast<std::uint16_t>(LineReply & 0xFFu) : LineReply;
    ValueLabel(track)->setText(CalibrationLabelText(track, state.lastValue));
}

void ConcludeRun(TForm1 *form)
{
    SetGpioBit2();
    ClearLineErrorWords();
    form->Image26->setVisible(true);
    form->Memo3->Append(QStringLiteral("Taratura conclusa correttamente"));
    form->Button13->setText(QStringLiteral("Start taratura"));
    form->Memo3->GoToTextEnd();
    SerialEntered = false;
    form->Panel7->setVisible(true);
    form->Edit5->setFocus();
    CalibrationDone = true;
}
} // namespace

void TForm1::Button13Click(QObject *Sender)
{
    if (Timer1->Enabled())
        Image28Click(Sender);
    Image26->setVisible(false);
    Panel7->setVisible(false);
    SerialEntered = false;
    CalibrationDone = false;

    if (Timer2->Enabled()) {
        // Stop: marks and labels keep what they show.
        SetGpioBit2();
        Timer2->SetEnabled(false);
        Button13->setText(QStringLiteral("Start taratura"));
        return;
    }

    Button13->setText(QStringLiteral("Stop taratura"));
    for (int track = 0; track < CalibrationTrackCount; ++track) {
        ValueMark(track)->setVisible(true);
        ValueMark(track)->AssignBitmapOf(Image25);
        PrimeCalibrationHistory(CalibrationTracks[track]);
    }
    StableTicks = 0;
    Memo3->Append(QStringLiteral("Taratura attivata"));
    Memo3->GoToTextEnd();
    // The interpolator calibrates while the control line is low.
    ClearGpioBit2();
    Timer2->SetEnabled(true);
}

void TForm1::Timer2Timer(QObject *)
{
    for (int track = 0; track < CalibrationTrackCount; ++track)
        ReadCalibrationValue(track);

    RecordCalibrationTick();
    for (int track = 0; track < CalibrationTrackCount; ++track)
        ValueMark(track)->AssignBitmapOf(CalibrationTracks[track].stable ? Image2 : Image25);

    if (StableTicks > ConcludingStableTicks && !CalibrationDone)
        ConcludeRun(this);
    if (CalibrationDone)
        SleepMilliseconds(100);
    if (SerialEntered) {
        CalibrationDone = false;
        AppendCalibrationRecord();
        SerialEntered = false;
        Timer2->SetEnabled(false);
    }
}

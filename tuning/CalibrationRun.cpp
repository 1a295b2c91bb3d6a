// The calibration run: the kit control line held low while the interpolator
// calibrates, the seven results watched every tick until they settle, then the
// serial number asked for and the record written.
#include "tuning/Tuning.h"

#include "window/Form1.h"
#include "window/PositionDisplayPause.h"
#include "window/MessageLog.h"
#include "kit/Mpsse.h"
#include "link/Handshake.h"
#include "link/Line.h"

#include <algorithm>
#include <iterator>

CalibrationTrack CalibrationTracks[CalibrationTrackCount];
std::int32_t StableTicks = 0;
bool CalibrationDone = false;
bool SerialEntered = false;
bool CalibrationRecordSaved = false;
std::string SerialNumber;

namespace {
bool RecordDeferralReported = false;
// Ticks in a row in which no value was read (5 s at 100 ms a tick).
constexpr int DeadTickLimit = 50;
int DeadTicks = 0;
// The run's failed reads have been said since its last tick that read all
// seven: an encoder that stopped answering fails every read of every tick,
// and a line for each would bury the log.
bool ReadFailureReported = false;

// Why values were not read, from the tick's first failed driver step;
// nothing when the reads failed without one (no reply, or one that did not
// decode).
QString CalibrationFailureReason(const HeldDriverReports &held)
{
    if (held.reports().isEmpty())
        return {};
    const HeldDriverReports::Report &first = held.reports().front();
    if (first.status == 0)
        return QStringLiteral(" (lettura incompleta, ") + first.label + QLatin1Char(')');
    return QStringLiteral(" (") + first.line + QLatin1Char(')');
}

// Once in a spell of ticks with failed reads: which values were not read and why.
void ReportFailedCalibrationReads(const bool (&answered)[CalibrationTrackCount], int tried,
                                  const HeldDriverReports &held)
{
    const bool allRead = tried == CalibrationTrackCount &&
                         std::all_of(std::begin(answered), std::end(answered), [](bool read) { return read; });
    if (allRead) {
        ReadFailureReported = false;
        return;
    }
    if (ReadFailureReported)
        return;
    ReadFailureReported = true;
    QStringList names;
    for (int track = 0; track < tried; ++track)
        if (!answered[track])
            names << QString::fromLatin1(CalibrationSources[track].name);
    AppendToMessageLog(QStringLiteral("Valori di taratura non letti: ") + names.join(QStringLiteral(", ")) +
                       CalibrationFailureReason(held));
}

void StopDeadRun(TForm1 *form)
{
    SetGpioBit2();
    form->Timer2->SetEnabled(false);
    form->Button13->setText(QStringLiteral("Start taratura"));
    AppendToMessageLog(QStringLiteral("Taratura interrotta: nessun valore letto per 5 s"));
}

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

// True when the value was read in this tick. A failed read shows no value:
// the label falls back to the bare name rather than keep an older one.
bool ReadCalibrationValue(int track)
{
    const CalibrationSource &source = CalibrationSources[track];
    if (!LineRead(source.command, source.address)) {
        ValueLabel(track)->setText(QString::fromLatin1(source.name));
        return false;
    }
    CalibrationTrack &state = CalibrationTracks[track];
    state.lastValue = source.byteWide ? static_cast<std::uint16_t>(LineReply & 0xFFu) : LineReply;
    ValueLabel(track)->setText(CalibrationLabelText(track, state.lastValue));
    return true;
}

// The control line is already high again when this runs.
void ConcludeRun(TForm1 *form)
{
    const bool errorsCleared = ClearLineErrorWords();
    form->Image26->setVisible(true);
    form->Memo3->Append(QStringLiteral("Taratura conclusa correttamente"));
    // The values are settled all the same; the error words are another matter.
    if (!errorsCleared)
        form->Memo3->Append(QStringLiteral("Cancellazione errori non riuscita"));
    form->Button13->setText(QStringLiteral("Start taratura"));
    form->Memo3->GoToTextEnd();
    SerialEntered = false;
    form->Panel7->setVisible(true);
    form->Edit5->setFocus();
    CalibrationDone = true;
    RecordDeferralReported = false;
}

// The record holds the seven values as the calibration left them (the
// control line is high, they hold still), all read in this tick; until they
// are, the serial number waits.
void RecordFinalValues(TForm1 *form)
{
    bool allRead = true;
    HeldDriverReports held;
    for (int track = 0; track < CalibrationTrackCount; ++track)
        allRead = ReadCalibrationValue(track) && allRead;
    if (!allRead) {
        if (!RecordDeferralReported) {
            AppendToMessageLog(QStringLiteral("Valori di taratura non letti: record in attesa") +
                               CalibrationFailureReason(held));
            RecordDeferralReported = true;
        }
        return;
    }
    CalibrationDone = false;
    AppendCalibrationRecord();
    SerialEntered = false;
    form->Timer2->SetEnabled(false);
}
} // namespace

void TForm1::Button13Click(QObject *Sender)
{
    StopPositionDisplay(Sender);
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

    // The interpolator calibrates while the control line is low; a run whose
    // line did not drop would watch values that are not being calibrated.
    if (!ClearGpioBit2()) {
        SetGpioBit2();
        AppendToMessageLog(QStringLiteral("Taratura non avviata: linea di controllo non commutata"));
        return;
    }
    Button13->setText(QStringLiteral("Stop taratura"));
    for (int track = 0; track < CalibrationTrackCount; ++track) {
        ValueMark(track)->setVisible(true);
        ValueMark(track)->AssignBitmapOf(Image25);
        ResetCalibrationTrack(CalibrationTracks[track]);
        ValueLabel(track)->setText(QString::fromLatin1(CalibrationSources[track].name));
    }
    StableTicks = 0;
    DeadTicks = 0;
    ReadFailureReported = false;
    // Each run asks for its own encoder's serial number.
    Edit5->clear();
    SerialNumber.clear();
    AppendToMessageLog(QStringLiteral("Taratura attivata"));
    Timer2->SetEnabled(true);
}

void TForm1::Timer2Timer(QObject *)
{
    if (!Timer2->Enabled())
        return;  // a run that ended
    // Concluded, the control line is high and the values hold still: the
    // ticks wait for the serial number with no bus traffic and no sleep that
    // would hold up the keys being typed, then read the values for the record.
    if (CalibrationDone) {
        if (SerialEntered)
            RecordFinalValues(this);
        return;
    }
    // After a tick with no answer at all, one read probes whether the encoder
    // answers again before the other six are tried (they would fail alike); a
    // run with no answer for DeadTickLimit ticks stops. The failed steps' lines
    // are held: one line says which values were not read and why.
    bool answered[CalibrationTrackCount] = {};
    bool anyAnswered = false;
    int tried = 0;
    {
        HeldDriverReports held;
        for (; tried < CalibrationTrackCount; ++tried) {
            if (tried > 0 && DeadTicks > 0 && !anyAnswered)
                break;
            answered[tried] = ReadCalibrationValue(tried);
            anyAnswered = anyAnswered || answered[tried];
        }
        ReportFailedCalibrationReads(answered, tried, held);
    }
    DeadTicks = anyAnswered ? 0 : DeadTicks + 1;
    if (DeadTicks >= DeadTickLimit) {
        StopDeadRun(this);
        return;
    }

    RecordCalibrationTick(answered);
    for (int track = 0; track < CalibrationTrackCount; ++track)
        ValueMark(track)->AssignBitmapOf(CalibrationTracks[track].stable ? Image2 : Image25);

    // Only a tick whose seven values were all read and settled concludes, and
    // only once the control line is high again (a failed step retries next tick).
    if (StableTicks > ConcludingStableTicks && AllCalibrationTracksSettled() && SetGpioBit2())
        ConcludeRun(this);
}

// The register configuration: write pass, two commits, power-cycle prompt,
// verification with rewrite, second verification and the verdict. Timer3 runs
// one state per tick so the window stays responsive between registers.
#include "tuning/Tuning.h"

#include "window/Form1.h"
#include "window/Runtime.h"
#include "window/PositionDisplayPause.h"
#include "window/MessageLog.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "link/Handshake.h"
#include "link/Line.h"

#include <algorithm>

std::int32_t ConfigStep = 0;
std::int32_t ConfigCursor = 0;
bool FirstPassRewrote = false;
bool SecondPassMismatch = false;
bool FirstPassUnread = false;
bool ConfigStepFailed = false;
bool RewritesPowerCycled = false;

namespace {
enum ConfigState : std::int32_t {
    StartState = 0,
    WritePassState = 1,
    PauseState = 2,
    SecondCommitState = 3,
    PromptState = 4,
    PrepareFirstPassState = 5,
    FirstPassState = 6,
    PrepareSecondPassState = 7,
    SecondPassState = 8,
    VerdictState = 9,
    EndState = 10,
};

// The sleeps inside a tick block the event loop, so the bar is painted by hand.
void SetProgress(int value)
{
    TProgressBar *bar = Form1->ProgressBar1;
    bar->setValue(std::min(value, bar->maximum()));
    bar->repaint();
}

void StepProgress() { SetProgress(Form1->ProgressBar1->value() + 1); }

std::uint32_t ImageValueAt(std::int32_t lineAddress)
{
    return RegisterImage[lineAddress - static_cast<std::int32_t>(RegisterImage[RegisterImageSize])];
}

const QString FailureVerdict = QStringLiteral("Configurazione errata, ripetere l'operazione ");

// A commit the encoder did not go through leaves the set unstored, whatever
// the verification reads later from its working copy.
bool CommitAndReport()
{
    const bool committed = CommitLineChanges();
    AppendToMessageLog(committed ? QStringLiteral("Attiva e salva... ok ")
                                 : QStringLiteral("Attiva e salva... non riuscito "));
    SleepMilliseconds(300);
    return committed;
}

// The run cannot end well any more: straight to the verdict.
void FailConfiguration()
{
    ConfigStepFailed = true;
    ConfigStep = VerdictState;
}

enum class RegisterCheck { Matches, Differs, Unread };

// A register that could not be read is not a match: it is named in the log.
RegisterCheck CheckRegister(std::int32_t lineAddress)
{
    const auto address = static_cast<std::uint16_t>(lineAddress);
    if (!LineRead(ReadByte, address)) {
        AppendToMessageLog(QStringLiteral("reg.0x") + IntToHex(address, 4) + QStringLiteral(" -> non letto"));
        return RegisterCheck::Unread;
    }
    if (LineReply == ImageValueAt(lineAddress))
        return RegisterCheck::Matches;
    AppendToMessageLog(RegisterLineText(address, LineReply));
    return RegisterCheck::Differs;
}
} // namespace

void TForm1::Button12Click(QObject *Sender)
{
    StopPositionDisplay(Sender);
    FillRegisterImage();
    for (TImage *mark : {Image26, Image16, Image19, Image20, Image21, Image22, Image23, Image24})
        mark->setVisible(false);
    // A restart during the prompt would otherwise leave "FATTO" up in another state.
    Panel4->setVisible(false);
    Memo3->Clear();
    ConfigStep = StartState;
    Timer3->SetEnabled(true);
}

void TForm1::Button16Click(QObject *)
{
    // Only the prompt state waits for this button; elsewhere a press would skip a step.
    if (ConfigStep != PromptState)
        return;
    Panel4->setVisible(false);
    // The prompt after a rewrite leads to the second pass.
    ConfigStep = RewritesPowerCycled ? PrepareSecondPassState : PrepareFirstPassState;
}

void TForm1::Timer3Timer(QObject *Sender)
{
    const std::int32_t windowBase = static_cast<std::int32_t>(RegisterImage[RegisterImageSize]);
    bool advance = true;
    switch (ConfigStep) {
    case StartState: {
        ConfigStepFailed = false;
        FirstPassUnread = false;
        RewritesPowerCycled = false;
        const bool dropped = ClearGpioBit2();
        SleepMilliseconds(1000);
        const bool raised = SetGpioBit2();
        ConfigCursor = ConfiguredRegisterBegin;
        AppendToMessageLog(QStringLiteral("Configurazione in corso "));
        SetProgress(0);
        if (!dropped || !raised) {
            FailConfiguration();
            advance = false;
        }
        break;
    }
    case WritePassState: {
        const bool written = LineWrite(WriteByte, static_cast<std::uint16_t>(windowBase + ConfigCursor),
                                       static_cast<std::uint16_t>(RegisterImage[ConfigCursor]));
        SleepMilliseconds(100);
        StepProgress();
        ++ConfigCursor;
        // Nothing of a partly written set is committed: the stored set stays as it was.
        if (!written) {
            FailConfiguration();
            advance = false;
            break;
        }
        advance = ConfigCursor >= ConfiguredRegisterEnd;
        if (advance && !CommitAndReport()) {
            FailConfiguration();
            advance = false;
        }
        break;
    }
    case PauseState:
        break;
    case SecondCommitState:
        if (!CommitAndReport()) {
            FailConfiguration();
            advance = false;
        }
        break;
    case PromptState:
        Panel4->setVisible(true);
        advance = false;
        break;
    case PrepareFirstPassState:
        SetProgress(0);
        FirstPassRewrote = false;
        SecondPassMismatch = false;
        FirstPassUnread = false;
        AppendToMessageLog(QStringLiteral("Verifica in corso "));
        ConfigCursor = windowBase + ConfiguredRegisterBegin;
        break;
    case FirstPassState:
        switch (CheckRegister(ConfigCursor)) {
        case RegisterCheck::Matches:
            break;
        case RegisterCheck::Unread:
            // The second pass must read it.
            FirstPassUnread = true;
            break;
        case RegisterCheck::Differs:
            if (LineWrite(WriteByte, static_cast<std::uint16_t>(ConfigCursor),
                          static_cast<std::uint16_t>(ImageValueAt(ConfigCursor)))) {
                SleepMilliseconds(100);
                // Read back equal but not stored would be lost at the next power cycle.
                if (!CommitLineChanges()) {
                    AppendToMessageLog(QStringLiteral("Attiva e salva... non riuscito "));
                    ConfigStepFailed = true;
                }
                SleepMilliseconds(300);
            } else {
                ConfigStepFailed = true;
            }
            // Even a failed rewrite must be checked again by the second pass.
            FirstPassRewrote = true;
            break;
        }
        StepProgress();
        ++ConfigCursor;
        advance = ConfigCursor >= windowBase + ConfiguredRegisterEnd;
        break;
    case PrepareSecondPassState:
        // Read now, a rewritten register shows only the working copy just
        // written: one the encoder forgets at every power cycle would pass.
        // The second pass reads what survives one more.
        if (FirstPassRewrote && !ConfigStepFailed && !RewritesPowerCycled) {
            RewritesPowerCycled = true;
            AppendToMessageLog(QStringLiteral("Registri riscritti: spegnere e accendere di nuovo l'encoder "));
            ConfigStep = PromptState;
            advance = false;
            break;
        }
        SetProgress(0);
        AppendToMessageLog(QStringLiteral("Seconda verifica in corso "));
        ConfigCursor = windowBase + ConfiguredRegisterBegin;
        break;
    case SecondPassState:
        // Nothing rewritten or left unread: the first pass already found every register right.
        if (FirstPassRewrote || FirstPassUnread) {
            if (CheckRegister(ConfigCursor) != RegisterCheck::Matches)
                SecondPassMismatch = true;
            StepProgress();
        }
        ++ConfigCursor;
        advance = ConfigCursor >= windowBase + ConfiguredRegisterEnd;
        break;
    case VerdictState:
        if (SecondPassMismatch || ConfigStepFailed) {
            AppendToMessageLog(FailureVerdict);
        } else {
            if (FirstPassRewrote || FirstPassUnread)
                AppendToMessageLog(QStringLiteral("Configurazione verificata... ok "));
            if (CheckBox1->isChecked())
                Button13Click(Sender);
            else if (!ClearLineErrorWords())
                AppendToMessageLog(QStringLiteral("Cancellazione errori non riuscita"));
        }
        break;
    case EndState:
    default:
        Memo3->GoToTextEnd();
        Timer3->SetEnabled(false);
        advance = false;
        break;
    }
    if (advance)
        ++ConfigStep;
}

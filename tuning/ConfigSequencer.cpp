// The register configuration: write pass, two commits, power-cycle prompt,
// verification with rewrite, second verification and the verdict. Timer3 runs
// one state per tick so the window stays responsive between registers.
#include "tuning/Tuning.h"

#include "app/Form1.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "link/Handshake.h"
#include "link/Line.h"

#include <algorithm>

std::int32_t ConfigStep = 0;
std::int32_t ConfigCursor = 0;
bool FirstPassRewrote = false;
bool SecondPassMismatch = false;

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

void AppendLog(const QString &line)
{
    Form1->Memo3->Append(line);
    Form1->Memo3->GoToTextEnd();
}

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

void CommitAndReport()
{
    if (CommitLineChanges())
        Form1->Memo3->Append(QStringLiteral("Attiva e salva... ok "));
    Form1->Memo3->GoToTextEnd();
    SleepMilliseconds(300);
}

bool ReadDiffersFromImage(std::int32_t lineAddress)
{
    return LineRead(ReadByte, static_cast<std::uint16_t>(lineAddress)) && LineReply != ImageValueAt(lineAddress);
}
} // namespace

void TForm1::Button12Click(QObject *Sender)
{
    if (Timer1->Enabled())
        Image28Click(Sender);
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
    ++ConfigStep;
}

void TForm1::Timer3Timer(QObject *Sender)
{
    const std::int32_t windowBase = static_cast<std::int32_t>(RegisterImage[RegisterImageSize]);
    bool advance = true;
    switch (ConfigStep) {
    case StartState:
        ClearGpioBit2();
        SleepMilliseconds(1000);
        SetGpioBit2();
        ConfigCursor = ConfiguredRegisterBegin;
        AppendLog(QStringLiteral("Configurazione in corso "));
        SetProgress(0);
        break;
    case WritePassState:
        LineWrite(WriteByte, static_cast<std::uint16_t>(windowBase + ConfigCursor),
                  static_cast<std::uint16_t>(RegisterImage[ConfigCursor]));
        SleepMilliseconds(100);
        StepProgress();
        ++ConfigCursor;
        advance = ConfigCursor >= ConfiguredRegisterEnd;
        if (advance)
            CommitAndReport();
        break;
    case PauseState:
        break;
    case SecondCommitState:
        CommitAndReport();
        break;
    case PromptState:
        Panel4->setVisible(true);
        advance = false;
        break;
    case PrepareFirstPassState:
        SetProgress(0);
        FirstPassRewrote = false;
        SecondPassMismatch = false;
        AppendLog(QStringLiteral("Verifica in corso "));
        ConfigCursor = windowBase + ConfiguredRegisterBegin;
        break;
    case FirstPassState:
        if (ReadDiffersFromImage(ConfigCursor)) {
            AppendLog(RegisterLineText(static_cast<std::uint16_t>(ConfigCursor), LineReply));
            if (LineWrite(WriteByte, static_cast<std::uint16_t>(ConfigCursor),
                          static_cast<std::uint16_t>(ImageValueAt(ConfigCursor)))) {
                SleepMilliseconds(100);
                CommitLineChanges();
                SleepMilliseconds(300);
            }
            // Even a failed rewrite must be checked again by the second pass.
            FirstPassRewrote = true;
        }
        StepProgress();
        ++ConfigCursor;
        advance = ConfigCursor >= windowBase + ConfiguredRegisterEnd;
        break;
    case PrepareSecondPassState:
        SetProgress(0);
        AppendLog(QStringLiteral("Seconda verifica in corso "));
        ConfigCursor = windowBase + ConfiguredRegisterBegin;
        break;
    case SecondPassState:
        // Nothing was rewritten: the first pass already found every register right.
        if (FirstPassRewrote) {
            if (ReadDiffersFromImage(ConfigCursor)) {
                AppendLog(RegisterLineText(static_cast<std::uint16_t>(ConfigCursor), LineReply));
                SecondPassMismatch = true;
            }
            StepProgress();
        }
        ++ConfigCursor;
        advance = ConfigCursor >= windowBase + ConfiguredRegisterEnd;
        break;
    case VerdictState:
        if (SecondPassMismatch) {
            AppendLog(QStringLiteral("Configurazione errata, ripetere l'operazione "));
        } else {
            if (FirstPassRewrote)
                AppendLog(QStringLiteral("Configurazione verificata... ok "));
            if (CheckBox1->isChecked())
                Button13Click(Sender);
            else
                ClearLineErrorWords();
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

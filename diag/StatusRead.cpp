// The status read: the encoder's status and error bits as a verdict on the
// main page and a decoded list on the diagnostics page.
#include "window/Form1.h"
#include "diag/Diag.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "link/WireChain.h"
#include "link/EncoderFamily.h"
#include "link/RegisterPresence.h"
#include "window/HandlerFrame.h"

bool StatusReadAnswered = false;

namespace {
enum class Verdict { NoError, Warning, Unreadable };

// The verdict of words or registers that were read.
Verdict ShowReadVerdict(TForm1 *form, bool warning)
{
    if (warning) {
        form->Image14->AssignBitmapOf(form->Image4);
        form->Label9->setText(form->Label14->text());
        form->Memo1->Append(form->Label14->text());
    } else {
        form->Image14->AssignBitmapOf(form->Image2);
        form->Label9->setText(form->Label12->text());
        form->Memo1->Append(form->Label12->text());
    }
    return warning ? Verdict::Warning : Verdict::NoError;
}

Verdict ReadLineStatus(TForm1 *form)
{
    form->Label9->setVisible(false);
    SleepMilliseconds(300);
    if (!LineRead(ReadWord, SpStatusAddress))
        return Verdict::Unreadable;
    SpStatusWord = LineReply;
    if (!LineRead(ReadWord, EeStatusAddress))
        return Verdict::Unreadable;
    EeStatusWord = LineReply;
    const bool warning = (SpStatusWord & SpErrorBits) != 0 || (EeStatusWord & EeErrorBits) != 0;
    const Verdict verdict = ShowReadVerdict(form, warning);
    if (warning)
        ListLineStatusBits();
    return verdict;
}

Verdict ReadRegisterStatus(TForm1 *form)
{
    // Each read runs only while the chain holds.
    WireStepOk = true;
    for (std::uint8_t reg : StatusRegisters)
        ChainReadRegisterOnce(reg);
    if (!WireStepOk)
        return Verdict::Unreadable;
    // An encoder that is not there gives 0xFF for every status byte: no status at all.
    if (!RegisterEncoderStillAnswers(WireReadBuffer[ControllerStatusRegister]))
        return Verdict::Unreadable;
    // The three ic_st bits are healthy at exactly 1 (position ok, no error).
    const bool warning = (WireReadBuffer[InterpolatorStatusRegister] & InterpolatorStatusCountedBits) != PositionOkStatusBit ||
                         WireReadBuffer[ControllerErrorRegister] != 0 ||
                         (WireReadBuffer[ControllerStatusRegister] & ControllerStatusCountedBits) != 0;
    const Verdict verdict = ShowReadVerdict(form, warning);
    if (warning)
        ListRegisterStatusBits();
    return verdict;
}
} // namespace

void TForm1::Button4Click(QObject *Sender)
{
    const HandlerFrame frame(Sender);
    Image14->setVisible(false);
    Image14->AssignBitmapOf(Image3);
    Memo1->Clear();

    Verdict verdict = Verdict::Unreadable;
    if (FamilyLineRotary)
        verdict = ReadLineStatus(this);
    else if (FamilyRegister)
        verdict = ReadRegisterStatus(this);
    StatusReadAnswered = verdict != Verdict::Unreadable;
    if (verdict != Verdict::Unreadable) {
        Label9->setVisible(true);
        Memo1->GoToTextEnd();
    }

    Image14->setVisible(true);
}

// Connecting the encoder: which family is attached, the main page laid out for
// it, whether the encoder answers, and the read-back of its configuration.
#include "window/Form1.h"
#include "window/StatusLine.h"
#include "window/PositionDisplayPause.h"
#include "kit/Kit.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/ConnectionLayout.h"
#include "params/Params.h"

bool EncoderAnswered = false;

namespace {
void AlignButtonFrames(TForm1 *form)
{
    for (auto [frame, button] : {std::pair{form->Rectangle5, form->Button4}, std::pair{form->Rectangle6, form->Button5},
                                 std::pair{form->Rectangle7, form->Button6}})
        frame->move(button->x(), button->y() + 1);
}
} // namespace

void TForm1::Button2Click(QObject *Sender)
{
    FamilyLineRotary = false;
    FamilyRegister = false;
    EncoderAnswered = false;
    Panel1->setVisible(true);

    const int family = ComboBox1->ItemIndex();
    if (KitConnected && family == 1)
        FamilyRegister = true;
    else if (KitConnected && family == 0)
        FamilyLineRotary = true;

    if (FamilyRegister || FamilyLineRotary)
        LayOutMainPageFor(this, FamilyRegister ? MainPageLayout::Register : MainPageLayout::LineRotary);

    if (FamilyRegister) {
        EncoderAnswered = RegisterEncoderAnswers();
        Button11->setEnabled(false);
    } else if (FamilyLineRotary) {
        EncoderAnswered = LineRead(ReadWord, SpStatusAddress);
        Button11->setEnabled(true);
    }

    AlignButtonFrames(this);

    if (EncoderAnswered) {
        Image9->setEnabled(true);
        Image28->setEnabled(true);
        Memo1->Clear();
        Image8->AssignBitmapOf(Image2);
        if (FamilyLineRotary)
            ReadLineConfiguration(Sender);
        else
            ReadRegisterConfiguration(Sender);
        // An encoder that went away during its read-back, or left any of its
        // reads unanswered, has not answered after all.
        EncoderAnswered = FamilyRegister ? !RegisterEncoderLost : LineReadBackComplete;
        if (EncoderAnswered)
            Panel1->setEnabled(true);
    }
    if (!EncoderAnswered) {
        // A display left running would go on showing the last count of an
        // encoder that no longer answers: stop it while the family is known.
        StopPositionDisplay(Sender);
        // An encoder that does not answer is no family: the display and the
        // parameter handlers leave it alone until the next connection.
        FamilyLineRotary = false;
        FamilyRegister = false;
        Image8->AssignBitmapOf(Image3);
        Panel1->setEnabled(false);
        Image9->setEnabled(false);
        Image28->setEnabled(false);
    }

    Panel2->setVisible(false);
    Image8->setVisible(true);
    // The status mark keeps what the read-back's status read gave it.
    for (TImage *mark : {Image10, Image11, Image12, Image13, Image17, Image18})
        mark->setVisible(false);
    if (KitConnected)
        ShowEncoderState(EncoderAnswered ? EncoderState::Connected : EncoderState::NotAnswering);
}

// The family list's change connects the kit at the family's clock grade, then
// the encoder: it lives with the encoder's connection, which builds on the kit's.
void TForm1::ComboBox1Change(QObject *Sender)
{
    Button1Click(Sender);
    if (KitDeviceTable[ActiveKitIndex].open)
        Button2Click(Sender);
}

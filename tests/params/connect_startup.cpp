// Start-up and the encoder's "Connect" in the delivered configuration, on the
// bench with a kit and a line-family encoder in its factory state.
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class ConnectStartupTest : public ToolFixture {};

TEST_F(ConnectStartupTest, StartUpConnectsTheEncoderThenHidesTheMainPage)
{
    // Only a line-family encoder is on the bench; the decoded log shows each of its reads as
    // address, arrow and value.
    attachLineEncoder();
    TForm1 &form = startTool();

    // Selecting the family entry ran the kit and the encoder connection.
    EXPECT_THAT(decoded(), ElementsAre("R 0x809A -> 0x0000", "R 0x8046 -> 0x1000", "R 0x8054 -> 0x00",
                                       "R 0x8052 -> 0x26", "R 0x8055 -> 0x1A", "R 0x809A -> 0x0000",
                                       "R 0x809C -> 0x0000"));
    // The kit's "Connect" that ends the start-up hides the page again.
    EXPECT_FALSE(IsShown(form.Panel1));
    // Neither the panels nor the connection mark stay visible, but Button2 is ready for the user's
    // Connect.
    EXPECT_FALSE(IsShown(form.Panel2));
    EXPECT_FALSE(IsShown(form.Image8));
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_FALSE(form.Timer1->Enabled());
}

TEST_F(ConnectStartupTest, ConnectShowsTheFactoryConfiguration)
{
    attachLineEncoder();
    TForm1 &form = startTool();
    clearDecoded();
    form.Button2->click();

    EXPECT_TRUE(IsShown(form.Panel1));
    EXPECT_TRUE(form.Panel1->isEnabled());
    EXPECT_TRUE(IsShown(form.Image8));
    EXPECT_EQ(form.Image8->BitmapSource(), form.Image2);
    EXPECT_EQ(form.Edit2->text(), "1024");
    // The factory direction is Standard, which DirectionStandard below mirrors.
    EXPECT_EQ(form.ComboBox3->currentText(), "Standard");
    EXPECT_EQ(form.ComboBox4->ItemIndex(), 0);
    EXPECT_TRUE(form.ComboBox4->currentText().startsWith(QString::fromUtf8("90°el")));
    EXPECT_EQ(form.ComboBox6->Items(), (QStringList{"5859rpm (100KHz)", "12000rpm (204KHz)"}));
    EXPECT_EQ(form.ComboBox6->ItemIndex(), 1);  // divider 26: 231481 Hz
    EXPECT_EQ(MaxFrequencyLimit, 225280);
    EXPECT_EQ(LineResolution, 4096u);
    EXPECT_TRUE(DirectionStandard);

    EXPECT_EQ(form.Image14->BitmapSource(), form.Image2);
    EXPECT_TRUE(IsShown(form.Image14));
    EXPECT_TRUE(IsShown(form.Label9));
    // The status line copies Label12's text, and Memo1 holds exactly that one line.
    EXPECT_EQ(form.Label9->text(), form.Label12->text());
    EXPECT_EQ(memo1Lines(), QStringList{form.Label12->text()});

    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Image28->isEnabled());
    EXPECT_FALSE(form.Timer1->Enabled());  // the user starts the display
    // After a clean Connect every row's result mark is hidden; only the status mark Image14 is
    // shown.
    for (TImage *mark : {form.Image10, form.Image11, form.Image12, form.Image13, form.Image17, form.Image18})
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
    EXPECT_THAT(decodedWrites(), IsEmpty());
    // Connect reads 0x8055 again and gets 0x1A, which is 26, the divider noted at the speed entry.
    EXPECT_THAT(decoded(), Contains("R 0x8055 -> 0x1A"));
}

TEST_F(ConnectStartupTest, TheLineFamilyHasNoOutputCircuitRow)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();

    // The line family hides the output circuit label and list but shows the index position row.
    EXPECT_FALSE(IsShown(form.Label16));
    EXPECT_FALSE(IsShown(form.ComboBox5));
    EXPECT_TRUE(IsShown(form.Label7));
    EXPECT_TRUE(IsShown(form.Button3));
    EXPECT_TRUE(IsShown(form.Rectangle4));
    // Rows below sit 40 pixels higher than with the register family's output circuit row.
    EXPECT_EQ(form.Label17->y(), 210);
    for (QWidget *control : {static_cast<QWidget *>(form.ComboBox6), static_cast<QWidget *>(form.Image18),
                             static_cast<QWidget *>(form.Label20)})
        EXPECT_EQ(control->y(), 206);
    EXPECT_EQ(form.Label8->y(), 250);
    EXPECT_EQ(form.Label9->y(), 250);
    EXPECT_EQ(form.Button4->y(), 245);
    EXPECT_EQ(form.Button5->y(), 245);
    EXPECT_EQ(form.Image14->y(), 246);
    EXPECT_EQ(form.Button6->y(), 285);
    // Each rectangle sits one pixel below its button.
    EXPECT_EQ(form.Rectangle5->pos(), form.Button4->pos() + QPoint(0, 1));
    EXPECT_EQ(form.Rectangle6->pos(), form.Button5->pos() + QPoint(0, 1));
    EXPECT_EQ(form.Rectangle7->pos(), form.Button6->pos() + QPoint(0, 1));
    EXPECT_TRUE(form.Button11->isEnabled());
}

TEST_F(ConnectStartupTest, CaptionsAreCopiedFromTheTextStoreWhenConnecting)
{
    attachLineEncoder();
    TForm1 &form = startTool();
    // The captions are overwritten after start-up, so their text can reach the row labels only if
    // Connect copies it.
    form.Label34->setText("res-now");
    form.Label36->setText("index-now");
    form.Label38->setText("speed-now");
    form.Label22->setText("line-hint-now");
    // Label21 is set too, but the line family's speed hint is taken from Label22.
    form.Label21->setText("register-hint-now");
    form.Button2->click();

    EXPECT_EQ(form.Label4->text(), "res-now");
    EXPECT_EQ(form.Label6->text(), "index-now");
    EXPECT_EQ(form.Label17->text(), "speed-now");
    EXPECT_EQ(form.Label20->text(), "line-hint-now");
}

TEST_F(ConnectStartupTest, AnEncoderThatDoesNotAnswerIsNotReadBack)
{
    // The encoder never replies, so Connect stops after its first check and reads nothing back.
    attachLineEncoder().setReplyFault(bench::ReplyFault::Missing);
    TForm1 &form = startTool();
    clearDecoded();
    form.Button2->click();

    EXPECT_EQ(form.Image8->BitmapSource(), form.Image3);
    EXPECT_TRUE(IsShown(form.Image8));
    EXPECT_TRUE(IsShown(form.Panel1));
    EXPECT_FALSE(form.Panel1->isEnabled());
    EXPECT_FALSE(form.Image9->isEnabled());
    EXPECT_FALSE(form.Image28->isEnabled());
    // Edit2 shows 0 because nothing was read back.
    EXPECT_EQ(form.Edit2->text(), "0");
    EXPECT_FALSE(FamilyRegister);
    EXPECT_FALSE(FamilyLineRotary);
    EXPECT_EQ(decoded().size(), 1u);  // the check, nothing read back
}

TEST_F(ConnectStartupTest, WithoutAKitNoFamilyIsChosenAndNothingIsSent)
{
    attachLineEncoder();
    TForm1 &form = startTool();
    // With every kit removed and Button1's handler run, Connect finds no family and sends no
    // traffic.
    removeAllKits();
    form.Button1Click(form.Button1);
    clearDecoded();
    form.Button2Click(form.Button2);

    EXPECT_FALSE(FamilyLineRotary);
    EXPECT_FALSE(FamilyRegister);
    EXPECT_EQ(form.Image8->BitmapSource(), form.Image3);
    EXPECT_TRUE(IsShown(form.Panel1));
    EXPECT_FALSE(form.Panel1->isEnabled());
    EXPECT_THAT(decoded(), IsEmpty());
}

TEST_F(ConnectStartupTest, ConnectingAgainHidesTheMarksButKeepsTheStatusMark)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    // Marks made visible by hand must be hidden again by the next Connect.
    form.Image10->setVisible(true);
    form.Image18->setVisible(true);
    form.Panel2->setVisible(true);
    // A non-zero first error word makes the status mark show Image4 after Connect, instead of
    // being hidden.
    lineEncoder->setErrorWords(0x0800, 0);
    form.Button2->click();

    EXPECT_FALSE(IsShown(form.Image10));
    EXPECT_FALSE(IsShown(form.Image18));
    EXPECT_FALSE(IsShown(form.Panel2));
    EXPECT_TRUE(IsShown(form.Image14));
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image4);
}

} // namespace

// The kit's and the encoder's state in words, driven on the bench: no kit, a
// refused open, a kit unplugged while in use and plugged in again, a silent
// encoder; in English and in Italian.
#include "app/KitReturnWatch.h"
#include "window/StatusLine.h"
#include "tests/support/ToolFixture.h"

#include <QFontMetrics>

#include <ostream>
#include <string>

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {
// The expected words are kept here once because the single tests and the parameterised watch test
// below both check the no-kit and lost texts; each English text goes with the Italian text after
// it.
const char *const NoKitEnglish =
    "No kit found: plug the kit in (it is taken up by itself), check the udev rule (README) or start with --bench.";
const char *const NoKitItalian = "Nessun kit trovato: collegare il kit (viene preso da solo), verificare la regola "
                                 "udev (README) o avviare con --bench.";
const char *const LostEnglish = "Kit lost: it is no longer plugged in. Plug it in again: it is taken up by itself.";
const char *const LostItalian = "Kit perso: non è più collegato. Ricollegarlo: viene ripreso da solo.";
const char *const SilentEnglish =
    "Kit connected. The encoder does not answer: check its cable and supply, then press Connect.";
const char *const SilentItalian =
    "Kit connesso. L'encoder non risponde: verificarne cavo e alimentazione, poi premere Connetti.";
} // namespace

class KitStateWordsTest : public ToolFixture {
protected:
    // Returns the line's text and, on every read, also checks that it fits: the text is laid out
    // word-wrapped at the label's width, and the expectation fails if the wrapped text is taller
    // than the label.
    std::string statusLine() const
    {
        const TLabel *line = Form1->StatusLine;
        // The 10000-pixel height only gives the layout room, so the rectangle's height is what the
        // wrapped text needs, not a clipped value; the width is the label's own, so the wrapping
        // matches the window.
        const QRect needed = QFontMetrics(line->font())
                                 .boundingRect(QRect(0, 0, line->width(), 10000), Qt::TextWordWrap, line->text());
        EXPECT_LE(needed.height(), line->height()) << "the words fit the line: " << line->text().toStdString();
        return line->text().toStdString();
    }

    // The line in English, then in Italian after the Italian flag, and in
    // English again after the English one.
    void expectWords(const char *english, const char *italian)
    {
        EXPECT_EQ(statusLine(), english);
        Form1->Image15->OnClick();
        EXPECT_EQ(statusLine(), italian);
        Form1->Image1->OnClick();
        // Checking English again shows that the flag really replaces the words, and does not just
        // leave the Italian in place from before.
        EXPECT_EQ(statusLine(), english);
    }
    // True only when the mark is shown and its bitmap comes from the given picture; the tests pair
    // Image2 with connected states and Image3 with no-kit, refused, lost and silent states.
    bool shows(const TImage *mark, const TImage *picture) const
    {
        return IsShown(mark) && mark->BitmapSource() == picture;
    }
    // Calls the handlers directly with their own sender, so tick fires Timer1's handler exactly
    // once, without waiting for a real timer.
    void startPositionDisplay() { Form1->Image9Click(Form1->Image9); }
    void tick() { Form1->Timer1->OnTimer(); }
};

TEST_F(KitStateWordsTest, NoKitSaysToPlugItInCheckTheRuleOrUseTheBench)
{
    // The kits are removed before start-up, so the start-up connection finds none.
    removeAllKits();
    TForm1 &form = startTool();

    EXPECT_TRUE(shows(form.Image7, form.Image3));
    EXPECT_TRUE(IsShown(form.StatusLine));
    expectWords(NoKitEnglish, NoKitItalian);
    // The kit mark's tooltip carries the same English words as the line.
    EXPECT_EQ(form.Image7->toolTip().toStdString(), NoKitEnglish);
}

TEST_F(KitStateWordsTest, ARefusedOpenSaysTheKitCannotBeOpened)
{
    startTool();
    // The failure is armed after start-up, so only the OpenEx from Button1's connect is refused,
    // and the start-up connection is not.
    failNext(bench::DriverOp::OpenEx, ft::DeviceNotOpened);

    form().Button1->click();

    EXPECT_TRUE(shows(form().Image7, form().Image3));
    expectWords("The kit cannot be opened. Close any program that uses it, replug it and press Connect.",
                "Il kit non si apre. Chiudere ogni programma che lo usa, ricollegarlo e premere Connetti.");
}

TEST_F(KitStateWordsTest, AKitThatOpensButDoesNotSetUpSaysSo)
{
    startTool();
    failNext(bench::DriverOp::SetBitMode, ft::IoError);

    form().Button1->click();

    // Only the start of the text is fixed here; the rest of the words are not checked.
    EXPECT_THAT(statusLine(), StartsWith("The kit opens but does not respond"));
}

TEST_F(KitStateWordsTest, AfterStartUpTheLineAsksForTheEncodersConnectAndThenSaysItIsConnected)
{
    // The encoder is attached before start-up, yet start-up connects only the kit: the line asks
    // for the encoder's Connect until Button2 is pressed.
    attachLineEncoder();
    TForm1 &form = startTool();
    expectWords("Kit connected. Press Connect beside Encoder to read the encoder.",
                "Kit connesso. Premere Connetti accanto a Encoder per leggere l'encoder.");

    form.Button2->click();

    expectWords("Kit connected. Encoder connected.", "Kit connesso. Encoder connesso.");
    EXPECT_EQ(form.Image8->toolTip(), QStringLiteral("Encoder connected."));
}

TEST_F(KitStateWordsTest, ASilentEncoderSaysItDoesNotAnswerUntilOneAnswers)
{
    // With nothing on the wires, Button2's connect gets no answer.
    TForm1 &form = startTool();  // no encoder on the wires

    form.Button2->click();

    EXPECT_TRUE(shows(form.Image8, form.Image3));
    expectWords(SilentEnglish, SilentItalian);
    EXPECT_THAT(form.Image8->toolTip().toStdString(), StartsWith("The encoder does not answer"));

    attachLineEncoder();
    // Once an encoder is attached, a second press of the encoder's Connect alone clears the silent
    // state; the kit is not connected again.
    form.Button2->click();
    EXPECT_TRUE(shows(form.Image8, form.Image2));
    EXPECT_EQ(statusLine(), "Kit connected. Encoder connected.");
}

TEST_F(KitStateWordsTest, AKitUnpluggedWhileInUseIsLostAndTheMarksStopShowingTicks)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    startPositionDisplay();
    tick();
    // These are ASSERTs, so the loss checks below only run once both marks are known to start out
    // connected.
    ASSERT_TRUE(shows(form.Image7, form.Image2));
    ASSERT_TRUE(shows(form.Image8, form.Image2));

    bench.unplug(0);
    // Unplugging alone changes nothing on screen; the next timer tick is what finds the kit gone.
    tick();

    EXPECT_TRUE(shows(form.Image7, form.Image3));
    EXPECT_TRUE(shows(form.Image8, form.Image3));
    expectWords(LostEnglish, LostItalian);
    EXPECT_EQ(form.Image8->toolTip().toStdString(), LostEnglish);
    // The position field shows question marks once the kit is lost.
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("? ? ?"));

    // Plugged in again: the kit's Connect makes it usable, the encoder's reads it.
    bench.plug(0);
    // Plugging the kit in again is not enough here: Button1 brings the kit back, and the encoder
    // still needs its own Connect.
    form.Button1->click();
    EXPECT_TRUE(shows(form.Image7, form.Image2));
    EXPECT_EQ(statusLine(), "Kit connected. Press Connect beside Encoder to read the encoder.");
    form.Button2->click();
    EXPECT_TRUE(shows(form.Image8, form.Image2));
    EXPECT_EQ(statusLine(), "Kit connected. Encoder connected.");
}

// The words promise that no Connect is needed: the window's watch alone
// takes the kit up again, whether it was lost or never found.
struct KitTakenUpCase {
    const char *name;
    // Chooses the start: true means connect and then unplug (lost), false means start with no kit
    // (never found).
    bool presentAtStart;
    const char *english;
    const char *italian;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const KitTakenUpCase &c, std::ostream *out) { *out << c.name; }

class KitTakenUpTest : public KitStateWordsTest, public ::testing::WithParamInterface<KitTakenUpCase> {};

TEST_P(KitTakenUpTest, AKitPluggedInIsTakenUpByTheWatchAloneAsTheWordsSay)
{
    const KitTakenUpCase &c = GetParam();
    attachLineEncoder();
    if (c.presentAtStart) {
        TForm1 &form = startAndConnect();
        bench.unplug(0);
        // Button4's handler is called directly, so its status read meets the unplugged kit and
        // reports the loss.
        form.Button4Click(form.Button4);   // the status read finds the kit gone
    } else {
        removeAllKits();
        startTool();
    }
    expectWords(c.english, c.italian);
    // A watch run with no kit listed must leave the words as they are.
    WatchForReturnedKit();
    EXPECT_EQ(statusLine(), c.english) << "nothing listed, nothing taken up";

    if (c.presentAtStart)
        bench.plug(0);
    else
        addKit();
    // A second watch run after the kit appears takes it up without any Connect press.
    WatchForReturnedKit();

    EXPECT_TRUE(shows(form().Image7, form().Image2));
    EXPECT_EQ(statusLine(), "Kit connected. Press Connect beside Encoder to read the encoder.");
}

INSTANTIATE_TEST_SUITE_P(
    LostOrNeverFound, KitTakenUpTest,
    ::testing::Values(KitTakenUpCase{"Lost", true, LostEnglish, LostItalian},
                      KitTakenUpCase{"NeverFound", false, NoKitEnglish, NoKitItalian}),
    [](const ::testing::TestParamInfo<KitTakenUpCase> &info) { return std::string(info.param.name); });

TEST_F(KitStateWordsTest, AFailedStepOfAKitStillPluggedInDoesNotCallItLost)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    startPositionDisplay();

    // A single Write fails while the kit stays plugged in; the tick meets that failure, yet both
    // marks and the line stay connected, and the error appears only in Memo3's log.
    failNext(bench::DriverOp::Write, ft::IoError);
    tick();

    EXPECT_TRUE(shows(form.Image7, form.Image2));
    EXPECT_TRUE(shows(form.Image8, form.Image2));
    EXPECT_EQ(statusLine(), "Kit connected. Encoder connected.");
    EXPECT_THAT(memo3Lines().join('\n').toStdString(), HasSubstr("Error: I/O error using SPI_WriteBytes"));
}

// The service build on the bench window: the configuration page's power-cycle
// prompt answered with the bench's "Power cycle", and registers that will not
// hold, chosen on the bench.
#include "tests/benchwindow/BenchModeFixture.h"

#include "bench/window/Placement.h"
#include "tuning/Tuning.h"
#include "tests/support/QStringPrinting.h"

#include <QScreen>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// PromptStep is the ConfigStep the run reaches just before the prompt. One more Timer3 tick after
// it shows Panel4.
constexpr int PromptStep = 4;
// This bound ends every ticking loop, so a run that never reaches its step fails instead of
// hanging.
constexpr int MaxTicks = 400;

class BenchModeServiceTest : public BenchModeFixture {
protected:
    // Each test starts with the encoder connected, Button11's page open, and CheckBox1 off. Memo3
    // is cleared so that it holds only the run's own lines.
    void SetUp() override
    {
        startBench();
        startAndConnect();
        Form1->Button11Click(Form1->Button11);
        Form1->CheckBox1->setChecked(false);  // no calibration afterwards
        window().refresh();
        Form1->Memo3->Clear();
    }
    void tickUntil(int step)
    {
        // The loop stops at the first of three things: Timer3 stops, ConfigStep reaches the step,
        // or MaxTicks is hit.
        for (int ticks = 0; Form1->Timer3->Enabled() && ConfigStep != step && ticks < MaxTicks; ++ticks)
            Form1->Timer3Timer(Form1->Timer3);
    }
    // Writes the set and stops at the prompt, shown.
    void configureUpToThePrompt()
    {
        Form1->Button12Click(Form1->Button12);
        tickUntil(PromptStep);
        Form1->Timer3Timer(Form1->Timer3);
        ASSERT_TRUE(IsShown(Form1->Panel4));
    }
    void answerThePromptAndFinish(bool powerCycleOnTheBench)
    {
        // Without the bench's power cycle, Button16 goes on with the encoder still holding what
        // was just written.
        if (powerCycleOnTheBench)
            window().powerCycle->click();
        Form1->Button16Click(Form1->Button16);
        // Passing -1 ticks on until the run stops Timer3, or until MaxTicks.
        tickUntil(-1);
    }
    // After a rewrite the prompt comes once more: answered on the bench too.
    void answerTheSecondPromptAndFinish()
    {
        ASSERT_TRUE(IsShown(Form1->Panel4));
        ASSERT_EQ(ConfigStep, PromptStep);
        answerThePromptAndFinish(true);
    }
    QStringList memo3() const { return Form1->Memo3->Lines(); }
};

// This line ends a verification that rewrote registers, and the prompt then comes back.
const QString AskAgain = QStringLiteral("Registri riscritti: spegnere e accendere di nuovo l'encoder ");

TEST_F(BenchModeServiceTest, ThePowerCycleOnTheBenchAnswersThePrompt)
{
    configureUpToThePrompt();
    answerThePromptAndFinish(true);
    EXPECT_THAT(memo3(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                     "Verifica in corso ", "Seconda verifica in corso "));
    EXPECT_FALSE(IsShown(Form1->Panel4));
}

TEST_F(BenchModeServiceTest, ARegisterThatForgetsAtEveryPowerCycleIsFoundRewrittenAndFoundAgain)
{
    // The fault address is chosen before its value is read, so `before` is the value the power
    // cycle restores.
    window().ignoredAddress->setValue(0x804A);
    const QString before = memoryValue("0x804A");
    window().lineForgetsAtPowerCycle->click();
    configureUpToThePrompt();
    ASSERT_NE(memoryValue("0x804A"), before);

    answerThePromptAndFinish(true);
    EXPECT_EQ(memo3().at(3), "Verifica in corso ");
    // mid(2) drops the "0x" of the memory table's text, which is how the log writes the value.
    EXPECT_EQ(memo3().at(4), "reg.0x804A -> " + before.mid(2));
    EXPECT_EQ(memo3().back(), AskAgain);
    // Rewritten: the working copy holds the set until the next power cycle.
    EXPECT_NE(memoryValue("0x804A"), before);

    answerTheSecondPromptAndFinish();
    EXPECT_THAT(memo3().mid(5), ElementsAre(AskAgain, "Seconda verifica in corso ", "reg.0x804A -> " + before.mid(2),
                                            "Configurazione errata, ripetere l'operazione "));
}

// Without a power cycle, the verification reads the written value back. The forgetful register is
// never reported.
TEST_F(BenchModeServiceTest, WithoutThePowerCycleTheForgetfulRegisterGoesUnnoticed)
{
    window().ignoredAddress->setValue(0x804A);
    window().lineForgetsAtPowerCycle->click();
    configureUpToThePrompt();
    answerThePromptAndFinish(false);
    EXPECT_FALSE(memo3().join('\n').contains("reg.0x804A"));
}

// 0x805B never takes the write, so both verifications report the same stuck value and the run ends
// in the failure line.
TEST_F(BenchModeServiceTest, ARegisterThatIgnoresWritesCannotBeCorrected)
{
    window().ignoredAddress->setValue(0x805B);
    const QString stuck = memoryValue("0x805B");
    window().ignoresWrites->click();
    configureUpToThePrompt();
    answerThePromptAndFinish(true);
    answerTheSecondPromptAndFinish();

    const QString line = "reg.0x805B -> " + stuck.mid(2);
    EXPECT_THAT(memo3(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                     "Verifica in corso ", line, AskAgain, "Seconda verifica in corso ", line,
                                     "Configurazione errata, ripetere l'operazione "));
}

TEST_F(BenchModeServiceTest, UnpluggingTheKitInTheMiddleOfTheWritePassIsSurvived)
{
    Form1->Button12Click(Form1->Button12);
    // The ten ticks are in the write pass when the kit is unplugged.
    for (int tick = 0; tick < 10; ++tick)
        Form1->Timer3Timer(Form1->Timer3);
    window().kitPlugged->click();
    const bench::Nanos unplugged = session().now();
    int ticks = 0;
    for (; Form1->Timer3->Enabled() && !IsShown(Form1->Panel4) && ticks < MaxTicks; ++ticks)
        Form1->Timer3Timer(Form1->Timer3);

    // The first failed write ends the run with the failure text, and nothing waits long.
    EXPECT_LT(ticks, MaxTicks);
    EXPECT_FALSE(Form1->Timer3->Enabled());
    EXPECT_LT(session().now() - unplugged, 30'000 * bench::kNanosPerMilli);
    // failureLine(4) is the prefix of status 4, the status the driver page lists as "IO error
    // (4)". It must appear exactly once.
    EXPECT_EQ(memo3().filter(failureLine(4)).size(), 1);
    EXPECT_EQ(memo3().constLast(), QStringLiteral("Configurazione errata, ripetere l'operazione "));

    window().kitPlugged->click();
    // Plugged back in, the kit's Connect alone makes Image7 show Image2 again.
    Form1->Button1Click(Form1->Button1);
    EXPECT_EQ(Form1->Image7->BitmapSource(), Form1->Image2);
}

// Reuses the service helpers with its own SetUp: the tool is shown but not connected, and events
// are processed so the bench takes its place.
class BenchModeWindowsTest : public BenchModeServiceTest {
protected:
    void SetUp() override
    {
        startBench();
        startTool();
        Form1->show();
        QApplication::processEvents();
    }
    // The kit and encoder rows of the tool, on the screen.
    static QRect connectionControls()
    {
        QRect controls;
        // Joins the eight controls of the kit row and the encoder row into one rectangle in screen
        // coordinates.
        for (const QWidget *control : std::initializer_list<const QWidget *>{
                 Form1->Label1, Form1->ComboBox2, Form1->Button1, Form1->Image7, Form1->Label3, Form1->ComboBox1,
                 Form1->Button2, Form1->Image8})
            controls |= QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
        return controls;
    }
    // Beside the tool when the screen has room (the offscreen screen is small),
    // and never over the tool's connection controls.
    void expectPlacedBesideTheTool()
    {
        const QRect room = Form1->screen()->availableGeometry();
        const QRect bench = window().frameGeometry();
        EXPECT_FALSE(bench.intersects(connectionControls()));
        EXPECT_TRUE(room.contains(bench.topLeft()));
        // The bench must clear the whole tool only when the tool, the gap and the bench fit side
        // by side in the available width.
        if (Form1->frameGeometry().width() + bench::kGapBesideTheTool + bench.width() <= room.width()) {
            EXPECT_FALSE(bench.intersects(Form1->frameGeometry()));
        }
    }
};

TEST_F(BenchModeWindowsTest, TheBenchOpensBesideTheToolAndMovesAlongWhenItWidens)
{
    EXPECT_TRUE(window().isVisible());
    expectPlacedBesideTheTool();
    const QRect before = window().frameGeometry();

    // The configuration page and a move of (-7, 5) both change the tool's frame, and the bench
    // must stay in place beside it.
    Form1->Button11Click(Form1->Button11);
    Form1->move(Form1->pos() + QPoint(-7, 5));
    QApplication::processEvents();

    expectPlacedBesideTheTool();
    EXPECT_NE(window().frameGeometry(), before) << "the bench moved along";
}

TEST_F(BenchModeWindowsTest, ThePowerCyclePromptIsPointedOutOnTheBenchWhileItShows)
{
    Form1->Button2Click(Form1->Button2);
    Form1->Button11Click(Form1->Button11);
    // The hint is hidden before the prompt, shown while Panel4 is up, and hidden again once the
    // run is answered and finished.
    EXPECT_FALSE(window().operatorHint->isVisible());

    configureUpToThePrompt();
    EXPECT_TRUE(window().operatorHint->isVisible());
    EXPECT_EQ(window().operatorHint->text(), "The tool asks for a power cycle of the encoder: press \"Power cycle\" "
                                             "below, then the tool's button.");

    answerThePromptAndFinish(true);
    EXPECT_FALSE(window().operatorHint->isVisible());
}

// The calibration marks beside DGAIN ... AOFFC.
std::vector<TImage *> CalibrationMarks()
{
    // The marks come in the order of the results neverSettles picks: index 0 here is result 0.
    return {Form1->Image16, Form1->Image19, Form1->Image20, Form1->Image21,
            Form1->Image22, Form1->Image23, Form1->Image24};
}

// Uses the service SetUp, so Button13 starts calibration on an encoder that is already connected.
class BenchModeCalibrationTest : public BenchModeServiceTest, public ::testing::WithParamInterface<int> {
protected:
    // Timer2 ticks until the serial-number prompt concludes the run; 0 if it never does.
    int ticksUntilConcluded(int maxTicks)
    {
        for (int tick = 1; tick <= maxTicks; ++tick) {
            Form1->Timer2Timer(Form1->Timer2);
            if (IsShown(Form1->Panel7))
                return tick;
        }
        return 0;
    }
};

TEST_P(BenchModeCalibrationTest, AResultChosenOnTheBenchNeverSettlesAndTheRunNeverConcludes)
{
    const int result = GetParam();
    // Index 0 of neverSettles means every result settles, so result n is entry n+1.
    window().neverSettles->setCurrentIndex(result + 1);
    Form1->Button13Click(Form1->Button13);

    EXPECT_EQ(ticksUntilConcluded(150), 0);
    const std::vector<TImage *> marks = CalibrationMarks();
    for (int i = 0; i < static_cast<int>(marks.size()); ++i)
        EXPECT_EQ(marks[static_cast<std::size_t>(i)]->BitmapSource(), i == result ? Form1->Image25 : Form1->Image2)
            << "result " << i;
}

INSTANTIATE_TEST_SUITE_P(Results, BenchModeCalibrationTest, ::testing::Values(0, 3, 6));

TEST_F(BenchModeCalibrationTest, WithAllSettlingTheRunConcludes)
{
    // Choosing a result and then going back to index 0 must leave no result unsettled.
    window().neverSettles->setCurrentIndex(3);
    window().neverSettles->setCurrentIndex(0);
    Form1->Button13Click(Form1->Button13);
    EXPECT_GT(ticksUntilConcluded(150), 0);
}

} // namespace

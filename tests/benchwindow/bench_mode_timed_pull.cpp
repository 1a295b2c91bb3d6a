// A kit pulled while the tool works, armed on the bench window before the
// tool's action (the bench window cannot be clicked while the tool blocks):
// what the encoder got, and what the tool says.
#include "tests/benchwindow/BenchModeFixture.h"

#include "params/OutputParameters.h"
#include "params/Params.h"
#include "sets/SetApply.h"
#include "window/StatusLine.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <tuple>

namespace {
using ::testing::Contains;

class BenchTimedPullTest : public BenchModeFixture {
protected:
    void SetUp() override { startBench(); }
    static bool showsMark(const TImage *mark, const TImage *icon) { return IsShown(mark) && mark->BitmapSource() == icon; }
};

TEST_F(BenchTimedPullTest, TheKitsLeaveTheBusThatLongIntoTheNextActionAndTheToolSaysSo)
{
    TForm1 &form = startAndConnect();
    ASSERT_TRUE(showsMark(form.Image7, form.Image2));
    window().pullDelay->setValue(50);
    window().pullKitsInNextAction->click();
    EXPECT_EQ(window().pullState->text(), QStringLiteral("Armed: the kits leave the bus 50 ms into the next action."));
    // Armed, nothing happens while the tool idles.
    advanceMs(5000);
    window().refresh();
    EXPECT_EQ(window().kitState->text(), QStringLiteral("BENCH0001B: open, MPSSE"));
    EXPECT_TRUE(window().kitPlugged->isChecked());

    // The resolution's word goes out at once; the speed step and the commit
    // come after its 100 ms wait, by which time the kit is gone.
    form.Edit2->setText(QStringLiteral("2048"));
    ApplyResolution(form.Edit2);

    const QStringList traffic = shownTransactions();
    EXPECT_THAT(traffic, Contains(QStringLiteral("W 0x8046=0x2000")));
    for (const QString &line : traffic) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("W 0x80B0"))) << line.toStdString();
    }
    EXPECT_TRUE(logged(ft::IoError));
    EXPECT_TRUE(showsMark(form.Image10, form.Image3));
    EXPECT_EQ(CurrentKitState(), KitState::Lost);
    EXPECT_FALSE(window().kitPlugged->isChecked());
    EXPECT_EQ(window().pullState->text(), QString());
    EXPECT_EQ(window().kitState->text(), QStringLiteral("BENCH0001B: unplugged"));
}

// A row that shows a value is a promise that the encoder holds it: after a
// pull at any moment of a typed resolution or of a set's apply, each row
// either shows what a fresh read-back of the encoder shows, shows nothing, or
// carries the cross with its words.
struct PullCase {
    const char *name;
    bool wholeSet;          // a set applied, else a resolution typed
    int pullAfterMs;
    const char *speedShown;
    const char *speedCross; // the words of the speed row's cross; empty: no cross
};

const char *const NotChanged = "Max speed not changed: see the message log (Ctrl+L).";
const char *const NotReadBack = "Max speed not read back: the encoder may hold another.";

void PrintTo(const PullCase &c, std::ostream *out) { *out << c.name; }

class BenchPulledChangeTest : public BenchTimedPullTest, public ::testing::WithParamInterface<PullCase> {
protected:
    struct Row {
        QString shown;
        bool crossed = false;
        QString words;
    };
    static Row RowOf(const QString &shown, const TImage *mark)
    {
        return {shown, showsMark(mark, Form1->Image3), mark->toolTip()};
    }
};

TEST_P(BenchPulledChangeTest, EachRowShowsWhatTheEncoderHoldsOrNothingOrItsCross)
{
    const PullCase &c = GetParam();
    TForm1 &form = startAndConnect();
    window().pullDelay->setValue(c.pullAfterMs);
    window().pullKitsInNextAction->click();

    if (c.wholeSet) {
        ParameterSet set;
        set.resolution = 2048;
        set.directionStandard = false;
        set.indexLengthDegrees = 180;
        set.indexPosition = 100;
        set.maxSpeedEntry = 1;
        EXPECT_FALSE(ApplyParameterSet(set, &form).applied);
    } else {
        form.Edit2->setText(QStringLiteral("2048"));
        ApplyResolution(form.Edit2);
    }
    ASSERT_EQ(CurrentKitState(), KitState::Lost);
    const Row speed = RowOf(form.ComboBox6->currentText(), form.Image18);
    const Row resolution = RowOf(form.Edit2->text(), form.Image10);
    EXPECT_EQ(speed.shown, QString::fromUtf8(c.speedShown));
    EXPECT_EQ(speed.crossed, *c.speedCross != '\0');
    EXPECT_EQ(speed.words, QString::fromUtf8(c.speedCross));

    // What the encoder holds, as the page shows it after a fresh connection.
    advanceMs(1000);
    window().refresh();
    window().kitPlugged->click();
    form.Button1Click(form.Button1);
    form.Button2Click(form.Button2);
    ASSERT_TRUE(showsMark(form.Image8, form.Image2));
    const QString heldSpeed = form.ComboBox6->currentText();
    const QString heldResolution = form.Edit2->text();

    for (const auto &[name, row, held] : {std::tuple{"speed", speed, heldSpeed},
                                          std::tuple{"resolution", resolution, heldResolution}}) {
        SCOPED_TRACE(name);
        if (row.crossed) {
            EXPECT_FALSE(row.words.isEmpty()) << "a cross says why";
        } else {
            EXPECT_EQ(row.shown, held) << "shown without a cross, so the encoder must hold it";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PulledAt, BenchPulledChangeTest,
    // Typed 2048 over 1024: the list for 2048 with its fastest entry, whose
    // divider (0x0C) the encoder holds only from the second case on. A set's
    // read-back after the pull reads nothing: the list shows the entry of the
    // divider read at the connection (0x1A) and says so.
    ::testing::Values(PullCase{"ResolutionBeforeItsSpeed", false, 50, "12000rpm (409KHz)", NotChanged},
                      PullCase{"ResolutionDuringItsSpeed", false, 2000, "12000rpm (409KHz)", NotChanged},
                      PullCase{"ResolutionAfterItsSpeed", false, 4000, "12000rpm (409KHz)", ""},
                      PullCase{"SetInItsResolution", true, 50, "12000rpm (204KHz)", NotReadBack},
                      PullCase{"SetInTheResolutionsSpeed", true, 1000, "12000rpm (204KHz)", NotReadBack},
                      PullCase{"SetAfterTheResolutionsSpeed", true, 4000, "12000rpm (204KHz)", NotReadBack},
                      PullCase{"SetLater", true, 6000, "8789rpm (300KHz)", NotReadBack}),
    [](const ::testing::TestParamInfo<PullCase> &info) { return std::string(info.param.name); });
} // namespace

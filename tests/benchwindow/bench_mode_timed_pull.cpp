// A kit pulled while the tool works, armed on the bench window before the
// tool's action (the bench window cannot be clicked while the tool blocks):
// what the encoder got, and what the tool says.
#include "tests/benchwindow/BenchModeFixture.h"

#include "params/Params.h"
#include "window/StatusLine.h"

#include <gmock/gmock.h>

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
} // namespace

// The programming-tool build on the bench window: the register family is the
// bench's default encoder, as the tool selects it at start.
#include "tests/benchwindow/BenchModeFixture.h"
#include "params/Params.h"
#include "tests/support/HexText.h"
#include "tests/support/QStringPrinting.h"

#include <QRegularExpression>

#include <gmock/gmock.h>

#include <ostream>

namespace {

class BenchModeToolTest : public BenchModeFixture {
protected:
    void SetUp() override { startBench(); }
    // A mark counts only when it is visible and its bitmap source is the given icon image itself,
    // so a hidden mark never matches even if it carries the right icon.
    static bool shows(const TImage *mark, const TImage *icon) { return IsShown(mark) && mark->BitmapSource() == icon; }
};

TEST_F(BenchModeToolTest, StartsWithARegisterEncoderThatTheToolConnects)
{
    // The family list already stands at Register before the tool connects, and only the
    // register-fault controls are visible, not the line ones.
    EXPECT_EQ(window().encoderFamily->currentIndex(), static_cast<int>(bench::EncoderFamily::Register));
    EXPECT_TRUE(window().registerFaults->isVisibleTo(&window()));
    EXPECT_FALSE(window().lineFaults->isVisibleTo(&window()));

    TForm1 &form = startAndConnect();
    EXPECT_TRUE(shows(form.Image8, form.Image2));
    // Once connected, bench register 25 holds 0x30, and the shown traffic must contain both of
    // these bus transactions exactly as written.
    EXPECT_EQ(memoryValue("reg 25"), "0x30");
    const QStringList traffic = shownTransactions();
    EXPECT_TRUE(traffic.contains("Sr A0+ 19+"));
    EXPECT_TRUE(traffic.contains("Sr A1+ r30-"));
}

// Values written to the three bench status controls, and whether the tool's verdict on them must
// be the warning.
struct StatusCase {
    int icStatus, errors, status;
    bool warning;
};

// Names each case by its three register values in two-digit hex, so a failing case can be told
// apart in the test output.
void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << "ic status " << HexText(c.icStatus, 2) << ", errors " << HexText(c.errors, 2) << ", status "
         << HexText(c.status, 2);
}

class BenchModeToolStatusTest : public BenchModeToolTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(BenchModeToolStatusTest, StatusRegistersSetOnTheBenchDecideTheVerdict)
{
    TForm1 &form = startAndConnect();
    window().icStatus->setValue(GetParam().icStatus);
    window().controllerErrors->setValue(GetParam().errors);
    window().controllerStatus->setValue(GetParam().status);
    window().setStatusRegisters->click();
    // The errors value must land in register 23 as two upper-case hex digits after a lower-case
    // prefix: errors 0x0a formats as "0x0a", is upper-cased to "0X0A", and then becomes "0x0A".
    EXPECT_EQ(memoryValue("reg 23"), QString("0x%1").arg(GetParam().errors, 2, 16, QChar('0')).toUpper().replace("0X", "0x"));

    form.Button4Click(form.Button4);

    // A warning shows Image4 and copies Label14's text into Label9; otherwise the mark shows
    // Image2 and the label copies Label12.
    EXPECT_TRUE(shows(form.Image14, GetParam().warning ? form.Image4 : form.Image2));
    EXPECT_EQ(form.Label9->text(), GetParam().warning ? form.Label14->text() : form.Label12->text());
}

// The first case is the baseline and expects no warning; each other case changes one register from
// it and expects the warning.
INSTANTIATE_TEST_SUITE_P(Registers, BenchModeToolStatusTest,
                         ::testing::Values(StatusCase{0x01, 0x00, 0x00, false}, StatusCase{0x01, 0x04, 0x00, true},
                                           StatusCase{0x03, 0x00, 0x00, true}, StatusCase{0x01, 0x00, 0x01, true}));

TEST_F(BenchModeToolTest, ThePositionDisplayFollowsTheShaftTurnedByHand)
{
    TForm1 &form = startAndConnect();
    form.Image9Click(form.Image9);
    form.Timer1Timer(form.Timer1);
    const QString still = form.Edit1->text();

    window().shaftDial->setValue(90);
    form.Timer1Timer(form.Timer1);
    const QString quarter = form.Edit1->text();
    window().shaftDial->setValue(180);
    form.Timer1Timer(form.Timer1);
    const QString half = form.Edit1->text();

    EXPECT_NE(quarter, still);
    EXPECT_NE(half, quarter);
    // Two equal quarter turns must move the displayed value by equal steps, give or take one
    // count.
    EXPECT_NEAR(half.toInt() - quarter.toInt(), quarter.toInt() - still.toInt(), 1);
}

// The resolution's registers set on the bench to forget at the power cycle:
// the change is ticked while the encoder holds it, and after the power cycle
// the tool shows what the encoder went back to, not what was typed.
TEST_F(BenchModeToolTest, ARegisterThatForgetsAtThePowerCycleShowsItsOldValueAfterwards)
{
    TForm1 &form = startAndConnect();
    const QString before = form.Edit2->text();
    const QString register15 = memoryValue("reg 15");
    // Registers 14 to 17 are each marked to revert at the power cycle before the new resolution is
    // applied.
    for (int reg : {14, 15, 16, 17}) {
        window().revertRegister->setValue(reg);
        window().revertAfterPowerCycle->click();
    }
    form.Edit2->setText("1000");
    ApplyResolution(form.Edit2);
    ASSERT_NE(before, "1000");
    EXPECT_EQ(form.Edit2->text(), "1000");
    EXPECT_TRUE(shows(form.Image10, form.Image2));
    EXPECT_EQ(memoryValue("reg 15"), "0x9F");

    window().powerCycle->click();
    // Button2 reads the encoder back after the power cycle, so the page shows the value the
    // encoder reverted to, not the typed 1000.
    form.Button2Click(form.Button2);

    EXPECT_EQ(memoryValue("reg 15"), register15);
    EXPECT_EQ(form.Edit2->text(), before);
    EXPECT_TRUE(shows(form.Image8, form.Image2));
}

TEST_F(BenchModeToolTest, UnpluggingTheKitFailsTheStatusReadWithTheCross)
{
    TForm1 &form = startAndConnect();
    window().kitPlugged->click();
    form.Button4Click(form.Button4);
    // The unplugged kit makes the status read log code 4 and show the Image3 cross on the status
    // mark.
    EXPECT_TRUE(logged(4));
    EXPECT_TRUE(shows(form.Image14, form.Image3));
}

} // namespace

// The delivered tool on the bench window: what the operator does on the bench
// and what the tool then shows.
#include "tests/benchwindow/BenchModeFixture.h"

#include "kit/Driver.h"
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <ostream>

namespace {

using ::testing::Contains;
using ::testing::StartsWith;

// Runs on the bench that the fixture's SetUp starts, so the clock is virtual and the tool is only
// created when a test calls startTool or startAndConnect.
class BenchModeTest : public BenchModeFixture {
protected:
    void SetUp() override { startBench(); }
    // Calls Timer1's handler directly, so each position read happens exactly when the test asks
    // for it and never on its own.
    void tick() { Form1->Timer1Timer(Form1->Timer1); }
    // Compares the bitmap's pointer, so a mark counts only if it is visible and shows that very
    // icon image. A hidden mark fails even when its bitmap matches.
    static bool shows(const TImage *mark, const TImage *icon) { return IsShown(mark) && mark->BitmapSource() == icon; }
};

// Only this test looks at startedInRealTime: the bench came up following the wall clock before the
// fixture switched it to virtual time.
TEST_F(BenchModeTest, StartsInRealTimeWithOneKitAndALineEncoderWithAStillShaft)
{
    EXPECT_TRUE(startedInRealTime);
    EXPECT_EQ(window().windowTitle(), "Virtual bench");
    EXPECT_TRUE(window().kitPlugged->isChecked());
    EXPECT_EQ(window().kitCount->value(), 1);
    EXPECT_EQ(window().kitDescription->currentText(), "KIT_RM/RN40 B");
    EXPECT_EQ(window().encoderFamily->currentIndex(), static_cast<int>(bench::EncoderFamily::Line));
    EXPECT_EQ(window().shaftRpm->value(), 0);
    EXPECT_FALSE(window().registerFaults->isVisibleTo(&window()));

    TForm1 &form = startAndConnect();
    EXPECT_TRUE(shows(form.Image7, form.Image2));
    EXPECT_TRUE(shows(form.Image8, form.Image2));
    window().refresh();
    // The kit's state text is read only after refresh, because the window shows what the session
    // held at its last refresh.
    EXPECT_EQ(window().kitState->text(), "BENCH0001B: open, MPSSE");
    EXPECT_EQ(memoryValue("0x8046"), "0x1000");
    EXPECT_THAT(shownTransactions(), Contains("R 0x8046 -> 0x1000"));
}

// Unplugging leaves the tool's marks as they were; only the next operation, Button4 here, finds
// the failure and logs it.
TEST_F(BenchModeTest, UnpluggingTheKitMakesTheNextOperationLogItsFailureAndShowTheCross)
{
    TForm1 &form = startAndConnect();
    window().kitPlugged->click();
    window().refresh();
    EXPECT_EQ(window().kitState->text(), "BENCH0001B: unplugged");

    form.Button4Click(form.Button4);

    EXPECT_TRUE(logged(ft::IoError));
    EXPECT_TRUE(shows(form.Image14, form.Image3));
    EXPECT_FALSE(IsShown(form.Label9));

    // Plugged back in, the kit's "Connect" brings it back.
    window().kitPlugged->click();
    // The kit's Connect alone is enough: Image7, and then Button4's Image14, go back to Image2
    // without the encoder being connected again.
    form.Button1Click(form.Button1);
    EXPECT_TRUE(shows(form.Image7, form.Image2));
    form.Button4Click(form.Button4);
    EXPECT_TRUE(shows(form.Image14, form.Image2));
}

// Unplugging happens with Timer1 running the position. Each tick after it must log the failure and
// return without waiting.
TEST_F(BenchModeTest, UnpluggingWhileThePositionRunsIsSurvived)
{
    TForm1 &form = startAndConnect();
    form.Image9Click(form.Image9);
    ASSERT_TRUE(form.Timer1->Enabled());
    tick();
    const int linesBefore = form.Memo3->Lines().size();

    window().kitPlugged->click();
    // The clock is virtual, so a read that waited for bytes would show up as time passed on the
    // session clock. The 1000 ms bound catches that.
    const bench::Nanos before = session().now();
    tick();
    tick();

    EXPECT_TRUE(logged(ft::IoError));
    EXPECT_GT(form.Memo3->Lines().size(), linesBefore);
    // Failures come back at once: no read waits for bytes that will not come.
    EXPECT_LT(session().now() - before, 1000 * bench::kNanosPerMilli);
}

// Error word 0x0800 is written into register 0x809A, and Button4's status read then shows Image4
// on Image14 and makes Label9 visible.
TEST_F(BenchModeTest, AnErrorBitSetOnTheBenchShowsAsAWarningInTheStatusRead)
{
    TForm1 &form = startAndConnect();
    window().spErrors->setValue(0x0800);
    window().setErrorWords->click();
    EXPECT_EQ(memoryValue("0x809A"), "0x0800");

    form.Button4Click(form.Button4);

    EXPECT_TRUE(shows(form.Image14, form.Image4));
    EXPECT_TRUE(IsShown(form.Label9));
    EXPECT_EQ(form.Label9->text(), form.Label14->text());
    EXPECT_THAT(form.Memo1->Lines(), Contains(QString("SP_11 - xtal")));
    EXPECT_THAT(shownTransactions(), Contains("R 0x809A -> 0x0800"));
}

struct DialCase {
    int degrees;
    // Degrees become pulses in proportion: 45 degrees is 45/360 of 1024, which is 128, and 270
    // degrees gives 768.
    const char *shown;  // pulses of 1024 per turn
};

void PrintTo(const DialCase &c, std::ostream *out) { *out << c.degrees << " degrees"; }

class BenchModeDialTest : public BenchModeTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(BenchModeDialTest, ThePositionDisplayFollowsTheShaftTurnedByHand)
{
    TForm1 &form = startAndConnect();
    form.Image9Click(form.Image9);
    // The dial sets the shaft angle directly; a single tick then reads it back into Edit1.
    window().shaftDial->setValue(GetParam().degrees);
    tick();
    EXPECT_EQ(form.Edit1->text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Angles, BenchModeDialTest,
                         ::testing::Values(DialCase{0, "0"}, DialCase{45, "128"}, DialCase{90, "256"},
                                           DialCase{180, "512"}, DialCase{270, "768"}));

TEST_F(BenchModeTest, ThePositionDisplayFollowsASpinningShaft)
{
    TForm1 &form = startAndConnect();
    form.Image9Click(form.Image9);
    // 15 rpm over 1024 pulses per turn is 256 pulses a second, so the 500 ms advance alone gives
    // 128 pulses.
    window().shaftRpm->setValue(15);  // a quarter turn per second: 256 pulses per second
    tick();
    const int first = form.Edit1->text().toInt();
    const bench::Nanos tickStart = session().now();
    advanceMs(500);
    tick();
    const int second = form.Edit1->text().toInt();
    // The interval is measured from the first tick's start and includes the second tick's bus
    // time. That is why more than 128 pulses are expected.
    const double seconds = static_cast<double>(session().now() - tickStart) / 1e9;

    // The reads of a tick take bus time too; both ticks take the same.
    EXPECT_NEAR(second - first, 256.0 * seconds, 3.0);
    EXPECT_GT(second - first, 128);
    window().refresh();
    EXPECT_GT(window().shaftDial->value(), 0);

    // With the shaft stopped, the next tick's reading must survive another 500 ms unchanged.
    window().shaftStop->click();
    tick();
    const QString still = form.Edit1->text();
    advanceMs(500);
    tick();
    EXPECT_EQ(form.Edit1->text(), still);
}

TEST_F(BenchModeTest, APowerCycleOnTheBenchLosesWhatTheEncoderDidNotStore)
{
    TForm1 &form = startAndConnect();
    // pokeWord changes only the live register, so connecting again reads back 0x0800, which the
    // tool shows as 512. That is the same pair the stays-busy test writes.
    session().lineEncoder()->pokeWord(0x8046, 0x0800);
    form.Button2Click(form.Button2);
    ASSERT_EQ(form.Edit2->text(), "512");

    // After a power cycle the register holds 0x1000 again, the start value the first test reads.
    // The tool shows it as 1024.
    window().powerCycle->click();
    form.Button2Click(form.Button2);
    EXPECT_EQ(form.Edit2->text(), "1024");
}

TEST_F(BenchModeTest, WithoutAnEncoderTheConnectionShowsTheCross)
{
    TForm1 &form = startTool();
    // Choosing no encoder disables the power cycle and the dial. The encoder's Connect then shows
    // Image3, and the memory table has no rows.
    window().encoderFamily->setCurrentIndex(static_cast<int>(bench::EncoderFamily::None));
    EXPECT_FALSE(window().powerCycle->isEnabled());
    EXPECT_FALSE(window().shaftDial->isEnabled());
    form.Button2Click(form.Button2);
    EXPECT_TRUE(shows(form.Image8, form.Image3));
    EXPECT_EQ(window().memoryTable->rowCount(), 0);
}

struct KitCase {
    int kits;
    const char *description;
    bool kitTick;
};

// Gives the test names the kit count and description, because two of the cases share a count and
// two share a description.
void PrintTo(const KitCase &c, std::ostream *out) { *out << "kit count " << c.kits << ", described " << c.description; }

class BenchModeKitTest : public BenchModeTest, public ::testing::WithParamInterface<KitCase> {};

TEST_P(BenchModeKitTest, TheKitConnectionSeesTheKitsOnTheBench)
{
    TForm1 &form = startTool();
    window().kitCount->setValue(GetParam().kits);
    window().kitDescription->setCurrentText(GetParam().description);
    // The description typed into the combo is emitted as editingFinished, the signal that its edit
    // sends when the operator finishes typing.
    emit window().kitDescription->lineEdit()->editingFinished();

    form.Button1Click(form.Button1);

    // The cases show that the count and the description both matter. Zero kits fails, one kit
    // described as "Dual RS232-HS A" fails, and two "QC7T A" kits pass.
    EXPECT_TRUE(shows(form.Image7, GetParam().kitTick ? form.Image2 : form.Image3));
    EXPECT_EQ(form.Button2->isEnabled(), GetParam().kitTick);
}

INSTANTIATE_TEST_SUITE_P(Kits, BenchModeKitTest,
                         ::testing::Values(KitCase{1, "KIT_RM/RN40 B", true}, KitCase{0, "KIT_RM/RN40 B", false},
                                           KitCase{2, "QC7T A", true}, KitCase{1, "Dual RS232-HS A", false}));

TEST_F(BenchModeTest, TheEncoderStaysOnTheFirstKitWhenKitsComeAndGo)
{
    TForm1 &form = startTool();
    // The kit goes away and comes back before any Connect. Kit and encoder must both connect on
    // the kit as it is now.
    window().kitCount->setValue(0);
    window().kitCount->setValue(1);
    form.Button1Click(form.Button1);
    form.Button2Click(form.Button2);
    EXPECT_TRUE(shows(form.Image8, form.Image2));
}

TEST_F(BenchModeTest, ADriverFaultChosenOnTheBenchFailsTheNextOperation)
{
    TForm1 &form = startAndConnect();
    window().driverOperation->setCurrentIndex(static_cast<int>(bench::DriverOp::Write));
    // driverStatus holds the status number as item data, so the entry is found with findData on
    // ft::OtherError cast to uint.
    window().driverStatus->setCurrentIndex(window().driverStatus->findData(static_cast<uint>(ft::OtherError)));
    window().failNext->click();

    form.Button4Click(form.Button4);

    EXPECT_TRUE(logged(ft::OtherError));
    EXPECT_TRUE(shows(form.Image14, form.Image3));
    // One call only: the next read goes through.
    form.Button4Click(form.Button4);
    EXPECT_TRUE(shows(form.Image14, form.Image2));
}

TEST_F(BenchModeTest, AMicrocontrollerThatStaysBusyGetsNoCommit)
{
    TForm1 &form = startAndConnect();
    window().staysBusy->click();
    // This refresh flushes the connection's traffic into the pane before it is cleared, so the
    // checks below see only the traffic that ApplyResolution causes.
    shownTransactions();
    window().transactions->clear();
    form.Edit2->setText("512");
    ApplyResolution(form.Edit2);

    const QStringList traffic = shownTransactions();
    EXPECT_THAT(traffic, Contains("W 0x8046=0x0800"));
    // With the microcontroller busy, register 0x80B0 keeps reading from 0x01 to 0x09. The tool
    // polls it at least 11 times and never writes it.
    EXPECT_GE(traffic.filter(QRegularExpression("^R 0x80B0 -> 0x0[1-9]$")).size(), 11);
    EXPECT_TRUE(traffic.filter(QRegularExpression("^W 0x80B0")).isEmpty());
}

TEST_F(BenchModeTest, ARegisterThatIgnoresWritesKeepsItsValueUntilTheFaultMoves)
{
    TForm1 &form = startAndConnect();
    bench::LineEncoder &encoder = *session().lineEncoder();
    window().ignoredAddress->setValue(0x8052);
    window().ignoresWrites->click();
    // Inverting the direction writes 0x27 to 0x8052. The register ignores it and still holds 0x26.
    form.ComboBox3->SetItemIndex(1);  // inverted: the direction byte 0x8052 is written
    EXPECT_THAT(shownTransactions(), Contains("W 0x8052=0x27"));
    EXPECT_EQ(memoryValue("0x8052"), "0x26");

    // Moving the fault to another address clears the ignoresWrites check. A direct write to 0x8052
    // then takes effect.
    window().ignoredAddress->setValue(0x8053);
    EXPECT_FALSE(window().ignoresWrites->isChecked());
    encoder.writeByte(session().now(), 0x8052, 0x27);
    EXPECT_EQ(memoryValue("0x8052"), "0x27");
}

TEST_F(BenchModeTest, DistortedRepliesAreNotTakenForValues)
{
    TForm1 &form = startAndConnect();
    window().replyFault->setCurrentIndex(static_cast<int>(bench::ReplyFault::Distorted));
    form.Button4Click(form.Button4);
    // The only check is that the distorted reply does not show Image2 on Image14.
    EXPECT_FALSE(shows(form.Image14, form.Image2));
}

TEST_F(BenchModeTest, RecordingThePinTraceWritesAVcdUntilStopped)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("bench.vcd");
    // askTracePath is replaced with a lambda that returns the file in the temporary folder.
    window().askTracePath = [&] { return path; };
    window().recordTrace->click();
    EXPECT_TRUE(session().tracing());
    EXPECT_EQ(window().traceState->text(), "Recording to " + path);
    EXPECT_EQ(window().recordTrace->text(), "Stop recording");

    startAndConnect();
    window().recordTrace->click();
    EXPECT_FALSE(session().tracing());
    EXPECT_EQ(window().recordTrace->text(), QString("Record VCD") + QChar(0x2026));
    // Stopping writes out what was buffered; nothing is added after it.
    const qint64 size = QFileInfo(path).size();
    EXPECT_GT(size, 1000);
    Form1->Button4Click(Form1->Button4);
    EXPECT_EQ(QFileInfo(path).size(), size);
}

TEST_F(BenchModeTest, ARecordingThatCannotBeWrittenIsReported)
{
    window().askTracePath = [] { return QString("/nonexistent-folder/bench.vcd"); };
    window().recordTrace->click();
    EXPECT_FALSE(session().tracing());
    EXPECT_EQ(window().traceState->text(), "Cannot write /nonexistent-folder/bench.vcd");
}

// There is no SetUp here, so each test starts the bench itself with its own traceFile option.
class BenchTraceOptionTest : public BenchModeFixture {};

TEST_F(BenchTraceOptionTest, TraceFileIsWrittenFromTheStart)
{
    QTemporaryDir folder;
    ToolOptions options;
    options.bench = true;
    options.traceFile = folder.filePath("start.vcd");
    ASSERT_TRUE(startBench(options));
    EXPECT_TRUE(session().tracing());

    startTool();
    QFile file(options.traceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("$timescale 100 ns"));
    EXPECT_TRUE(text.contains("$enddefinitions"));
    // Written out as the buffer fills: the kit's set-up is already there.
    EXPECT_GT(text.count('#'), 10);
}

// The refusal comes from StartVirtualBench, so startBench returns false with the message and no
// bench window.
TEST_F(BenchTraceOptionTest, ATraceFileThatCannotBeCreatedIsRefused)
{
    ToolOptions options;
    options.bench = true;
    options.traceFile = "/nonexistent-folder/start.vcd";
    QString error;
    EXPECT_FALSE(startBench(options, &error));
    EXPECT_EQ(error, "Cannot write the pin trace to \"/nonexistent-folder/start.vcd\".");
}

} // namespace

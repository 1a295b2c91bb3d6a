// Calibration runs on the bench: the reads of each tick, the labels and marks,
// when a run concludes, the serial number, the log record and the kit control line.
#include "tests/tuning/TuningFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using ::testing::ElementsAre;

// The seven result words a settled run ends on, in track order. Their hex forms appear in the
// reads and labels checked below: 8000 is 0x1F40, 65530 is 0xFFFA and 131 is 0x83.
constexpr std::uint16_t SettledResults[CalibrationTrackCount] = {8000, 120, 65530, 31, 131, 12, 250};
// The record of a run that settled on SettledResults, with its leading line break.
std::string RecordFor(const std::string &serial)
{
    // Fields are separated by ';' and the record ends with one. The serial passed in is the
    // recorded form, not the typed one, and the values after it are SettledResults in order.
    return "\n2024/3/7 9:5:3;" + serial + ";8000;120;65530;31;131;12;250;";
}

// The marks and labels are listed in the same track order as SettledResults, so index 2 means
// DOFFC everywhere.
class CalibrationRun : public TuningFixture {
protected:
    // The tool connected, the results already where the calibration ends.
    TForm1 &startSettled()
    {
        TForm1 &form = startWithEncoder();
        freezeCalibration();
        // After these two steps every tick reads the same seven values, which is why a run started
        // here concludes on a fixed tick count.
        setResults(SettledResults);
        return form;
    }
    TImage *mark(int track) const
    {
        // Callers pass a track from 0 up to CalibrationTrackCount - 1, because the array is
        // indexed directly.
        TImage *const marks[] = {Form1->Image16, Form1->Image19, Form1->Image20, Form1->Image21,
                                 Form1->Image22, Form1->Image23, Form1->Image24};
        return marks[track];
    }
    std::vector<const TImage *> markSources() const
    {
        std::vector<const TImage *> sources;
        for (int track = 0; track < CalibrationTrackCount; ++track)
            sources.push_back(mark(track)->BitmapSource());
        return sources;
    }
    std::vector<const TImage *> allMarks(const TImage *source) const
    {
        // The expected markSources() value when every track shows the same picture.
        return std::vector<const TImage *>(CalibrationTrackCount, source);
    }
    std::vector<std::string> labelTexts() const
    {
        std::vector<std::string> texts;
        // Listed in mark() order. The texts read like "DGAIN...1F40", or the bare name when no
        // value was read.
        for (TLabel *label : {Form1->Label11, Form1->Label15, Form1->Label23, Form1->Label24, Form1->Label25,
                              Form1->Label26, Form1->Label27})
            texts.push_back(label->text().toStdString());
        return texts;
    }
    void concludeWithSerial(const QString &serial)
    {
        // Expects the run to conclude within the helper's default limit. The serial is then typed
        // and OK pressed, and one more tick writes the record, because the button only lets the
        // record go ahead.
        EXPECT_GT(tickCalibrationUntilConcluded(), 0);
        Form1->Edit5->setText(serial);
        Form1->Button17Click(Form1->Button17);
        tickCalibration();
    }
};

TEST_F(CalibrationRun, StartingShowsArrowsDropsTheControlLineAndLogs)
{
    TForm1 &form = startSettled();
    // Image26 is made visible first, so that the start can be seen to hide it.
    form.Image26->setVisible(true);
    form.Button13Click(form.Button13);

    EXPECT_EQ(form.Button13->text(), "Stop taratura");
    EXPECT_EQ(memo3Text().back(), "Taratura attivata");
    EXPECT_EQ(markSources(), allMarks(form.Image25));
    for (int track = 0; track < CalibrationTrackCount; ++track)
        EXPECT_TRUE(IsShown(mark(track))) << track;
    EXPECT_FALSE(IsShown(form.Image26));
    EXPECT_FALSE(IsShown(form.Panel7));
    EXPECT_TRUE(form.Timer2->Enabled());
    // Starting pulls the kit control line low and does no encoder traffic on the press itself.
    EXPECT_FALSE(controlLineHigh());
    EXPECT_TRUE(decoded().empty());
}

TEST_F(CalibrationRun, EachTickReadsTheSevenResultsAndShowsThemInHex)
{
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    tickCalibration();
    // One read per track, by ascending address from 0x806C. The last three replies show two hex
    // digits where the first four show four, yet every label pads its value to four digits.
    EXPECT_THAT(decoded(), ElementsAre("R 0x806C -> 0x1F40", "R 0x806E -> 0x0078", "R 0x8070 -> 0xFFFA",
                                       "R 0x8072 -> 0x001F", "R 0x8074 -> 0x83", "R 0x8075 -> 0x0C",
                                       "R 0x8076 -> 0xFA"));
    EXPECT_THAT(labelTexts(), ElementsAre("DGAIN...1F40", "DOFFS...0078", "DOFFC...FFFA", "DPH...001F",
                                          "AGAIN...0083", "AOFFS...000C", "AOFFC...00FA"));
}

TEST_F(CalibrationRun, SteadyValuesConcludeOnTheTwentyFirstSettledTickAfterTheHistoryFills)
{
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    // 14 ticks leave every mark on the arrow. The 15th fills the history and is the first settled
    // tick, and 19 more make 34 ticks with 20 settled, one short of the 21 that conclude.
    tickCalibration(14);
    EXPECT_EQ(markSources(), allMarks(form.Image25));
    tickCalibration();  // the 15th tick fills the history: the first settled one
    EXPECT_EQ(markSources(), allMarks(form.Image2));
    tickCalibration(19);
    EXPECT_FALSE(IsShown(form.Panel7));
    EXPECT_FALSE(IsShown(form.Image26));
    EXPECT_FALSE(controlLineHigh());

    clearDecoded();
    tickCalibration();  // the 35th
    EXPECT_TRUE(IsShown(form.Panel7));
    EXPECT_TRUE(IsShown(form.Image26));
    EXPECT_EQ(memo3Text().back(), "Taratura conclusa correttamente");
    EXPECT_EQ(form.Button13->text(), "Start taratura");
    EXPECT_TRUE(controlLineHigh());
    EXPECT_TRUE(form.Timer2->Enabled());
    // The seven reads, then the error words are cleared.
    const std::vector<std::string> traffic = decoded();
    // 9 = the seven result reads plus two error-word reads. Both error words read zero, so no
    // further traffic follows.
    ASSERT_EQ(traffic.size(), 9u);
    EXPECT_EQ(traffic[7], "R 0x809A -> 0x0000");
    EXPECT_EQ(traffic[8], "R 0x809C -> 0x0000");

    // Waiting for the serial number: nothing on the bus (see below).
    clearDecoded();
    // A tick while the serial is awaited touches no encoder register.
    tickCalibration();
    EXPECT_EQ(decoded(), std::vector<std::string>{});
    EXPECT_EQ(memo3Text().back(), "Taratura conclusa correttamente");
}

TEST_F(CalibrationRun, AMovingValueKeepsItsArrowAndPullsTheCounterBackToZero)
{
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    tickCalibration(25);
    // Ticks 15 to 25 are settled, which gives 25 - 15 + 1 = 11.
    ASSERT_EQ(StableTicks, 11);

    std::uint16_t moving = SettledResults[2];
    // Each tick moves track 2 by 5. The counter drops by one per moving tick instead of resetting
    // at once, hence max(0, 11 - tick), while the other tracks keep their settled mark.
    for (int tick = 1; tick <= 30; ++tick) {
        moving = static_cast<std::uint16_t>(moving + 5);
        lineEncoder->pokeWord(0x8070, moving);
        tickCalibration();
        EXPECT_EQ(mark(2)->BitmapSource(), form.Image25) << tick;
        EXPECT_EQ(mark(0)->BitmapSource(), form.Image2) << tick;
        EXPECT_EQ(StableTicks, std::max(0, 11 - tick)) << tick;
    }
    EXPECT_FALSE(IsShown(form.Panel7));
    // After 30 steps of 5, the 16-bit cast wraps 65530 + 150 to 144, so the label shows
    // "DOFFC...0090".
    EXPECT_EQ(form.Label23->text().toStdString(), Hex("DOFFC...%04X", moving));
}

TEST_F(CalibrationRun, AValueMovingAcrossTheWrapCountsAsSettled)
{
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    // The values cycle with steps of 2 and 3 across the 16-bit wrap. The tick limit of 100 only
    // bounds the loop in case the run never concludes.
    const std::uint16_t acrossTheWrap[] = {65533, 65535, 2};
    int tick = 0;
    while (!IsShown(form.Panel7) && tick < 100) {
        lineEncoder->pokeWord(0x806E, acrossTheWrap[tick % 3]);
        tickCalibration();
        ++tick;
    }
    // The same 35 ticks as steady values: a spread of a few counts across the wrap counts as
    // settled, not as a jump of about 65533.
    EXPECT_EQ(tick, 35);
    EXPECT_EQ(mark(1)->BitmapSource(), form.Image2);
}

TEST_F(CalibrationRun, ErrorWordsThatWillNotClearAtTheConclusionAreSaid)
{
    TForm1 &form = startSettled();
    // The error word is made sticky, so it still reads back set after the clearing at the
    // conclusion. The run concludes anyway, and the failed clearing is reported right after the
    // success line.
    lineEncoder->setErrorWords(0, 0x0002);
    lineEncoder->setStickyErrors(0, 0x0002);
    form.Button13Click(form.Button13);
    ASSERT_EQ(tickCalibrationUntilConcluded(), 35);
    const std::vector<std::string> lines = memo3Text();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Taratura conclusa correttamente");
    EXPECT_EQ(lines.back(), "Cancellazione errori non riuscita");
}

TEST_F(CalibrationRun, AResultThatNeverSettlesNeverConcludes)
{
    TForm1 &form = startWithEncoder();
    // Track 3 never settles, so even 150 ticks do not conclude. Its mark stays the arrow while
    // track 0 settles.
    lineEncoder->calibration().setNeverSettles(3, true);
    form.Button13Click(form.Button13);
    EXPECT_EQ(tickCalibrationUntilConcluded(150), 0);
    EXPECT_EQ(mark(3)->BitmapSource(), form.Image25);
    EXPECT_EQ(mark(0)->BitmapSource(), form.Image2);
    EXPECT_FALSE(controlLineHigh());
}

// Label texts with no value, as shown while the reads get no answer.
const std::vector<std::string> BareNames = {"DGAIN", "DOFFS", "DOFFC", "DPH", "AGAIN", "AOFFS", "AOFFC"};

TEST_F(CalibrationRun, ValuesThatStopAnsweringShowNoValueAndHoldTheRunUntilReadAndSettledAgain)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    // Ticks 15 to 30 make 16 settled ticks, five short of 21.
    tickCalibration(30);  // settled, five ticks short of concluding
    ASSERT_EQ(markSources(), allMarks(form.Image2));

    // Unanswered for 4 s, less than a dead run is given.
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    // 40 ticks are 4 s of silence, below the 5 s after which a run stops (50 ticks, as
    // DeadCalibration shows).
    EXPECT_EQ(tickCalibrationUntilConcluded(40), 0);
    EXPECT_EQ(labelTexts(), BareNames);
    EXPECT_EQ(markSources(), allMarks(form.Image25));
    EXPECT_THAT(memo3Text(), ::testing::Not(::testing::Contains("Taratura conclusa correttamente")));
    EXPECT_FALSE(controlLineHigh());

    // Answering again, the values need a whole history and 21 settled ticks.
    lineEncoder->setReplyFault(bench::ReplyFault::None);
    // 35 again: the history refills from nothing instead of keeping the settled ticks from before
    // the silence.
    EXPECT_EQ(tickCalibrationUntilConcluded(), 35);
    form.Edit5->setText("7");
    form.Button17Click(form.Button17);
    tickCalibration();
    // A one-character serial is recorded as typed.
    EXPECT_EQ(logContents().toStdString(), RecordFor("7"));
}

TEST_F(CalibrationRun, ASilentEncoderNeverConcludesOnThePreviousRunsValues)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    // An eight-character serial is recorded with a leading 1 (see
    // SerialNumbersAreRecordedByTheirLength), hence the nine ones below.
    concludeWithSerial("11111111");
    const std::string firstRecord = RecordFor("111111111");
    ASSERT_EQ(logContents().toStdString(), firstRecord);

    // Another encoder on the kit that does not answer.
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    // A new run clears the labels and the serial field before its first tick.
    form.Button13Click(form.Button13);
    EXPECT_EQ(labelTexts(), BareNames);
    EXPECT_EQ(form.Edit5->text(), "");
    EXPECT_EQ(tickCalibrationUntilConcluded(150), 0);
    EXPECT_EQ(labelTexts(), BareNames);
    EXPECT_EQ(markSources(), allMarks(form.Image25));
    const std::vector<std::string> lines = memo3Text();
    // Only the first run's conclusion line: the silent run never concluded on the old values.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Taratura conclusa correttamente"), 1);
    EXPECT_FALSE(IsShown(form.Image26));

    // With no value read for 5 s the run stops by itself: nothing appended.
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Taratura interrotta: nessun valore letto per 5 s"), 1);
    EXPECT_EQ(logContents().toStdString(), firstRecord);
}

// An encoder that stops answering during a run: after a tick with no answer
// one read probes it, and the run stops after 5 s with the control line high
// again. The log says once which values were not read and why, then the stop;
// the failed steps of every tick are not a line each.
struct DeadCalibrationCase {
    // Used as the instance name suffix and printed for failures.
    const char *name;
    // Applied after ten answered ticks, to make every later read fail.
    std::function<void(bench::Bench &, bench::LineEncoder &)> strike;
    // The only log line expected before the stop line.
    const char *firstLine;
};

// Lets GoogleTest print a case by its name alone in failure messages.
void PrintTo(const DeadCalibrationCase &c, std::ostream *out) { *out << c.name; }

const DeadCalibrationCase DeadCalibrationCases[] = {
    {"ReadsTimeOut", [](bench::Bench &b, bench::LineEncoder &) { b.faults().timeOutReads(1000000); },
     "Valori di taratura non letti: DGAIN, DOFFS, DOFFC, DPH, AGAIN, AOFFS, AOFFC (lettura incompleta, SPI_ReadBytes)"},
    {"ReadsFailAtTheDriver",
     [](bench::Bench &b, bench::LineEncoder &) {
         b.faults().failNext(bench::DriverOp::Read, bench::usb::IoError, 1000000);
     },
     "Valori di taratura non letti: DGAIN, DOFFS, DOFFC, DPH, AGAIN, AOFFS, AOFFC (Error: I/O error using "
     "SPI_ReadBytes)"},
    {"NoReply", [](bench::Bench &, bench::LineEncoder &e) { e.setReplyFault(bench::ReplyFault::Missing); },
     "Valori di taratura non letti: DGAIN, DOFFS, DOFFC, DPH, AGAIN, AOFFS, AOFFC"},
};

class DeadCalibration : public CalibrationRun, public ::testing::WithParamInterface<DeadCalibrationCase> {};

TEST_P(DeadCalibration, StopsAfterFiveSecondsSayingOnceWhatFailed)
{
    allowBusMessFromInjectedFault("reads fail: the purge after each cuts the sampling stream");
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    // Ten answered ticks first, so that the failure starts mid-run. Memo3 is cleared so that only
    // lines from the failure on are compared.
    tickCalibration(10);
    form.Memo3->Clear();
    GetParam().strike(bench, *lineEncoder);

    // 49 ticks are 4.9 s, one tick short of the stop.
    tickCalibration(49);
    EXPECT_TRUE(form.Timer2->Enabled()) << "4.9 s without an answer is not yet a dead run";
    EXPECT_THAT(memo3Text(), ElementsAre(GetParam().firstLine));
    tickCalibration();
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_TRUE(controlLineHigh());
    EXPECT_EQ(form.Button13->text(), "Start taratura");
    EXPECT_THAT(memo3Text(), ElementsAre(GetParam().firstLine, "Taratura interrotta: nessun valore letto per 5 s"));

    // The timer is disabled after the stop, so further ticks add no line.
    tickCalibration(20);  // the timer has stopped: nothing more
    EXPECT_EQ(memo3Text().size(), 2u);
}

// Names each instance after its case, for example
// Faults/DeadCalibration.StopsAfterFiveSecondsSayingOnceWhatFailed/NoReply.
INSTANTIATE_TEST_SUITE_P(Faults, DeadCalibration, ::testing::ValuesIn(DeadCalibrationCases),
                         [](const ::testing::TestParamInfo<DeadCalibrationCase> &info) { return info.param.name; });

// An encoder that comes back and goes again is said again, once per spell.
TEST_F(CalibrationRun, ReadsThatFailAgainAfterAnsweringAreSaidAgain)
{
    allowBusMessFromInjectedFault("reads fail at the driver");
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    tickCalibration(10);
    form.Memo3->Clear();
    const std::string failed =
        "Valori di taratura non letti: DGAIN, DOFFS, DOFFC, DPH, AGAIN, AOFFS, AOFFC (Error: I/O error using "
        "SPI_ReadBytes)";

    bench.faults().failNext(bench::DriverOp::Read, bench::usb::IoError, 1000000);
    // Five failing ticks give one line. After the faults are cleared, the spell is over only once
    // the values are read again.
    tickCalibration(5);
    bench.faults().clear();
    tickCalibration(2);  // the probe answers, then a tick reads all seven
    EXPECT_THAT(memo3Text(), ElementsAre(failed));
    // One value lost once: named alone.
    bench.faults().failNext(bench::DriverOp::Read, bench::usb::IoError, 1, 3);
    tickCalibration(3);
    EXPECT_THAT(memo3Text(),
                ElementsAre(failed, "Valori di taratura non letti: DPH (Error: I/O error using SPI_ReadBytes)"));
    // A single lost value does not stop the run.
    EXPECT_TRUE(form.Timer2->Enabled());
}

TEST_F(CalibrationRun, EachRunAsksForTheSerialNumberWithAnEmptyField)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    concludeWithSerial("11111111");

    form.Button13Click(form.Button13);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);
    EXPECT_EQ(form.Edit5->text(), "");
    // OK straight away records no serial of the earlier encoder.
    form.Button17Click(form.Button17);
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), RecordFor("111111111") + RecordFor("0"));
}

TEST_F(CalibrationRun, WhileWaitingForTheSerialTheTicksLeaveTheBusAloneThenTheRecordReadsTheValuesOnce)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    ASSERT_EQ(tickCalibrationUntilConcluded(), 35);
    clearDecoded();
    const bench::Nanos concludedAt = now();

    tickCalibration(5);
    EXPECT_EQ(decoded(), std::vector<std::string>{}) << "no reads while the serial is typed";
    // The bench clock must not advance while the serial is awaited: a sleep here would hold up the
    // typing.
    EXPECT_EQ(now(), concludedAt) << "no sleep holding up the keys";

    // Values that cannot be read keep the record waiting, said once.
    form.Edit5->setText("12345678");
    form.Button17Click(form.Button17);
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    // Three unanswered ticks keep the record unwritten and report it once.
    tickCalibration(3);
    EXPECT_EQ(logContents(), "");
    EXPECT_TRUE(form.Timer2->Enabled());
    const std::vector<std::string> lines = memo3Text();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Valori di taratura non letti: record in attesa"), 1);

    lineEncoder->setReplyFault(bench::ReplyFault::None);
    clearDecoded();
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), RecordFor("112345678"));
    // Exactly seven reads: the record reads each value once.
    EXPECT_EQ(decoded().size(), 7u);
    EXPECT_FALSE(form.Timer2->Enabled());
}

// Reads that fail at the driver while the record waits: every tick tries the
// seven again, the log says once that the record waits and why.
TEST_F(CalibrationRun, ARecordWaitingForValuesThatFailAtTheDriverIsSaidOnce)
{
    allowBusMessFromInjectedFault("reads fail at the driver");
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    ASSERT_EQ(tickCalibrationUntilConcluded(), 35);
    form.Memo3->Clear();
    form.Edit5->setText("12345678");
    form.Button17Click(form.Button17);
    // Every tick retries the seven reads while the record waits. The cause is added once to the
    // waiting line instead of one line per failure.
    bench.faults().failNext(bench::DriverOp::Read, bench::usb::IoError, 1000000);
    tickCalibration(4);
    EXPECT_EQ(logContents(), "");
    EXPECT_THAT(memo3Text(), ElementsAre("Valori di taratura non letti: record in attesa (Error: I/O error using "
                                         "SPI_ReadBytes)"));

    bench.faults().clear();
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), RecordFor("112345678"));
    EXPECT_FALSE(form.Timer2->Enabled());
}

// Keys typed faster than the window takes them (a scanner, or 5 ms a key
// behind a tick that blocks) wait in the queue while the first one is
// handled: every one arrives, in order, corrections included, and the record
// carries what was typed.
struct QueuedSerialCase {
    // Digits, '<' and a final '\r' added by the test; any other character would become a wrong key
    // code.
    const char *keys;  // '<' is Backspace
    const char *recorded;
};

void PrintTo(const QueuedSerialCase &c, std::ostream *out) { *out << c.keys; }

// Posted events pass to Qt, which deletes them; a sent event stays with the caller.
QKeyEvent *KeyPressFor(char key)
{
    if (key == '\r')
        return new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    if (key == '<')
        return new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // A digit's key code is Qt::Key_0 plus its value, and the digit itself is the event text.
    return new QKeyEvent(QEvent::KeyPress, Qt::Key_0 + (key - '0'), Qt::NoModifier, QString(QLatin1Char(key)));
}

class QueuedSerialKeys : public CalibrationRun, public ::testing::WithParamInterface<QueuedSerialCase> {};

TEST_P(QueuedSerialKeys, AllReachTheSerialFieldAndTheRecordInOrder)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);

    const std::string keys = std::string(GetParam().keys) + "\r";
    // Every key but the first is queued before the first is handled, as keys typed faster than the
    // window arrive. The trailing Return acts as OK.
    for (std::size_t k = 1; k < keys.size(); ++k)
        QCoreApplication::postEvent(form.Edit5, KeyPressFor(keys[k]));
    std::unique_ptr<QKeyEvent> first(KeyPressFor(keys[0]));
    // The first key is handled at once, and processEvents then delivers the queued ones in posting
    // order.
    QCoreApplication::sendEvent(form.Edit5, first.get());
    QCoreApplication::processEvents();
    // The record is written by the tick after OK.
    tickCalibration();

    EXPECT_EQ(logContents().toStdString(), RecordFor(GetParam().recorded));
}

// "988<75<6" goes 98, 987, 9875, 987, 9876, so four characters are recorded as typed.
// "1234<<<<55667788" leaves eight characters, which get the leading 1.
INSTANTIATE_TEST_SUITE_P(Typed, QueuedSerialKeys,
                         ::testing::Values(QueuedSerialCase{"12345678", "112345678"},
                                           QueuedSerialCase{"988<75<6", "9876"},
                                           QueuedSerialCase{"1234<<<<55667788", "155667788"},
                                           QueuedSerialCase{"7", "7"}));

TEST_F(CalibrationRun, AControlLineThatWillNotDropStartsNoRun)
{
    allowBusMessFromInjectedFault("the transmit purge after the failed write cuts the control line command "
                                  "written after it");
    TForm1 &form = startSettled();
    const QString idleText = form.Button13->text();
    form.Memo3->Clear();
    // The start's first write is the control line drop, and it fails.
    failNext(bench::DriverOp::Write, ft::IoError);
    form.Button13Click(form.Button13);
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_EQ(form.Button13->text(), idleText);
    EXPECT_THAT(memo3Text(), ElementsAre("Error: I/O error using FT_WriteGPIO",
                                         "Taratura non avviata: linea di controllo non commutata"));
    EXPECT_TRUE(controlLineHigh());

    // With no fault left, the same press starts a normal run.
    form.Button13Click(form.Button13);
    EXPECT_TRUE(form.Timer2->Enabled());
    EXPECT_FALSE(controlLineHigh());
    EXPECT_EQ(tickCalibrationUntilConcluded(), 35);
}

TEST_F(CalibrationRun, AControlLineThatWillNotRiseDelaysTheConclusion)
{
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    tickCalibration(34);
    // 14 writes pass untouched, two for each of the seven reads, so the failure lands on the raise
    // that would conclude.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 14);  // the 35th tick's raise: after seven reads
    tickCalibration();
    EXPECT_FALSE(IsShown(form.Panel7));
    EXPECT_FALSE(controlLineHigh());
    EXPECT_THAT(memo3Text(), ::testing::Not(::testing::Contains("Taratura conclusa correttamente")));
    // The next tick tries the raise again, and the run concludes one tick late.
    tickCalibration();
    EXPECT_TRUE(IsShown(form.Panel7));
    EXPECT_TRUE(controlLineHigh());
    EXPECT_EQ(memo3Text().back(), "Taratura conclusa correttamente");
}

TEST_F(CalibrationRun, SerialNumbersAreRecordedByTheirLength)
{
    TForm1 &form = startSettled();
    createLogFile("");
    // Eight characters get a leading 1, seven or nine are kept, and empty gives "0". Length counts
    // characters, not digits, so the eight-character "AB-12 34" also gets the 1.
    const std::pair<const char *, const char *> cases[] = {
        {"12345678", "112345678"}, {"1234567", "1234567"}, {"", "0"}, {"123456789", "123456789"}, {"AB-12 34", "1AB-12 34"},
    };
    std::string expected;
    for (const auto &[typed, recorded] : cases) {
        SCOPED_TRACE(typed);
        // Each pass is a fresh run in the same window, appending to the same log file.
        form.Button13Click(form.Button13);
        ASSERT_EQ(tickCalibrationUntilConcluded(), 35);
        form.Edit5->setText(QString::fromLatin1(typed));
        form.Button17Click(form.Button17);
        EXPECT_FALSE(IsShown(form.Panel7));
        // The record is written by the next tick, not by the button.
        EXPECT_EQ(logContents().toStdString(), expected);
        tickCalibration();
        expected += RecordFor(recorded);
        EXPECT_EQ(logContents().toStdString(), expected);
        EXPECT_FALSE(form.Timer2->Enabled());
        EXPECT_TRUE(controlLineHigh());
    }
}

TEST_F(CalibrationRun, EnterInTheSerialFieldActsAsOk)
{
    TForm1 &form = startSettled();
    // An existing first line, so the record is seen to be appended after it.
    createLogFile("earlier");
    form.Button13Click(form.Button13);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);
    form.Edit5->setText("1234567");
    // The cursor at the end makes the typed '8' append.
    form.Edit5->setCursorPosition(7);

    QKeyEvent digit(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, QStringLiteral("8"));
    QCoreApplication::sendEvent(form.Edit5, &digit);
    EXPECT_EQ(form.Edit5->text(), "12345678");
    EXPECT_TRUE(IsShown(form.Panel7));
    // Typing alone lets nothing go ahead, so the tick leaves the log as it was.
    tickCalibration();
    EXPECT_EQ(logContents(), "earlier");

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(form.Edit5, &enter);
    EXPECT_FALSE(IsShown(form.Panel7));
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), "earlier" + RecordFor("112345678"));
    EXPECT_FALSE(form.Timer2->Enabled());
}

TEST_F(CalibrationRun, StoppingWhileWaitingForTheSerialEndsWithoutARecord)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);
    form.Edit5->setText("12345678");

    form.Button13Click(form.Button13);
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(IsShown(form.Panel7));
    EXPECT_FALSE(IsShown(form.Image26));
    EXPECT_EQ(form.Button13->text(), "Start taratura");
    EXPECT_TRUE(controlLineHigh());
    EXPECT_EQ(logContents(), "");

    // The next press starts a new run.
    form.Button13Click(form.Button13);
    EXPECT_TRUE(form.Timer2->Enabled());
    EXPECT_EQ(form.Button13->text(), "Stop taratura");
    EXPECT_FALSE(controlLineHigh());
    EXPECT_EQ(memo3Text().back(), "Taratura attivata");
    EXPECT_EQ(tickCalibrationUntilConcluded(), 35);
}

TEST_F(CalibrationRun, AMissingLogFileIsNotCreatedAndTheRecordIsShownInTheLog)
{
    TForm1 &form = startSettled();
    form.Button13Click(form.Button13);
    concludeWithSerial("12345678");

    EXPECT_FALSE(QFile::exists(logPath()));
    // Nothing was created in the work directory.
    EXPECT_TRUE(QDir(workDirectory.path()).isEmpty());
    const std::vector<std::string> lines = memo3Text();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Impossibile aprire RN40_PAR_Block_NOW.txt: record non salvato");
    // The record is shown without its leading line break.
    EXPECT_EQ(lines.back(), RecordFor("112345678").substr(1));
    EXPECT_FALSE(form.Timer2->Enabled());
}

TEST_F(CalibrationRun, ASerialThatWouldBreakTheRecordIsRefusedUntilAUsableOneIsEntered)
{
    TForm1 &form = startSettled();
    createLogFile("");
    form.Button13Click(form.Button13);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);

    // A ';' would split the record's fields, and a tab is a control character. Each keeps the
    // panel shown and leaves the log untouched through further ticks.
    for (const char *refused : {"1234;5678", "12\t34"}) {
        form.Edit5->setText(QString::fromLatin1(refused));
        form.Button17Click(form.Button17);
        EXPECT_TRUE(IsShown(form.Panel7)) << refused;
        EXPECT_EQ(memo3Text().back(), "Numero di serie rifiutato: non deve contenere ';' n\u00E9 caratteri di controllo");
        tickCalibration(3);
        EXPECT_EQ(logContents(), "") << refused;
        EXPECT_TRUE(form.Timer2->Enabled());
    }

    // A usable serial after refusals is recorded as usual.
    form.Edit5->setText("87654321");
    form.Button17Click(form.Button17);
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), RecordFor("187654321"));
}

TEST_F(CalibrationRun, TheControlLineIsLowOnlyWhileARunIsActive)
{
    TForm1 &form = startSettled();
    // Only changes of the control line level are listed, and each entry's second member is the new
    // level.
    probe.changes.clear();
    clearDriverCalls();

    form.Button13Click(form.Button13);
    tickCalibration(10);
    form.Button13Click(form.Button13);  // stopped while running
    ASSERT_EQ(probe.changes.size(), 2u);
    EXPECT_FALSE(probe.changes[0].second);
    EXPECT_TRUE(probe.changes[1].second);

    form.Button13Click(form.Button13);
    ASSERT_EQ(tickCalibrationUntilConcluded(), 35);
    ASSERT_EQ(probe.changes.size(), 4u);
    EXPECT_FALSE(probe.changes[2].second);
    EXPECT_TRUE(probe.changes[3].second);
    tickCalibration(3);
    form.Button13Click(form.Button13);  // stopped while waiting for the serial
    EXPECT_EQ(probe.changes.size(), 4u);
    EXPECT_TRUE(controlLineHigh());

    // Writes starting with 0x82 are the ones counted here. There are five of them against four
    // level changes, because the last stop sends the high level again while the line is already
    // high.
    std::vector<Bytes> highByte;
    for (const Bytes &sent : writes())
        if (!sent.empty() && sent[0] == 0x82)
            highByte.push_back(sent);
    EXPECT_THAT(highByte, ElementsAre(Bytes{0x82, 0x00, 0xFF}, Bytes{0x82, 0x04, 0xFF}, Bytes{0x82, 0x00, 0xFF},
                                      Bytes{0x82, 0x04, 0xFF}, Bytes{0x82, 0x04, 0xFF}));
}

TEST_F(CalibrationRun, StartingWhileThePositionDisplayRunsStopsIt)
{
    TForm1 &form = startSettled();
    // Starts the position display, whose timer is Timer1.
    form.Image9Click(form.Image9);
    ASSERT_TRUE(form.Timer1->Enabled());
    form.Button13Click(form.Button13);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Timer2->Enabled());
}

} // namespace

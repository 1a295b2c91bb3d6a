// Several kits at once: the gang window with a worker process per kit (the
// tool's own command line, built in this tree, on a bench of its own with its
// clock virtual, so no wait lasts). What the operator sees in each kit's row,
// and the records the window stores from what the workers reported.
#include "app/GangActions.h"
#include "kit/KitReturn.h"
#include "records/ProgramRecords.h"
#include "records/RecordStore.h"
#include "series/GangWindow.h"
#include "series/SeriesWindow.h"
#include "sets/ParameterSet.h"
#include "window/StatusLine.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

namespace {

const QStringList GangBenchOfFour = {"--bench", "--bench-kits", "4"};

// The one set every gang case loads; the stored records are checked against it, so its name "RK40
// 2048" and its resolution 2048 and index position 100 come back as the record's set name and
// read-back texts.
ParameterSet GangLineSet()
{
    ParameterSet set;
    set.name = QStringLiteral("RK40 2048");
    set.resolution = 2048;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    set.indexPosition = 100;
    set.maxSpeedEntry = 1;
    return set;
}

// Member order matters: folder is built before store, whose path lies inside it, and window is
// destroyed first, before the store it refers to and before the folder is removed.
class GangTest : public ToolFixture {
protected:
    // ASSERT in SetUp ends the case before any window is made when the record store cannot be
    // opened, and streams the store's own error text.
    void SetUp() override
    {
        startTool();
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
    }

    // Builds the window for the given kit serials, points its workers at the command-line program
    // built in this tree, loads GangLineSet from a JSON file, fills operator and batch, and starts
    // the series. "Anna" and "WO-77" later appear in every stored record. A second call replaces
    // the fixture's window.
    GangWindow &openGang(const QStringList &kits, const QStringList &options = GangBenchOfFour)
    {
        window = std::make_unique<GangWindow>(store, kits);
        window->workerProgram = QStringLiteral(ENCODER_SETUP_PROGRAM);
        window->workerOptions = options;
        // The set goes through a file in the test folder because loadSet takes a path; EXPECT
        // rather than ASSERT lets the start go ahead and fail visibly later.
        const QString file = folder.filePath(QStringLiteral("set.json"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(SerialiseParameterSet(GangLineSet()));
        out.close();
        EXPECT_TRUE(window->loadSet(file));
        window->operatorEdit->setText(QStringLiteral("Anna"));
        window->batchEdit->setText(QStringLiteral("WO-77"));
        window->startButton->click();
        return *window;
    }

    // Return in the row's serial edit is what submits a serial; row must be below the number of
    // listed kits, as the index goes straight into rows.
    void enterSerial(int row, const QString &serial)
    {
        QLineEdit *edit = window->rows[static_cast<std::size_t>(row)].serialEdit;
        edit->setText(serial);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The workers are real processes: their end is waited for, not slept for.
    void waitForEveryKit()
    {
        // Polling every 10 ms through qWait keeps the event loop turning, so the workers' end
        // signals reach the window; the one-minute deadline bounds a hung worker.
        const QDeadlineTimer deadline(60000);
        while (window->anyWorking() && !deadline.hasExpired())
            QTest::qWait(10);
        ASSERT_FALSE(window->anyWorking()) << "a worker did not end within a minute";
    }

    // Reads the newest records; a store error yields an empty list, so it shows up as a wrong
    // count rather than a crash.
    QList<ProductionRecord> records()
    {
        QString error;
        return store.latest({}, 0, &error).value_or(QList<ProductionRecord>{});
    }

    const GangRow &row(int index) const { return window->rows[static_cast<std::size_t>(index)]; }

    QTemporaryDir folder;
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
    std::unique_ptr<GangWindow> window;
};

// Rows 0 and 2 get serials and row 1 is left idle, to show a kit runs as soon as its serial is
// entered without waiting for, or disturbing, the others.
TEST_F(GangTest, KitsRunSideBySideEachWithItsVerdictAndRecord)
{
    openGang({"BENCH0001B", "BENCH0002B", "BENCH0003B"});
    enterSerial(0, "A-1");
    enterSerial(2, "A-3");
    // Both run at once, each locked with its own step shown.
    EXPECT_TRUE(row(0).slot->working());
    EXPECT_TRUE(row(2).slot->working());
    EXPECT_FALSE(row(0).serialEdit->isEnabled());
    EXPECT_TRUE(row(1).serialEdit->isEnabled());
    EXPECT_TRUE(row(0).progressBar->isVisibleTo(window.get()));
    EXPECT_TRUE(row(2).stepLabel->text().startsWith("Starting")) << row(2).stepLabel->text().toStdString();
    // The start button doubles as stop; it is disabled while any kit works.
    EXPECT_FALSE(window->startButton->isEnabled()); // no stop while kits work
    waitForEveryKit();

    // After a pass the serial edit stays locked until the encoder swap is seen, and the progress
    // bar is hidden again.
    for (int index : {0, 2}) {
        EXPECT_EQ(row(index).verdictLabel->text(), "PASS");
        EXPECT_FALSE(row(index).serialEdit->isEnabled()) << "its encoder is still on the kit";
        EXPECT_FALSE(row(index).progressBar->isVisibleTo(window.get()));
    }
    // On a pass the reason label shows only the serial; the idle row 1 gets no verdict and is not
    // counted, hence "Done 2".
    EXPECT_EQ(row(0).reasonLabel->text(), "A-1");
    EXPECT_EQ(row(2).reasonLabel->text(), "A-3");
    EXPECT_EQ(row(1).verdictLabel->text(), "");
    EXPECT_EQ(window->countersLabel->text(), "Done 2   Passed 2   Failed 0");
    EXPECT_EQ(window->recordsLabel->text(), "Record stored.");

    // Record order is not relied on: each record's kit is derived from its serial, A-1 from row 0
    // giving BENCH0001B and A-3 from row 2 giving BENCH0003B.
    const QList<ProductionRecord> stored = records();
    ASSERT_EQ(stored.size(), 2);
    for (const ProductionRecord &record : stored) {
        EXPECT_EQ(record.result, "PASS");
        EXPECT_EQ(record.reason, "");
        EXPECT_EQ(record.kitSerial, record.serialNumber == "A-1" ? "BENCH0001B" : "BENCH0003B");
        EXPECT_EQ(record.operatorName, "Anna");
        EXPECT_EQ(record.batchId, "WO-77");
        EXPECT_EQ(record.setName, "RK40 2048");
        EXPECT_EQ(record.encoderFamilyCode, "line");
        // Five parameter outcomes per record, in the order the worker reports them, with
        // Resolution first and Index position last.
        ASSERT_EQ(record.parameters.size(), 5);
        EXPECT_EQ(record.parameters[0].name, "Resolution");
        EXPECT_EQ(record.parameters[0].readBack, QString("2048"));
        EXPECT_EQ(record.parameters[0].result, "ok");
        EXPECT_EQ(record.parameters[4].name, "Index position");
        EXPECT_EQ(record.parameters[4].readBack, QString("100"));
    }
}

// The operator's hands on the kits, as the probes' benches see them.
const QStringList GangBenchWithoutEncoders = {"--bench", "--bench-kits", "4", "--bench-no-encoders"};
// A bench of one kit: for row 1's kit, BENCH0002B, the probe finds its kit absent.
const QStringList GangBenchOfOneKit = {"--bench", "--bench-kits", "1"};

// Follows row 1 through the swap states after its pass: WaitingForRemoval, then WaitingForEncoder,
// then Ready. Each stage is driven by changing the options the slot's probes are started with.
TEST_F(GangTest, AfterItsVerdictARowTakesNoSerialUntilItsEncoderHasGoneAndAnotherAnswers)
{
    openGang({"BENCH0001B", "BENCH0002B"});
    // No pause between probes, so the states change as fast as probe processes end.
    window->swapProbePauseMs = 0;
    enterSerial(1, "D-1");
    waitForEveryKit();
    ASSERT_EQ(row(1).verdictLabel->text(), "PASS");
    GangSlot *slot = row(1).slot;
    // Waits until count more probes have ended after the call, up to 30 s, and reports whether
    // they did; asking for two or more skips a probe that started with the old options.
    const auto probesRun = [slot](int count) {
        const int before = slot->swapProbesEnded();
        const QDeadlineTimer deadline(30000);
        while (slot->swapProbesEnded() < before + count && !deadline.hasExpired())
            QTest::qWait(5);
        return slot->swapProbesEnded() >= before + count;
    };
    // A probe may be under way with the hands as they were: the next one sees the change.
    const auto swapBecomes = [slot](GangSwap wanted) {
        // qWaitFor keeps processing events and returns true as soon as the swap state matches, or
        // false after 30 s.
        return QTest::qWaitFor([slot, wanted] { return slot->swap() == wanted; }, 30000);
    };

    // The same encoder on the kit: its reads go on finding it, and a serial is not taken.
    ASSERT_TRUE(probesRun(2));
    // Two ended probes that still found the same encoder keep the row waiting for removal.
    EXPECT_EQ(slot->swap(), GangSwap::WaitingForRemoval);
    EXPECT_EQ(row(1).stepLabel->text(), "Remove the encoder (or switch it off) for the next one.");
    EXPECT_TRUE(row(1).stepLabel->isVisibleTo(window.get()));
    EXPECT_FALSE(row(1).serialEdit->isEnabled());
    EXPECT_TRUE(row(0).serialEdit->isEnabled()) << "the other kit waits for nothing";
    // The confirm button stays hidden because swapConfirmedByHand is not set on this window.
    EXPECT_FALSE(row(1).fittedButton->isVisibleTo(window.get())) << "a real kit's probes see the swap";
    // A serial entered now is refused without starting a worker.
    enterSerial(1, "D-2");
    EXPECT_FALSE(slot->working());

    // The kit away says nothing about its encoder.
    slot->probeOptions = GangBenchOfOneKit;
    // Three probes with the kit absent leave the state unchanged: an absent kit is not taken for a
    // removed encoder.
    ASSERT_TRUE(probesRun(3));
    EXPECT_EQ(slot->swap(), GangSwap::WaitingForRemoval);

    // Taken off: the next one is asked for, still no serial.
    slot->probeOptions = GangBenchWithoutEncoders;
    // With no encoders on the probe's bench the row moves on and asks for the next encoder; two
    // more probes show it stays there and does not fall back.
    ASSERT_TRUE(swapBecomes(GangSwap::WaitingForEncoder));
    EXPECT_EQ(row(1).stepLabel->text(), "Connect the next encoder.");
    EXPECT_FALSE(row(1).serialEdit->isEnabled());
    ASSERT_TRUE(probesRun(2));
    EXPECT_EQ(slot->swap(), GangSwap::WaitingForEncoder);

    // Another fitted: its serial is taken and it gets its own record.
    slot->probeOptions = GangBenchOfFour;
    // With an encoder answering again the row is Ready and its serial edit unlocked.
    ASSERT_TRUE(swapBecomes(GangSwap::Ready));
    EXPECT_TRUE(row(1).serialEdit->isEnabled());
    EXPECT_FALSE(row(1).stepLabel->isVisibleTo(window.get()));
    // D-2, refused earlier, is now taken: the refusal left nothing behind.
    enterSerial(1, "D-2");
    EXPECT_TRUE(slot->working());
    waitForEveryKit();
    EXPECT_EQ(row(1).verdictLabel->text(), "PASS");
    // Two records, D-1 and the second D-2; the refused entry stored none.
    EXPECT_EQ(records().size(), 2);
    EXPECT_EQ(window->countersLabel->text(), "Done 2   Passed 2   Failed 0");

    // Stopping the series ends the watch and frees the kit.
    window->startButton->click();
    EXPECT_EQ(window->startButton->text(), "Start series");
    EXPECT_EQ(slot->swapProbe(), nullptr);
}

// On the bench a probe's own bench always has an encoder: the operator says so instead.
TEST_F(GangTest, WhereProbesCannotSeeASwapTheOperatorConfirmsTheNextEncoder)
{
    // swapConfirmedByHand makes the operator's button, not the probes, end the wait for the next
    // encoder.
    openGang({"BENCH0001B"});
    window->swapConfirmedByHand = true;
    window->swapProbePauseMs = 0;
    // The button appears only once the row has a verdict.
    EXPECT_FALSE(row(0).fittedButton->isVisibleTo(window.get()));
    enterSerial(0, "F-1");
    waitForEveryKit();
    ASSERT_EQ(row(0).verdictLabel->text(), "PASS");
    EXPECT_TRUE(row(0).fittedButton->isVisibleTo(window.get()));
    EXPECT_EQ(row(0).fittedButton->text(), "Next encoder fitted");
    EXPECT_FALSE(row(0).serialEdit->isEnabled());
    // Before the confirmation the serial is refused, as with probes.
    enterSerial(0, "F-2");
    EXPECT_FALSE(row(0).slot->working());

    // The click makes the row Ready at once and leaves no probe on the kit, so the next worker can
    // open it.
    row(0).fittedButton->click();
    EXPECT_EQ(row(0).slot->swap(), GangSwap::Ready);
    EXPECT_EQ(row(0).slot->swapProbe(), nullptr) << "the kit is free for the next worker";
    EXPECT_FALSE(row(0).fittedButton->isVisibleTo(window.get()));
    EXPECT_TRUE(row(0).serialEdit->isEnabled());
    enterSerial(0, "F-2");
    EXPECT_TRUE(row(0).slot->working());
    waitForEveryKit();
    EXPECT_EQ(row(0).verdictLabel->text(), "PASS");
    EXPECT_EQ(records().size(), 2);
}

// What happens to the second kit's worker once it has started.
enum class GangWorkerFate { Runs, Killed, PastItsTimeLimit };

// what names the case in test output; kit is the second row's kit; reason is the expected failure
// text, shown on the row after "B-2: " and stored bare in the record.
struct GangFailureCase {
    const char *what;
    QString kit;
    GangWorkerFate fate;
    QString reason;
};

// Found by GoogleTest for the parameter type, so only the description is printed, not the QString
// fields.
void PrintTo(const GangFailureCase &c, std::ostream *out) { *out << c.what; }

class GangFailureTest : public GangTest, public ::testing::WithParamInterface<GangFailureCase> {};

// Row 0 always passes beside row 1; each fate must give row 1 a worded failure and a record of its
// own.
TEST_P(GangFailureTest, TheKitFailsInWordsWithItsRecordAndTheOtherPasses)
{
    const GangFailureCase &failure = GetParam();
    // A bench of two kits, so BENCH0009B is not among them and its worker reports the kits it
    // found.
    openGang({"BENCH0001B", failure.kit}, {"--bench", "--bench-kits", "2"});
    enterSerial(0, "B-1");
    GangSlot *slot = row(1).slot;
    enterSerial(1, "B-2");
    // The worker exists right after Return; the case stops the test if not.
    ASSERT_NE(slot->worker(), nullptr);
    if (failure.fate != GangWorkerFate::Runs) {
        // The worker is waited for before kill so the kill hits a running process;
        // timeLimitReached is called directly rather than waiting out the real limit.
        ASSERT_TRUE(slot->worker()->waitForStarted(10000));
        if (failure.fate == GangWorkerFate::Killed)
            slot->worker()->kill();
        else
            slot->timeLimitReached();
    }
    waitForEveryKit();

    EXPECT_EQ(row(0).verdictLabel->text(), "PASS");
    EXPECT_EQ(row(1).verdictLabel->text(), "FAIL");
    EXPECT_EQ(row(1).reasonLabel->text(), "B-2: " + failure.reason);
    EXPECT_EQ(window->countersLabel->text(), "Done 2   Passed 1   Failed 1");
    // Both kits stored a record; only B-2's is checked here.
    const QList<ProductionRecord> stored = records();
    ASSERT_EQ(stored.size(), 2);
    for (const ProductionRecord &record : stored) {
        if (record.serialNumber != "B-2")
            continue;
        EXPECT_EQ(record.result, "FAIL");
        EXPECT_EQ(record.reason, failure.reason);
        EXPECT_EQ(record.kitSerial, failure.kit);
        // Nothing read is nothing recorded as read.
        for (const ParameterOutcome &parameter : record.parameters)
            EXPECT_FALSE(parameter.readBack) << parameter.name.toStdString();
    }
}

// Three fates for the second kit: not found on the bench, killed, and stopped at its time limit.
// Each expects its own reason naming the kit.
INSTANTIATE_TEST_SUITE_P(
    Workers, GangFailureTest,
    ::testing::Values(
        GangFailureCase{"a kit the worker does not find", "BENCH0009B", GangWorkerFate::Runs,
                        "No kit has the serial \"BENCH0009B\"; kits: BENCH0001B, BENCH0002B."},
        GangFailureCase{"a worker killed", "BENCH0002B", GangWorkerFate::Killed,
                        "The set-up process on kit BENCH0002B stopped unexpectedly."},
        GangFailureCase{"a worker past its time limit", "BENCH0002B", GangWorkerFate::PastItsTimeLimit,
                        "The set-up on kit BENCH0002B did not finish within 120 s and was stopped."}));

// Three refusals on row 1: a serial already running on another kit, a serial that passed before,
// and a serial with ";". None starts a worker, stores a record or moves the counters.
TEST_F(GangTest, ASerialIsNeverOnTwoKitsAtOnceNorSetUpAgainAfterAPass)
{
    openGang({"BENCH0001B", "BENCH0002B"});
    enterSerial(0, "C-1");
    enterSerial(1, "C-1");
    EXPECT_FALSE(row(1).slot->working());
    EXPECT_EQ(row(1).reasonLabel->text(), "Serial C-1 is being set up on kit BENCH0001B.");
    // After a refusal the serial edit stays open for another entry.
    EXPECT_TRUE(row(1).serialEdit->isEnabled());
    waitForEveryKit();
    ASSERT_EQ(row(0).verdictLabel->text(), "PASS");

    enterSerial(1, "C-1");
    EXPECT_FALSE(row(1).slot->working());
    EXPECT_EQ(row(1).reasonLabel->text(),
              "Serial C-1 was set up and passed before: set it up again in the single-kit series.");
    enterSerial(1, "C;2");
    EXPECT_FALSE(row(1).slot->working());
    EXPECT_EQ(row(1).reasonLabel->text(), "A serial number may hold no \";\" and no control characters.");
    EXPECT_EQ(records().size(), 1);
    EXPECT_EQ(window->countersLabel->text(), "Done 1   Passed 1   Failed 0");
}

// The main window holds its kit open; a worker could not open it beside it.
class GangHandOverTest : public ToolFixture {};

// The main window's controls that reach for a kit: none may be pressed while
// a worker holds it.
std::vector<QWidget *> MainWindowBusControlsForGang()
{
    // Every main-window control expected disabled while the gang holds the kits; after the
    // hand-back all but Image9 and Image28 are expected enabled again.
    return {Form1->ComboBox2, Form1->Button1,  Form1->ComboBox1, Form1->Button2,        Form1->Image9,
            Form1->Image28,   Form1->Button11, Form1->Edit2,     Form1->ComboBox3,      Form1->ComboBox4,
            Form1->Button3,   Form1->ComboBox6, Form1->Button4,  Form1->Button5,        Form1->Button6,
            Form1->Button8,   Form1->Button14, Form1->Button10,  Form1->ButtonLoadSet,  Form1->ButtonApplySet,
            Form1->ButtonCheckSet};
}

// Looks an action up by object name and returns nullptr when none matches.
QAction *MainWindowAction(const char *name)
{
    for (QAction *action : Form1->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// The main window must close its kit and lock its kit controls while the gang runs, then reopen
// the kit and restore them once the gang stops.
TEST_F(GangHandOverTest, TheMainWindowLetsGoOfItsKitWhileTheGangRunsAndTakesItBackAfter)
{
    attachLineEncoder();
    startAndConnect();
    ASSERT_TRUE(bench.kit(0).opened());
    // A parameter changed and a set loaded: marks and buttons an operator could press.
    Form1->ComboBox3->SetItemIndex(Form1->ComboBox3->ItemIndex() == 0 ? 1 : 0);
    ASSERT_FALSE(Form1->Image11->isHidden());
    ASSERT_FALSE(Form1->Image14->isHidden());
    // Both buttons are forced on so that their later disabling is observable.
    Form1->ButtonApplySet->setEnabled(true);
    Form1->ButtonCheckSet->setEnabled(true);
    // All controls are enabled beforehand, so the disabling after start is caused by the gang.
    for (QWidget *control : MainWindowBusControlsForGang())
        ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    QTemporaryDir scratch;
    // The gang gets a record store of its own in a scratch folder.
    RecordStore gangStore(scratch.filePath(QStringLiteral("records.sqlite")));
    GangWindow gang(gangStore, {"BENCH0001B"});
    // These hooks tie the start and stop of this gang window to the main window's hand-over.
    gang.beforeStart = LetMainWindowGoOfKits;
    gang.afterStop = TakeMainWindowKitsBack;
    const QString file = scratch.filePath(QStringLiteral("set.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(SerialiseParameterSet(GangLineSet()));
    out.close();
    ASSERT_TRUE(gang.loadSet(file));

    // Starting closes the main window's kit, stops Timer1 and sets the kit state to InUseByGang.
    gang.startButton->click();
    EXPECT_FALSE(bench.kit(0).opened());
    EXPECT_FALSE(Form1->Timer1->Enabled()) << "the position display would reopen nothing, but polls no more";
    EXPECT_EQ(CurrentKitState(), KitState::InUseByGang);
    EXPECT_EQ(Form1->StatusLine->text(), "The kits are in use by the several-kits set-up.");
    for (QWidget *control : MainWindowBusControlsForGang())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString() << " would take a worker's kit";
    for (const char *name : {"ShowSeries", "ChooseKit"})
        EXPECT_FALSE(MainWindowAction(name)->isEnabled()) << name;
    EXPECT_TRUE(MainWindowAction("ShowRecords")->isEnabled()) << "the records need no kit";
    // No mark stands for a kit or an encoder the window let go.
    for (QWidget *mark : std::initializer_list<QWidget *>{Form1->Image7, Form1->Image8, Form1->Image14, Form1->Label9,
                                                          Form1->Image10, Form1->Image11, Form1->Image12,
                                                          Form1->Image18})
        EXPECT_TRUE(mark->isHidden()) << mark->objectName().toStdString();
    // After Image15Click the same notice is expected in Italian; Image1Click follows before the
    // checks go on.
    Form1->Image15Click(Form1->Image15);
    EXPECT_EQ(Form1->StatusLine->text(), "I kit sono in uso dalla configurazione di più kit insieme.");
    Form1->Image1Click(Form1->Image1);
    // The return watch does not take it back meanwhile.
    EXPECT_FALSE(ConnectReturnedKit());
    EXPECT_FALSE(bench.kit(0).opened());

    // Stopping hands the kit back: it is open again and the state is Connected.
    gang.startButton->click();
    EXPECT_EQ(gang.startButton->text(), "Start series");
    EXPECT_TRUE(bench.kit(0).opened());
    EXPECT_EQ(CurrentKitState(), KitState::Connected);
    EXPECT_EQ(Form1->StatusLine->text(), "Kit connected. Press Connect beside Encoder to read the encoder.");
    EXPECT_FALSE(Form1->Image7->isHidden());
    for (QWidget *control : MainWindowBusControlsForGang()) {
        // Image9 and Image28 are left out here; Image9 is checked on its own just below.
        if (control != Form1->Image9 && control != Form1->Image28) {
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }
    }
    EXPECT_FALSE(Form1->Image9->isEnabled()) << "the position display waits for the encoder's connection";
    for (const char *name : {"ShowSeries", "ChooseKit"})
        EXPECT_TRUE(MainWindowAction(name)->isEnabled()) << name;
    // The change mark set before the start is not restored after the hand-back.
    EXPECT_TRUE(Form1->Image11->isHidden()) << "the encoder on the kit may be another one now";
}

// Checks the menu entry's text and shortcut, that it opens one row per listed kit in order, and
// that its texts follow the language.
TEST_F(GangHandOverTest, TheMenuOpensARowPerListedKitAndFollowsTheFlag)
{
    // The second kit is added before startTool, so the listed kits are BENCH0001B and BENCH0002B.
    addKit(bench::kDefaultKitDescription, "BENCH0002B");
    startTool();
    QAction *entry = nullptr;
    for (QAction *action : Form1->actions())
        if (action->objectName() == QLatin1String("ShowGang"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Several kits at once…");
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    entry->trigger();
    GangWindow *gang = OpenGangWindow();
    ASSERT_NE(gang, nullptr);
    EXPECT_TRUE(gang->isVisible());
    ASSERT_EQ(gang->rows.size(), 2u);
    EXPECT_EQ(gang->rows[0].kitLabel->text(), "BENCH0001B");
    EXPECT_EQ(gang->rows[1].kitLabel->text(), "BENCH0002B");
    // Its workers are this program, on a real kit with no bench options.
    EXPECT_EQ(gang->workerProgram, QCoreApplication::applicationFilePath());
    EXPECT_EQ(gang->workerOptions, QStringList());

    Form1->Image15Click(Form1->Image15);
    EXPECT_EQ(entry->text(), "Più kit insieme…");
    EXPECT_EQ(gang->windowTitle(), "Più kit insieme");
    EXPECT_EQ(gang->noticeLabel->text(), "Scegliere un set.");
    CloseGangWindow();
    // The program's store goes before the application, as at the program's end.
    StopProgramRecords();
}

// While the single-kit series runs on the kit, the gang refuses to start and leaves the kit with
// the series; once the series is stopped the same click starts it.
TEST_F(GangHandOverTest, AGangDoesNotStartWhileTheSingleKitSeriesRunsOnTheKit)
{
    attachLineEncoder();
    startAndConnect();
    ShowSeriesWindow();
    ASSERT_NE(OpenSeriesWindow(), nullptr);
    ASSERT_TRUE(OpenSeriesWindow()->run.start(GangLineSet(), QStringLiteral("Anna")));
    ASSERT_NE(OpenSeriesWindow()->run.state(), SeriesState::Idle);
    OpenGangWindowForListedKits();
    GangWindow *gang = OpenGangWindow();
    ASSERT_NE(gang, nullptr);
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("set.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(SerialiseParameterSet(GangLineSet()));
    out.close();
    ASSERT_TRUE(gang->loadSet(file));

    // The refused start leaves the button as "Start series", the kit open and Button1 enabled.
    gang->startButton->click();
    EXPECT_EQ(gang->noticeLabel->text(), "The single-kit series is running on the kit: stop it first.");
    EXPECT_EQ(gang->startButton->text(), "Start series");
    EXPECT_TRUE(bench.kit(0).opened()) << "the series keeps its kit";
    EXPECT_TRUE(Form1->Button1->isEnabled());
    Form1->Image15Click(Form1->Image15);
    EXPECT_EQ(gang->noticeLabel->text(), "La serie con un kit è in corso sul kit: fermarla prima.");
    Form1->Image1Click(Form1->Image1);

    // With the series stopped the click starts the gang, which closes the kit; it is stopped again
    // before both windows are closed.
    OpenSeriesWindow()->run.stop();
    gang->startButton->click();
    EXPECT_EQ(gang->startButton->text(), "Stop series") << "once the series has stopped the gang starts";
    EXPECT_FALSE(bench.kit(0).opened());
    gang->startButton->click();
    CloseGangWindow();
    CloseSeriesWindow();
    StopProgramRecords();
}

// --- the verdict from a worker's end, without a process -------------------------

const char *const GangGoodReport = R"({
    "applied": true,
    "rows": [
        {"parameter": "resolution", "wantedText": "2048", "readBackText": "2048", "result": "ok", "ok": true},
        {"parameter": "indexLength", "wantedText": "180°el", "readBackText": "180°el", "result": "ok", "ok": true},
        {"parameter": "direction", "wantedText": "Inverted", "readBackText": "Inverted", "result": "ok", "ok": true},
        {"parameter": "maxSpeed", "wantedText": "8789rpm", "readBackText": "8789rpm", "result": "already set", "ok": true},
        {"parameter": "indexPosition", "wantedText": "100", "readBackText": "100", "result": "ok", "ok": true}
    ]
})";

// exitCode below zero stands for a worker that could not be started; out is the worker's standard
// output after a progress line, err its standard error; result and reason are the expected
// verdict.
struct GangJudgeCase {
    const char *what;
    int exitCode;
    QByteArray out;
    QByteArray err;
    const char *result;
    QString reason;
};

// Prints only the case description for GoogleTest.
void PrintTo(const GangJudgeCase &c, std::ostream *out) { *out << c.what; }

class GangJudgeTest : public ::testing::TestWithParam<GangJudgeCase> {};

// Returns a copy of the good report with every occurrence of from replaced by to.
QByteArray GangReportWith(const char *from, const char *to)
{
    return QByteArray(GangGoodReport).replace(from, to);
}

// JudgeGangWorker turns a worker's end into a record; only exit code 0 with an applied report of
// all five ok rows passes.
TEST_P(GangJudgeTest, OnlyAWholeAppliedReportWithExitCodeNoughtPasses)
{
    const GangJudgeCase &judge = GetParam();
    GangWorkerEnd end;
    // A negative exit code marks the worker both as failed to start and as crashed, the way a
    // process that never ran ends.
    end.failedToStart = judge.exitCode < 0;
    end.crashed = end.failedToStart;
    end.exitCode = judge.exitCode;
    // A progress line comes first, so the verdict must come from the report that follows it, not
    // from the first line.
    end.out = QByteArray(R"({"progress":{"step":"Resolution","number":2,"count":7}})") + "\n" + judge.out;
    end.err = judge.err;
    ProductionRecord base;
    base.serialNumber = QStringLiteral("D-1");
    // The kit serial given here, BENCH0003B, is the one every failure reason names.
    const ProductionRecord record = JudgeGangWorker(base, GangLineSet(), QStringLiteral("BENCH0003B"), end);
    EXPECT_EQ(record.result, judge.result);
    EXPECT_EQ(record.reason, judge.reason);
    EXPECT_EQ(record.serialNumber, "D-1");
    // On a pass the row keys become display names, "indexLength" giving "Index length", and each
    // row's result text is kept, "already set" included.
    if (QString(judge.result) == "PASS") {
        ASSERT_EQ(record.parameters.size(), 5);
        EXPECT_EQ(record.parameters[1].name, "Index length");
        EXPECT_EQ(record.parameters[3].result, "already set");
    }
}

// The reason for exit code 0 with anything short of a whole applied report: garbage, nothing,
// applied false, a row not ok, or a row missing.
const QString GangUnreadable = "The set-up process on kit BENCH0003B reported nothing readable: whether the encoder "
                               "holds the set is not known.";

// Exit code 0 yields the unreadable reason unless the report is whole; a non-zero code yields the
// worker's standard error line without its newline; -1 says the worker could not be started; 5
// with nothing said names the exit code.
INSTANTIATE_TEST_SUITE_P(
    Reports, GangJudgeTest,
    ::testing::Values(
        GangJudgeCase{"a whole report", 0, GangGoodReport, "", "PASS", ""},
        GangJudgeCase{"garbage", 0, "Segmentation fault? no: text", "", "FAIL", GangUnreadable},
        GangJudgeCase{"nothing at all", 0, "", "", "FAIL", GangUnreadable},
        GangJudgeCase{"applied false with exit code nought", 0, GangReportWith("\"applied\": true", "\"applied\": false"),
                      "", "FAIL", GangUnreadable},
        GangJudgeCase{"a row that is not ok", 0,
                      GangReportWith(R"("result": "already set", "ok": true)", R"("result": "differs", "ok": false)"),
                      "", "FAIL", GangUnreadable},
        GangJudgeCase{"a row missing", 0,
                      GangReportWith(R"({"parameter": "indexPosition", "wantedText": "100", "readBackText": "100", )"
                                     R"("result": "ok", "ok": true})",
                                     "")
                          .replace("\"ok\": true},\n    ]", "\"ok\": true}\n    ]"),
                      "", "FAIL", GangUnreadable},
        GangJudgeCase{"not applied, in the worker's words", 1,
                      GangReportWith(R"("result": "already set", "ok": true)", R"("result": "differs", "ok": false)")
                          .replace("\"applied\": true", "\"applied\": false"),
                      "Not applied: Max speed: differs.\n", "FAIL", "Not applied: Max speed: differs."},
        GangJudgeCase{"an error report", 4, R"({"error": "No encoder answers on kit BENCH0003B.", "exitCode": 4})",
                      "No encoder answers on kit BENCH0003B.\n", "FAIL", "No encoder answers on kit BENCH0003B."},
        GangJudgeCase{"a worker that could not be started", -1, "", "", "FAIL",
                      "The set-up process for kit BENCH0003B could not be started."},
        GangJudgeCase{"a code and nothing said", 5, "", "", "FAIL",
                      "The set-up process on kit BENCH0003B ended with exit code 5."}));

} // namespace

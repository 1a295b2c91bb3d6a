// The series window on the production floor: what the operator sees while an
// encoder is set up (each step painted before its bus work, the serial field
// locked), a kit pulled and plugged back at any point of a batch, serials
// proposed from a pattern, the batch number and a required operator name.
#include "kit/Kit.h"
#include "records/RecordStore.h"
#include "series/SerialPattern.h"
#include "series/SeriesWindow.h"
#include "sets/SetApply.h"
#include "window/StatusLine.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <functional>

namespace {
using ::testing::ElementsAre;

constexpr std::uint16_t FloorResolutionAddress = 0x8046;

// What a label showed each time it was painted.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel *label) : label_(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint &&
            (texts.isEmpty() || texts.back() != label_->text()))
            texts << label_->text();
        return false;
    }

private:
    QLabel *label_;
};

// What the window showed at one change while an encoder was set up.
struct FloorSnapshot {
    QString progress;
    int barValue = 0;
    int barMaximum = 0;
    bool serialEnabled = true;
    QString elapsed;
    bool resolutionWritten = false;   // the encoder had decoded the resolution's write by then
};

class FloorSeriesTest : public ToolFixture {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
        attachLineEncoder();
        startAndConnect();
        const SetFromReadingResult read = ReadSetFromEncoder();
        ASSERT_TRUE(read.set) << read.error.toStdString();
        ParameterSet set = *read.set;
        set.name = QStringLiteral("RK40 2048");
        set.resolution = 2048;
        set.directionStandard = false;
        set.maxSpeedEntry = 0;
        setFile = folder.filePath(QStringLiteral("rk40-2048.json"));
        QFile file(setFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray text = SerialiseParameterSet(set);
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        window = std::make_unique<SeriesWindow>(store);
        ASSERT_TRUE(window->loadSet(setFile));
    }

    void TearDown() override { window.reset(); }

    void scan(const QString &serial)
    {
        ASSERT_TRUE(window->serialEdit->isEnabled());
        window->serialEdit->setText(serial);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->serialEdit, &enter);
    }

    // Calls `watch` after every change the window shows (after it has shown it).
    void watchChanges(std::function<void()> watch)
    {
        std::function<void()> shows = window->run.changed;
        window->run.changed = [shows, watch] {
            shows();
            watch();
        };
    }

    bool decodedWriteTo(std::uint16_t address) const
    {
        const std::string prefix = QStringLiteral("W 0x%1=").arg(address, 4, 16, QLatin1Char('0')).toUpper().toStdString();
        for (const std::string &line : decodedWrites())
            if (QString::fromStdString(line).toUpper().toStdString().rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    QStringList recordTexts()
    {
        QString error;
        const std::optional<QList<ProductionRecord>> records = store.latest({}, 0, &error);
        EXPECT_TRUE(records) << error.toStdString();
        QStringList texts;
        for (auto record = records->crbegin(); record != records->crend(); ++record)
            texts << QStringLiteral("%1 %2 %3").arg(record->serialNumber, record->result, record->reason).trimmed();
        return texts;
    }

    QString counters() const { return window->countersLabel->text(); }
    QString step() const { return window->stepLabel->text(); }

    QTemporaryDir folder;
    QString setFile;
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
    std::unique_ptr<SeriesWindow> window;
};

TEST_F(FloorSeriesTest, EveryStepIsShownAndPaintedBeforeItsBusWorkWithTheSerialFieldLocked)
{
    window->show();
    PaintedTexts painted(window->progressLabel);
    std::vector<FloorSnapshot> snapshots;
    watchChanges([&] {
        if (window->run.state() != SeriesState::SettingUp)
            return;
        snapshots.push_back({window->progressLabel->text(), window->progressBar->value(),
                             window->progressBar->maximum(), window->serialEdit->isEnabled(),
                             window->elapsedLabel->text(), decodedWriteTo(FloorResolutionAddress)});
    });
    window->startButton->click();
    scan(QStringLiteral("100000001"));

    // Until the encoder has been read no total is given; then the steps count
    // only the parameters it does not hold (the index length and position it
    // holds already).
    const QStringList steps = {
        QStringLiteral("Step 1: Connecting to the encoder"), QStringLiteral("Step 2 of 5: Resolution"),
        QStringLiteral("Step 3 of 5: Count direction"), QStringLiteral("Step 4 of 5: Max speed"),
        QStringLiteral("Step 5 of 5: Reading back")};
    QStringList shown;
    for (const FloorSnapshot &snapshot : snapshots) {
        if (shown.isEmpty() || shown.back() != snapshot.progress)
            shown << snapshot.progress;
        EXPECT_FALSE(snapshot.serialEnabled) << snapshot.progress.toStdString();
        if (snapshot.progress == steps[0]) {
            EXPECT_EQ(snapshot.barMaximum, 0) << "a busy bar, no length promised";
        } else {
            EXPECT_EQ(QStringLiteral(" of %1: ").arg(snapshot.barMaximum), snapshot.progress.mid(6, 7))
                << snapshot.progress.toStdString();
        }
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Elapsed: \\d+\\.\\d s$")).match(snapshot.elapsed).hasMatch())
            << snapshot.elapsed.toStdString();
    }
    EXPECT_EQ(shown, steps);
    // Each step reached the screen, in order, while the window could not take events.
    EXPECT_EQ(painted.texts, steps);
    // The resolution is shown as the step in progress before the encoder gets its word.
    for (const FloorSnapshot &snapshot : snapshots) {
        if (snapshot.progress == steps[1]) {
            EXPECT_FALSE(snapshot.resolutionWritten);
            EXPECT_EQ(snapshot.barValue, 2);
        }
        if (snapshot.progress == steps[2]) {
            EXPECT_TRUE(snapshot.resolutionWritten);
        }
    }
    // The elapsed time grows with the bus time of the set-up (the resolution's
    // commit alone waits 900 ms).
    ASSERT_FALSE(snapshots.empty());
    EXPECT_EQ(snapshots.front().elapsed, QStringLiteral("Elapsed: 0.0 s"));
    const double lastSeconds = snapshots.back().elapsed.mid(9).chopped(2).toDouble();
    EXPECT_GT(lastSeconds, 5.0) << snapshots.back().elapsed.toStdString();

    // The verdict: the progress is gone, the serial field stays locked until the next encoder.
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_TRUE(window->progressBar->isHidden());
    EXPECT_TRUE(window->progressLabel->isHidden());
    EXPECT_FALSE(window->serialEdit->isEnabled());
    EXPECT_EQ(lineEncoder->peekWord(FloorResolutionAddress), 4 * 2048);
}

TEST_F(FloorSeriesTest, TheStepsAreCountedInItalianAsInEnglish)
{
    Form1->Image15Click(Form1->Image15);
    window->show();
    PaintedTexts painted(window->progressLabel);
    window->startButton->click();
    scan(QStringLiteral("100000001"));

    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Trascorso: \\d+,\\d s$")).match(window->elapsedLabel->text()).hasMatch())
        << window->elapsedLabel->text().toStdString();
    EXPECT_EQ(painted.texts, QStringList({QStringLiteral("Passo 1: Connessione all'encoder"),
                                          QStringLiteral("Passo 2 di 5: Risoluzione"),
                                          QStringLiteral("Passo 3 di 5: Direzione di conteggio"),
                                          QStringLiteral("Passo 4 di 5: Velocit\u00E0 max"),
                                          QStringLiteral("Passo 5 di 5: Rilettura")}));
    Form1->Image1Click(Form1->Image1);
}

TEST_F(FloorSeriesTest, AKitPulledDuringASetUpFailsThatEncoderOnceAndTheSeriesGoesOnWhenItIsBack)
{
    window->startButton->click();
    // The kit is pulled while the count direction is being written.
    bool pulled = false;
    watchChanges([&] {
        if (!pulled && window->progressLabel->text() == QStringLiteral("Step 3 of 5: Count direction")) {
            pulled = true;
            bench.unplug(0);
        }
    });
    allowBusMessFromInjectedFault("the kit leaves the USB bus in the middle of a set-up");
    ::testing::internal::CaptureStderr();
    scan(QStringLiteral("100000001"));
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(pulled);

    // Said at once, and the kit, not the encoder, is blamed.
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(),
              QStringLiteral("100000001: No kit connected: the kit left the USB bus during the set-up."));
    EXPECT_TRUE(step().startsWith(QStringLiteral("No kit connected."))) << step().toStdString();
    EXPECT_EQ(counters(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    EXPECT_EQ(CurrentKitState(), KitState::Lost);

    // Away: the polls say so and count nothing.
    for (int poll = 0; poll < 3; ++poll)
        window->run.poll();
    EXPECT_TRUE(step().startsWith(QStringLiteral("No kit connected."))) << step().toStdString();
    EXPECT_EQ(counters(), QStringLiteral("Done 1   Passed 0   Failed 1"));

    // Back: found by the next poll without any Connect; the encoder still on
    // the kit is the one that failed, so the series waits for it to go.
    bench.plug(0);
    window->run.poll();
    EXPECT_EQ(CurrentKitState(), KitState::Connected);
    EXPECT_TRUE(IsShown(form().Image7) && form().Image7->BitmapSource() == form().Image2);
    for (int poll = 0; poll < 3; ++poll)
        window->run.poll();
    EXPECT_EQ(step(), QStringLiteral("Remove the encoder (or switch it off) for the next one."));
    EXPECT_FALSE(window->serialEdit->isEnabled());
    EXPECT_EQ(counters(), QStringLiteral("Done 1   Passed 0   Failed 1"));

    // The next encoder goes through as ever.
    wires().detach(*lineEncoder);
    window->run.poll();
    EXPECT_EQ(step(), QStringLiteral("Connect the next encoder."));
    attachLineEncoder();
    window->run.poll();
    scan(QStringLiteral("100000002"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_EQ(counters(), QStringLiteral("Done 2   Passed 1   Failed 1"));
    EXPECT_THAT(recordTexts(),
                ElementsAre(QStringLiteral("100000001 FAIL No kit connected: the kit left the USB bus during the set-up."),
                            QStringLiteral("100000002 PASS")));
}

// A kit pulled while the series waits (for an encoder or for its serial):
// nothing is counted, the window says so at the next poll, and the series
// asks for the encoder's serial once the kit is back.
struct WaitingKitLossCase {
    const char *name;
    bool serialAsked;   // the encoder had answered and its serial was asked for
};

class FloorKitLossWhileWaiting : public FloorSeriesTest, public ::testing::WithParamInterface<WaitingKitLossCase> {};

TEST_P(FloorKitLossWhileWaiting, NothingIsCountedAndTheSeriesGoesOnWhenTheKitIsBack)
{
    const WaitingKitLossCase &c = GetParam();
    wires().detach(*lineEncoder);
    window->startButton->click();
    EXPECT_EQ(step(), QStringLiteral("Connect the next encoder."));
    attachLineEncoder();
    if (c.serialAsked) {
        window->run.poll();
        ASSERT_TRUE(window->serialEdit->isEnabled());
    }
    ::testing::internal::CaptureStderr();
    bench.unplug(0);
    window->run.poll();
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(step(), QStringLiteral("No kit connected. Connect the next encoder."));
    EXPECT_FALSE(window->serialEdit->isEnabled());
    EXPECT_EQ(counters(), QStringLiteral("Done 0   Passed 0   Failed 0"));

    bench.plug(0);
    window->run.poll();
    window->run.poll();
    EXPECT_EQ(step(), QStringLiteral("Type or scan the serial number, then Enter."));
    scan(QStringLiteral("100000001"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_EQ(counters(), QStringLiteral("Done 1   Passed 1   Failed 0"));
    EXPECT_EQ(recordTexts(), QStringList{QStringLiteral("100000001 PASS")});
}

INSTANTIATE_TEST_SUITE_P(Waits, FloorKitLossWhileWaiting,
                         ::testing::Values(WaitingKitLossCase{"ForTheEncoder", false},
                                           WaitingKitLossCase{"ForTheSerial", true}),
                         [](const ::testing::TestParamInfo<WaitingKitLossCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(FloorSeriesTest, TheSerialPatternProposesTheNextSerialAndIsRemembered)
{
    window->serialPatternEdit->setText(QStringLiteral("RK40-#####"));
    window->serialPatternEdit->editingFinished();
    window->nextNumberBox->setValue(41);
    window->startButton->click();
    EXPECT_EQ(window->serialEdit->text(), QStringLiteral("RK40-00041"));
    EXPECT_EQ(window->serialEdit->selectedText(), QStringLiteral("RK40-00041"));   // a scan replaces it
    scan(window->serialEdit->text());
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_EQ(window->nextNumberBox->value(), 42);

    // A serial of another form leaves the counter where it is.
    wires().detach(*lineEncoder);
    window->run.poll();
    attachLineEncoder();
    window->run.poll();
    EXPECT_EQ(window->serialEdit->text(), QStringLiteral("RK40-00042"));
    scan(QStringLiteral("SPARE-7"));
    EXPECT_EQ(window->nextNumberBox->value(), 42);
    EXPECT_EQ(recordTexts(), (QStringList{QStringLiteral("RK40-00041 PASS"), QStringLiteral("SPARE-7 PASS")}));

    // The next window starts where this one ended.
    window.reset();
    SeriesWindow next(store);
    EXPECT_EQ(next.serialPatternEdit->text(), QStringLiteral("RK40-#####"));
    EXPECT_EQ(next.nextNumberBox->value(), 42);
}

TEST_F(FloorSeriesTest, TheBatchNumberTypedAtTheStartGoesIntoEveryRecord)
{
    window->batchEdit->setText(QStringLiteral(" WO-2026-0815 "));
    window->startButton->click();
    EXPECT_FALSE(window->batchEdit->isEnabled());
    scan(QStringLiteral("100000001"));
    QString error;
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().batchId, QStringLiteral("WO-2026-0815"));
}

TEST_F(FloorSeriesTest, ARequiredOperatorNameHoldsTheStartUntilItIsTyped)
{
    window->operatorRequiredBox->setChecked(true);
    window->startButton->click();
    EXPECT_EQ(window->run.state(), SeriesState::Idle);
    EXPECT_EQ(step(), QStringLiteral("Type the operator's name: this workstation requires it."));
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});

    // The rule is the workstation's: the next window keeps it.
    SeriesWindow next(store);
    EXPECT_TRUE(next.operatorRequiredBox->isChecked());

    window->operatorEdit->setText(QStringLiteral("Anna"));
    window->startButton->click();
    EXPECT_EQ(window->run.state(), SeriesState::WaitingForSerial);
}

struct SerialPatternCase {
    const char *pattern;
    int number;
    const char *serial;   // empty: no serial from this pattern
};

class FloorSerialPattern : public ::testing::TestWithParam<SerialPatternCase> {};

TEST_P(FloorSerialPattern, MakesTheSerialAndReadsItsCounterBack)
{
    const SerialPatternCase &c = GetParam();
    const QString serial = SerialFromPattern(QString::fromUtf8(c.pattern), c.number);
    EXPECT_EQ(serial, QString::fromUtf8(c.serial));
    if (!serial.isEmpty()) {
        EXPECT_EQ(CounterInSerial(QString::fromUtf8(c.pattern), serial), std::optional<int>(c.number));
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FloorSerialPattern,
                         ::testing::Values(SerialPatternCase{"RK40-#####", 42, "RK40-00042"},
                                           SerialPatternCase{"##-B", 7, "07-B"},
                                           SerialPatternCase{"A###Z", 12345, "A12345Z"},   // wider than the field
                                           SerialPatternCase{"#", 0, "0"},
                                           SerialPatternCase{"NO-COUNTER", 5, ""},
                                           SerialPatternCase{"RK40-###", -1, ""}));

struct SerialCounterCase {
    const char *pattern;
    const char *serial;
    std::optional<int> counter;
};

class FloorSerialCounter : public ::testing::TestWithParam<SerialCounterCase> {};

TEST_P(FloorSerialCounter, ReadsOnlySerialsOfThePattern)
{
    const SerialCounterCase &c = GetParam();
    EXPECT_EQ(CounterInSerial(QString::fromUtf8(c.pattern), QString::fromUtf8(c.serial)), c.counter);
}

INSTANTIATE_TEST_SUITE_P(Serials, FloorSerialCounter,
                         ::testing::Values(SerialCounterCase{"RK40-#####", "RK40-00042", 42},
                                           SerialCounterCase{"RK40-#####", "RK41-00042", std::nullopt},
                                           SerialCounterCase{"RK40-#####", "RK40-0042", std::nullopt},
                                           SerialCounterCase{"RK40-#####", "RK40-00A42", std::nullopt},
                                           SerialCounterCase{"##-B", "07-C", std::nullopt},
                                           SerialCounterCase{"NO-COUNTER", "NO-COUNTER", std::nullopt}));
} // namespace

// A series in the service build: each encoder is configured and calibrated
// as the configuration page does it, then gets the set; the calibration log
// file gets its usual line and the record the seven values.
#include "records/RecordStore.h"
#include "series/SeriesWindow.h"
#include "sets/SetApply.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/tuning/TuningFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace {
class SeriesServiceTest : public TuningFixture {
protected:
    void SetUp() override
    {
        startWithEncoder();
        const SetFromReadingResult read = ReadSetFromEncoder();
        ASSERT_TRUE(read.set) << read.error.toStdString();
        ParameterSet set = *read.set;
        set.name = QStringLiteral("RK40 2048");
        set.resolution = 2048;
        set.maxSpeedEntry = 0;
        const QString setFile = folder.filePath(QStringLiteral("set.json"));
        QFile file(setFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(SerialiseParameterSet(set)), 0);
        file.close();
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        window = std::make_unique<SeriesWindow>(store);
        ASSERT_TRUE(window->loadSet(setFile));
        window->startButton->click();
    }

    void TearDown() override { window.reset(); }

    void scan(const QString &serial)
    {
        ASSERT_TRUE(window->serialEdit->isEnabled()) << window->stepLabel->text().toStdString();
        window->serialEdit->setText(serial);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->serialEdit, &enter);
    }

    // The page's timers tick; the series window polls in between, and the
    // operator answers each power-cycle prompt it shows. The number of prompts.
    int runConfiguration()
    {
        int prompts = 0;
        for (int ticks = 0; Form1->Timer3->Enabled() && ticks < 800; ++ticks) {
            if (!IsShown(Form1->Panel4)) {
                Form1->Timer3Timer(Form1->Timer3);
                continue;
            }
            window->run.poll();
            EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Switch the encoder off and on, then press Done."));
            bench.powerCycleEncoders();
            window->powerCycledButton->click();
            ++prompts;
        }
        window->run.poll();
        return prompts;
    }

    void runCalibration()
    {
        ASSERT_GT(tickCalibrationUntilConcluded(), 0);
        window->run.poll();   // hands the serial over
        tickCalibration();    // the log line is written
        window->run.poll();
    }

    QTemporaryDir folder;
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
    std::unique_ptr<SeriesWindow> window;
};

TEST_F(SeriesServiceTest, AnEncoderIsConfiguredCalibratedLoggedThenGetsTheSetAndItsRecordCarriesTheValues)
{
    createLogFile("");
    scan(QStringLiteral("12345678"));
    EXPECT_EQ(runConfiguration(), 1);
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Calibrating..."));
    runCalibration();
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_EQ(lineEncoder->memory().storedByte(0x8046) | lineEncoder->memory().storedByte(0x8047) << 8, 4 * 2048);

    QString error;
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    ASSERT_TRUE(records.front().calibration.has_value());
    std::string logLine = "\n2024/3/7 9:5:3;112345678;";
    for (int i = 0; i < CalibrationTrackCount; ++i) {
        EXPECT_EQ((*records.front().calibration)[static_cast<std::size_t>(i)], CalibrationTracks[i].lastValue) << i;
        logLine += std::to_string(CalibrationTracks[i].lastValue) + ";";
    }
    EXPECT_EQ(records.front().serialNumber, QStringLiteral("12345678"));
    EXPECT_EQ(logContents().toStdString(), logLine);
}

TEST_F(SeriesServiceTest, AConfigurationThatDoesNotHoldFailsTheEncoderWithoutCalibrationOrSet)
{
    createLogFile("");
    lineEncoder->setWriteProtected(0x805B, true);   // a register that ignores every write
    scan(QStringLiteral("100000002"));
    // The first pass rewrote the register: one more power cycle before the second.
    EXPECT_EQ(runConfiguration(), 2);
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(),
              QStringLiteral("100000002: The interpolator's registers do not hold their values after the power cycle."));
    EXPECT_FALSE(Form1->Timer2->Enabled());
    EXPECT_EQ(logContents().toStdString(), "");
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    QString error;
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records.front().calibration.has_value());
    EXPECT_TRUE(records.front().parameters.isEmpty());
}

// The encoder stops answering between the calibration's end and its record:
// the step still ends within its limit, with FAIL, a record and the count.
TEST_F(SeriesServiceTest, AnEncoderThatStopsAnsweringBeforeTheRecordFailsWithinTheStepsLimit)
{
    createLogFile("");
    scan(QStringLiteral("100000003"));
    ASSERT_EQ(runConfiguration(), 1);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);
    window->run.poll();   // hands the serial over
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    for (int poll = 0; poll <= SeriesRun::CalibrationPollLimit + 1 && Form1->Timer2->Enabled(); ++poll) {
        tickCalibration();
        window->run.poll();
    }

    EXPECT_FALSE(Form1->Timer2->Enabled());
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(),
              QStringLiteral("100000003: The calibration's values could not be read for its record within 60 s."));
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    EXPECT_EQ(logContents().toStdString(), "");
    QString error;
    EXPECT_EQ(store.latest({}, 0, &error).value().size(), 1);
}

// The calibration log is the service's record of the encoder: when its line
// was not saved, the encoder is not PASS, whatever the file's fault.
struct LogFaultCase {
    const char *name;
    std::function<void()> prepare;                         // before the series
    std::function<std::shared_ptr<void>()> whileWriting;   // held while the line is written
};

class SeriesServiceLogFault : public SeriesServiceTest, public ::testing::WithParamInterface<LogFaultCase> {};

TEST_P(SeriesServiceLogFault, TheEncoderFailsAndItsRecordSaysWhy)
{
    const LogFaultCase &c = GetParam();
    c.prepare();
    scan(QStringLiteral("12345678"));
    ASSERT_EQ(runConfiguration(), 1);
    ASSERT_GT(tickCalibrationUntilConcluded(), 0);
    window->run.poll();   // hands the serial over
    {
        const std::shared_ptr<void> fault = c.whileWriting ? c.whileWriting() : nullptr;
        tickCalibration();   // the line is tried
    }
    window->run.poll();

    const QString reason =
        QStringLiteral("The calibration's line was not saved in RN40_PAR_Block_NOW.txt (see the configuration page's log).");
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(), QStringLiteral("12345678: ") + reason);
    EXPECT_EQ(window->recordsLabel->text(), QStringLiteral("Record stored."));
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    EXPECT_THAT(memo3Text(), ::testing::Contains(::testing::HasSubstr("record non salvato")));
    QString error;
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().result, QStringLiteral("FAIL"));
    EXPECT_EQ(records.front().reason, reason);
    EXPECT_TRUE(records.front().calibration.has_value());   // the values read are still kept
}

INSTANTIATE_TEST_SUITE_P(
    LogFiles, SeriesServiceLogFault,
    ::testing::Values(
        LogFaultCase{"Missing", [] {}, nullptr},
        // The log's name in the fixture's working folder, where the page writes it.
        LogFaultCase{"AFolder", [] { ASSERT_TRUE(QDir().mkdir(QString::fromLatin1(CalibrationLogFileName))); }, nullptr},
        LogFaultCase{"DeviceThatIsFull",
                     [] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), QString::fromLatin1(CalibrationLogFileName))); },
                     nullptr},
        LogFaultCase{"FileSystemFull",
                     [] {
                         QFile log(QString::fromLatin1(CalibrationLogFileName));
                         ASSERT_TRUE(log.open(QIODevice::WriteOnly));
                         ASSERT_GT(log.write("2023/1/2 3:4:5;1;2;3;4;5;6;7;8;"), 0);
                     },
                     []() -> std::shared_ptr<void> {
                         auto full = std::make_shared<FileSizeLimit>(40);
                         EXPECT_TRUE(full->active());
                         return full;
                     }}),
    [](const ::testing::TestParamInfo<LogFaultCase> &info) { return std::string(info.param.name); });
} // namespace

// A batch of line-family encoders on the virtual bench, some with faults:
// what the technician sees, what the encoders hold and what the records say.
#include "records/RecordStore.h"
#include "series/SeriesWindow.h"
#include "sets/SetApply.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/HeldSqliteFile.h"
#include "tests/support/ToolFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {
using ::testing::Contains;
using ::testing::Not;

constexpr std::uint16_t ResolutionWordAddress = 0x8046;
constexpr std::uint16_t DirectionAddress = 0x8052;

// Fixture with one line encoder attached and connected, a set file built from what that encoder
// reports, an opened record store in a temporary folder, and a SeriesWindow over that store. Tests
// drive the window through its widgets and run.poll(), then check its labels, the encoder's
// memory, the decoded bus writes and the stored records.
class SeriesTest : public ToolFixture {
protected:
    void SetUp() override
    {
        // Attaching and connecting come first, because ReadSetFromEncoder below reads from the
        // connected encoder.
        attachLineEncoder();
        startAndConnect();
        // The set: the factory set-up read from this encoder, with 2048 pulses.
        const SetFromReadingResult read = ReadSetFromEncoder();
        // An ASSERT failing in SetUp skips the test body; the read's error text is printed with
        // it.
        ASSERT_TRUE(read.set) << read.error.toStdString();
        // Only resolution, direction and max speed entry differ from what the encoder reported.
        // The record test below therefore expects exactly these three written and the index length
        // and position "already set".
        ParameterSet set = *read.set;
        set.name = QStringLiteral("RK40 2048");
        set.resolution = 2048;
        set.directionStandard = false;
        set.maxSpeedEntry = 0;
        setFile = folder.filePath(QStringLiteral("rk40-2048.json"));
        QFile file(setFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray text = SerialiseParameterSet(set);
        // A short write fails the setup rather than leave a truncated set for loadSet to reject
        // later.
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        // Kept so a test can compare the record's set hash with ParameterSetHash of the same
        // values.
        wanted = set;
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        // The window is built only after the store has opened without error.
        window = std::make_unique<SeriesWindow>(store);
    }

    // The window goes in TearDown, before the fixture's own teardown and while the store it was
    // built over still exists.
    void TearDown() override { window.reset(); }

    // What a keyboard or a barcode scanner does in the serial field.
    void scan(const QString &serial)
    {
        // An ASSERT inside a void helper only returns from the helper; the calling test goes on
        // and reports the failure.
        ASSERT_TRUE(window->serialEdit->isEnabled());
        window->serialEdit->setText(serial);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the Return synchronously, so the window has handled the serial before
        // scan returns and the labels can be checked at once.
        QApplication::sendEvent(window->serialEdit, &enter);
    }

    // The encoder on the kit is taken off and another put on.
    bench::LineEncoder &swapEncoder()
    {
        // After the detach, the poll lets the run notice that the encoder is gone; the first test
        // then expects "Connect the next encoder.".
        wires().detach(*lineEncoder);
        window->run.poll();   // gone
        // Returned so the caller can put a fault into the new encoder before it is polled and
        // scanned.
        bench::LineEncoder &next = attachLineEncoder();
        return next;
    }

    QStringList recordTexts()
    {
        QString error;
        // An empty filter and 0 are passed as the test file does everywhere; the records come back
        // newest first.
        const std::optional<QList<ProductionRecord>> records = store.latest({}, 0, &error);
        EXPECT_TRUE(records) << error.toStdString();
        QStringList texts;
        // Walking backwards puts the first scanned serial at index 0, the order the first test
        // checks.
        for (auto record = records->crbegin(); record != records->crend(); ++record)
            texts << QStringLiteral("%1 %2 %3").arg(record->serialNumber, record->result, record->reason).trimmed();
        return texts;
    }

    // Holds the set file, the records database and the certificates, and is removed with the
    // fixture.
    QTemporaryDir folder;
    QString setFile;
    ParameterSet wanted;
    // The initializer can use folder because members are initialised in declaration order and
    // folder comes first.
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
    std::unique_ptr<SeriesWindow> window;
};

TEST_F(SeriesTest, ABatchWithFaultyEncodersGoesOnAndCountsAndRecordsEveryAttempt)
{
    // The set must load before Start can take it.
    ASSERT_TRUE(window->loadSet(setFile));
    window->operatorEdit->setText(QStringLiteral("Anna"));
    window->startButton->click();
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Type or scan the serial number, then Enter."));

    // A serial that would break the log's fields is refused before anything is written.
    clearDecoded();
    scan(QStringLiteral("1000;0001"));
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("A serial number may hold no \";\" and no control characters. "
                                                        "Type or scan the serial number, then Enter."));
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});

    // 1: a good encoder.
    scan(QStringLiteral("100000001"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_EQ(window->reasonLabel->text(), QStringLiteral("100000001"));
    // The word holds four times the set's 2048, i.e. 8192.
    EXPECT_EQ(lineEncoder->peekWord(ResolutionWordAddress), 4 * 2048);
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 1   Failed 0"));
    EXPECT_EQ(window->recordsLabel->text(), QStringLiteral("Record stored."));

    // Still the same encoder: no new one until it has gone.
    window->run.poll();
    EXPECT_FALSE(window->serialEdit->isEnabled());
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Remove the encoder (or switch it off) for the next one."));

    // 2: an encoder whose direction byte ignores writes.
    bench::LineEncoder &second = swapEncoder();
    // The fault goes in before the poll that takes this encoder, so it is in place when the set is
    // written.
    second.setWriteProtected(DirectionAddress, true);
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Connect the next encoder."));
    window->run.poll();
    scan(QStringLiteral("100000002"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    // The index length and position the encoder held already are not among the failures.
    EXPECT_EQ(window->reasonLabel->text(), QStringLiteral("100000002: Count direction: written, not kept; Max speed: not written"))
        << window->reasonLabel->text().toStdString();

    // 3: an encoder that stops answering once its serial is in.
    bench::LineEncoder &third = swapEncoder();
    window->run.poll();
    // The reply fault comes after the poll has taken the encoder and before the scan. The empty
    // write list below shows that nothing went out once it stopped answering.
    third.setReplyFault(bench::ReplyFault::Missing);
    clearDecoded();
    scan(QStringLiteral("100000003"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(), QStringLiteral("100000003: The encoder does not answer."));
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});

    // 4: the first encoder's serial again: asked, skipped, then the right one.
    swapEncoder();
    window->run.poll();
    // A serial that passed earlier is not set up at once; the window asks first.
    scan(QStringLiteral("100000001"));
    // In a test the window may never be shown, so isVisible can be false; !isHidden still shows
    // the button was not hidden.
    EXPECT_TRUE(window->repeatButton->isVisible() || !window->repeatButton->isHidden());
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Serial 100000001 was set up and passed before. Set it up again?"));
    window->skipButton->click();
    scan(QStringLiteral("100000004"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    // The skipped question counts as nothing: four results, two passes (serials 1 and 4) and two
    // failures (2 and 3).
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 4   Passed 2   Failed 2"));

    const QStringList records = recordTexts();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], QStringLiteral("100000001 PASS"));
    EXPECT_EQ(records[1], QStringLiteral("100000002 FAIL Count direction: written, not kept; Max speed: not written"));
    EXPECT_EQ(records[2], QStringLiteral("100000003 FAIL The encoder does not answer."));
    EXPECT_EQ(records[3], QStringLiteral("100000004 PASS"));
}

// A serial typed faster than the window takes the keys (a scanner at 5 ms a
// key): the keys behind the first wait in the queue and all arrive, in order.
TEST_F(SeriesTest, ASerialTypedAheadWithCorrectionsIsRecordedWhole)
{
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    ASSERT_TRUE(window->serialEdit->isEnabled());
    // '<' stands for Backspace. The queued keys make "1000000", delete one 0, then add "001",
    // giving 100000001.
    const std::string keys = "1000000<001";
    // Starts at 1: keys[0] is sent directly below, after all the others are queued.
    for (std::size_t k = 1; k < keys.size(); ++k) {
        const bool back = keys[k] == '<';
        // Digit key codes are consecutive from Qt::Key_0, so adding the digit's value gives its
        // key. Backspace carries no text.
        QCoreApplication::postEvent(window->serialEdit,
                                    new QKeyEvent(QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_0 + (keys[k] - '0'),
                                                  Qt::NoModifier, back ? QString() : QString(QLatin1Char(keys[k]))));
    }
    QCoreApplication::postEvent(window->serialEdit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QKeyEvent first(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    // The first key is handled at once; processEvents then delivers the queued keys in posting
    // order, Return last.
    QApplication::sendEvent(window->serialEdit, &first);
    QCoreApplication::processEvents();

    EXPECT_EQ(recordTexts(), QStringList{QStringLiteral("100000001 PASS")});
}

TEST_F(SeriesTest, ARecordCarriesTheBatchTheSetAndEveryParameterAsReadBack)
{
    ASSERT_TRUE(window->loadSet(setFile));
    window->operatorEdit->setText(QStringLiteral("Anna"));
    window->startButton->click();
    scan(QStringLiteral("100000001"));
    QString error;
    // value() throws if the read failed, which fails the test.
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    const ProductionRecord &record = records.front();
    EXPECT_EQ(record.operatorName, QStringLiteral("Anna"));
    EXPECT_EQ(record.batchId, window->run.batchId());
    EXPECT_EQ(record.kitSerial, QStringLiteral("BENCH0001B"));
    EXPECT_EQ(record.encoderFamily, QStringLiteral("RK40, RK41"));
    EXPECT_EQ(record.setName, QStringLiteral("RK40 2048"));
    EXPECT_EQ(record.setHash, ParameterSetHash(wanted));
    // The hash is 64 characters long.
    EXPECT_EQ(record.setHash.size(), 64);
    // A line series here does no calibration, so the record carries no calibration values.
    EXPECT_FALSE(record.calibration.has_value());
    ASSERT_FALSE(record.parameters.isEmpty());
    // The set is the factory set-up but for the resolution, direction and speed:
    // those are written, the rest the encoder held already.
    const std::map<QString, QString> results = {{"Resolution", "ok"},    {"Index length", "already set"},
                                                {"Count direction", "ok"}, {"Max speed", "ok"},
                                                {"Index position", "already set"}};
    for (const ParameterOutcome &parameter : record.parameters) {
        // Each parameter, written or already set, is read back equal to its wanted value.
        EXPECT_EQ(parameter.readBack, std::optional<QString>(parameter.wanted)) << parameter.name.toStdString();
        EXPECT_EQ(parameter.result, results.at(parameter.name)) << parameter.name.toStdString();
    }
    // Resolution comes first, its wanted value as the decimal text of the set's resolution.
    EXPECT_EQ(record.parameters.front().name, QStringLiteral("Resolution"));
    EXPECT_EQ(record.parameters.front().wanted, QStringLiteral("2048"));
}

TEST_F(SeriesTest, ASerialPassedBeforeIsSetUpAgainOnlyWhenConfirmed)
{
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    scan(QStringLiteral("100000001"));
    swapEncoder();
    window->run.poll();
    clearDecoded();
    scan(QStringLiteral("100000001"));
    // While the question is shown, nothing is written to the encoder.
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});   // nothing written while asking
    window->repeatButton->click();
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    // 0x2000 is 4 * 2048 = 8192 written to the resolution word once the repeat is confirmed.
    EXPECT_THAT(decodedWrites(), Contains("W 0x8046=0x2000"));
    // A confirmed repeat counts as a new done and passed encoder.
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 2   Passed 2   Failed 0"));
}
// A value the encoder was sent and committed but does not keep, and one whose
// write never went through: the record and the verdict tell which.
struct UnconfirmedCase {
    // Becomes the generated test name's suffix through the name lambda below.
    const char *name;
    std::function<void(bench::LineEncoder &)> fault;
    // Expected reason text after "serial: " in the reason label.
    const char *reason;
    // failedParameter and failedResult name the record entry that must show the fault.
    const char *failedParameter;
    const char *failedResult;
};

class SeriesUnconfirmed : public SeriesTest, public ::testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(SeriesUnconfirmed, TheRecordSaysWhetherTheValueWasWritten)
{
    const UnconfirmedCase &c = GetParam();
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    // The fault goes into the encoder from SetUp after Start and before the scan.
    c.fault(*lineEncoder);
    scan(QStringLiteral("100000009"));

    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text().toStdString(), std::string("100000009: ") + c.reason);
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    QString error;
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    const QList<ParameterOutcome> &parameters = records.front().parameters;
    // The outcome is looked up by name; the ASSERT_NE below guards the dereference.
    const auto failed = std::find_if(parameters.begin(), parameters.end(), [&c](const ParameterOutcome &p) {
        return p.name == QString::fromLatin1(c.failedParameter);
    });
    ASSERT_NE(failed, parameters.end());
    EXPECT_EQ(failed->result.toStdString(), c.failedResult);
}

// Each case runs the test once, named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Encoders, SeriesUnconfirmed,
    ::testing::Values(
        UnconfirmedCase{"DirectionIgnored",
                        [](bench::LineEncoder &encoder) { encoder.setWriteProtected(DirectionAddress, true); },
                        "Count direction: written, not kept; Max speed: not written",
                        "Count direction", "written, not kept"},
        // The command byte never reads idle: the resolution word goes out, its commit never does.
        UnconfirmedCase{"CommitNeverAnswered", [](bench::LineEncoder &encoder) { encoder.setStaysBusy(true); },
                        "Resolution: write failed; Count direction: not written; Max speed: not written",
                        "Resolution", "write failed"}),
    [](const ::testing::TestParamInfo<UnconfirmedCase> &info) { return std::string(info.param.name); });

// A series needs a store that can take its records: without one, Start
// series says why and what to do, and nothing happens to an encoder.
struct StartRefusalCase {
    const char *name;
    // Makes the records path unusable; returns what mends it (may be empty).
    std::function<std::function<void()>(const QString &path)> breakStore;
    // Prefix the step label must start with; the label's end is checked separately.
    const char *stepStart;
};

class SeriesStartRefused : public SeriesTest, public ::testing::WithParamInterface<StartRefusalCase> {};

TEST_P(SeriesStartRefused, StartSaysWhyAndTouchesNoEncoderUntilTheStoreWorks)
{
    const StartRefusalCase &c = GetParam();
    // The database sits in a subfolder, so one case can replace that folder with a plain file.
    const QString path = folder.filePath(QStringLiteral("station/records.sqlite"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("station"))));
    std::function<void()> mend = c.breakStore(path);
    RecordStore broken(path);
    // Going by its name, a busy wait of 0 makes a held file answer at once instead of after a
    // wait.
    broken.setBusyWaitMilliseconds(0);
    // A separate window over the broken store; the fixture's own window is left alone.
    SeriesWindow refused(broken);
    ASSERT_TRUE(refused.loadSet(setFile));
    clearDecoded();

    refused.startButton->click();
    EXPECT_TRUE(refused.stepLabel->text().startsWith(QString::fromUtf8(c.stepStart)))
        << refused.stepLabel->text().toStdString();
    // Either ending is accepted, since the held-file case words its advice differently.
    EXPECT_TRUE(refused.stepLabel->text().endsWith(QStringLiteral("then press Start series again.")) ||
                refused.stepLabel->text().endsWith(QStringLiteral("once the other program has let go.")))
        << refused.stepLabel->text().toStdString();
    EXPECT_EQ(refused.startButton->text(), QStringLiteral("Start series"));
    EXPECT_FALSE(refused.serialEdit->isEnabled());
    // After the refusal the run stays Idle, so the poll below takes no encoder and nothing is
    // written.
    EXPECT_EQ(refused.run.state(), SeriesState::Idle);
    refused.run.poll();
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});
    EXPECT_EQ(refused.countersLabel->text(), QStringLiteral("Done 0   Passed 0   Failed 0"));

    // A case without a mend ends here.
    if (!mend)
        return;
    mend();
    // Once mended, the same window starts on a second press without being rebuilt.
    refused.startButton->click();
    EXPECT_EQ(refused.startButton->text(), QStringLiteral("Stop series"));
    EXPECT_EQ(refused.stepLabel->text(), QStringLiteral("Type or scan the serial number, then Enter."));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SeriesStartRefused,
    ::testing::Values(
        StartRefusalCase{"FolderIsAFile",
                         [](const QString &path) -> std::function<void()> {
                             // The station folder is removed and a plain file takes its path; the
                             // mend deletes that file again.
                             QDir(QFileInfo(path).absolutePath()).removeRecursively();
                             QFile blocker(QFileInfo(path).absolutePath());
                             EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
                             return [path] {
                                 QFile::remove(QFileInfo(path).absolutePath());
                             };
                         },
                         "The series cannot start: records cannot be stored. The folder for the records file "},
        StartRefusalCase{"FileIsAFolder",
                         [](const QString &path) -> std::function<void()> {
                             // A folder is made at the database file's own path.
                             EXPECT_TRUE(QDir().mkpath(path));
                             return [path] { QDir(path).removeRecursively(); };
                         },
                         "The series cannot start: records cannot be stored. "},
        StartRefusalCase{"HeldByAnotherProgram",
                         [](const QString &path) -> std::function<void()> {
                             {
                                 // A store is opened and closed in this scope, so the database
                                 // file exists before it is held.
                                 RecordStore earlier(path);
                                 QString error;
                                 EXPECT_TRUE(earlier.open(&error)) << error.toStdString();
                             }
                             // The mend lambda captures the shared holder, which keeps the hold
                             // alive after breakStore returns until the mend releases it.
                             auto holder = std::make_shared<HeldSqliteFile>(path, HeldSqliteFile::Hold::Everything);
                             return [holder] { holder->release(); };
                         },
                         "The series cannot start yet: The records file "}),
    [](const ::testing::TestParamInfo<StartRefusalCase> &info) { return std::string(info.param.name); });

// The window opened while another program holds the records file says it
// waits for it, and tries again until the file is free.
TEST_F(SeriesTest, TheWindowWaitsForAHeldRecordsFileAndSaysSo)
{
    const QString path = folder.filePath(QStringLiteral("held.sqlite"));
    {
        RecordStore earlier(path);
        QString error;
        ASSERT_TRUE(earlier.open(&error)) << error.toStdString();
    }
    RecordStore held(path);
    held.setBusyWaitMilliseconds(0);
    SeriesWindow waiting(held);
    // The file is held after the window is built and before openStore is called directly.
    HeldSqliteFile holder(path, HeldSqliteFile::Hold::Everything);
    waiting.openStore();
    EXPECT_EQ(waiting.recordsLabel->text(),
              QStringLiteral("The records file %1 is held by another program (another copy of this tool?): waiting for it "
                             "to let go.")
                  .arg(path));
    EXPECT_TRUE(waiting.storeRetryTimer->isActive());
    // Stands for the retry timer firing; the file is still held, so the timer keeps running.
    waiting.openStore();   // the timer's try while it is still held
    EXPECT_TRUE(waiting.storeRetryTimer->isActive());

    holder.release();
    // After the release, the next try opens the store, clears the label and stops the timer.
    waiting.openStore();
    EXPECT_TRUE(held.isOpen());
    EXPECT_EQ(waiting.recordsLabel->text(), QString());
    EXPECT_FALSE(waiting.storeRetryTimer->isActive());
}

// The store fails while an encoder is set up: that encoder is FAIL (its
// record is missing) and the series stops rather than go on unrecorded.
struct StoreLostCase {
    const char *name;
    // A shared_ptr<void> can carry either fault object; the fault lasts until the pointer is
    // released.
    std::function<std::shared_ptr<void>(const QString &path)> strike;   // held until the scan is done
};

class SeriesStoreLost : public SeriesTest, public ::testing::WithParamInterface<StoreLostCase> {};

TEST_P(SeriesStoreLost, TheEncoderInHandFailsAndTheSeriesStops)
{
    const StoreLostCase &c = GetParam();
    // A held file then fails the store at once rather than after a wait.
    store.setBusyWaitMilliseconds(0);
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    {
        // The fault lives only for this block, so it strikes during this one scan.
        const std::shared_ptr<void> fault = c.strike(folder.filePath(QStringLiteral("records.sqlite")));
        scan(QStringLiteral("100000001"));
    }
    // The set reached the encoder; only its record failed.
    EXPECT_EQ(lineEncoder->peekWord(ResolutionWordAddress), 4 * 2048);   // the encoder did get the set
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(), QStringLiteral("100000001: The record could not be stored."));
    EXPECT_TRUE(window->recordsLabel->text().startsWith(QStringLiteral("Record NOT stored: ")))
        << window->recordsLabel->text().toStdString();
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    EXPECT_TRUE(window->stepLabel->text().startsWith(QStringLiteral("The series has stopped: records cannot be stored (")))
        << window->stepLabel->text().toStdString();
    EXPECT_TRUE(window->stepLabel->text().endsWith(QStringLiteral("Mend this, then press Start series.")));
    EXPECT_EQ(window->startButton->text(), QStringLiteral("Start series"));

    // No next encoder is taken.
    swapEncoder();
    window->run.poll();
    EXPECT_FALSE(window->serialEdit->isEnabled());
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    // The failed store kept no record of the encoder.
    EXPECT_EQ(recordTexts(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SeriesStoreLost,
    ::testing::Values(StoreLostCase{"HeldByAnotherProgram",
                                    [](const QString &path) -> std::shared_ptr<void> {
                                        // Here the file is held with Hold::Writing; the other
                                        // tests use Hold::Everything.
                                        return std::make_shared<HeldSqliteFile>(path, HeldSqliteFile::Hold::Writing);
                                    }},
                      // The disk runs full: not even the journal can be written.
                      StoreLostCase{"DiskFull", [](const QString &) -> std::shared_ptr<void> {
                                        // The limit object is created and returned for the scan,
                                        // so it only lasts for that scan.
                                        auto full = std::make_shared<FileSizeLimit>(512);
                                        EXPECT_TRUE(full->active());
                                        return full;
                                    }}),
    [](const ::testing::TestParamInfo<StoreLostCase> &info) { return std::string(info.param.name); });

// The repeat check cannot read the records: the serial is refused, not
// taken as new, so it cannot pass twice.
TEST_F(SeriesTest, ASerialIsRefusedWhileTheRecordsCannotBeReadAndAskedAboutOnceTheyCan)
{
    store.setBusyWaitMilliseconds(0);
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    scan(QStringLiteral("100000001"));
    ASSERT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    swapEncoder();
    window->run.poll();
    clearDecoded();
    {
        // The hold lasts to the end of this block, covering one scan only.
        HeldSqliteFile holder(folder.filePath(QStringLiteral("records.sqlite")), HeldSqliteFile::Hold::Everything);
        scan(QStringLiteral("100000001"));
        EXPECT_TRUE(window->stepLabel->text().startsWith(
            QStringLiteral("The records cannot be read, so whether 100000001 was set up before is not known; nothing was "
                           "done to the encoder.")))
            << window->stepLabel->text().toStdString();
        EXPECT_TRUE(window->stepLabel->text().endsWith(QStringLiteral("Type or scan the serial number, then Enter.")));
        // The serial field stays enabled, so the same serial can be scanned again.
        EXPECT_TRUE(window->serialEdit->isEnabled());
    }
    // The refused serial sent nothing to the encoder and changed no counter.
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 1   Failed 0"));

    // Once the records can be read, the repeat is recognised and the window asks.
    scan(QStringLiteral("100000001"));
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Serial 100000001 was set up and passed before. Set it up again?"));
}

// With the option on, each PASS leaves its certificate in the folder (a FAIL
// none), and the window says where.
TEST_F(SeriesTest, APassLeavesItsCertificateWhenAsked)
{
    // Certificates go to a subfolder of the temporary folder, with the option checked before
    // Start.
    window->certificateFolder = folder.filePath(QStringLiteral("certificates"));
    window->certificateCheck->setChecked(true);
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    scan(QStringLiteral("100000001"));
    ASSERT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    // Only PDF files are counted, so other files in the folder cannot satisfy the check.
    const QStringList written = QDir(window->certificateFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.front().startsWith(QStringLiteral("certificate-100000001-"))) << written.front().toStdString();
    EXPECT_EQ(window->recordsLabel->text(),
              QStringLiteral("Record stored. Certificate: %1/%2").arg(window->certificateFolder, written.front()));
    QFile pdf(QDir(window->certificateFolder).filePath(written.front()));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The file begins with the PDF header bytes.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    bench::LineEncoder &second = swapEncoder();
    second.setWriteProtected(DirectionAddress, true);
    window->run.poll();
    scan(QStringLiteral("100000002"));
    ASSERT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    // The failing encoder adds no certificate; the count stays at the one from the pass.
    EXPECT_EQ(QDir(window->certificateFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
    EXPECT_EQ(window->recordsLabel->text(), QStringLiteral("Record stored."));
}
} // namespace

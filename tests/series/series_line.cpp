// A batch of line-family encoders on the virtual bench, some with faults:
// what the technician sees, what the encoders hold and what the records say.
#include "records/RecordStore.h"
#include "series/SeriesWindow.h"
#include "sets/SetApply.h"
#include "tests/support/ToolFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {
using ::testing::Contains;
using ::testing::Not;

constexpr std::uint16_t ResolutionWordAddress = 0x8046;
constexpr std::uint16_t DirectionAddress = 0x8052;

class SeriesTest : public ToolFixture {
protected:
    void SetUp() override
    {
        attachLineEncoder();
        startAndConnect();
        // The set: the factory set-up read from this encoder, with 2048 pulses.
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
        wanted = set;
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        window = std::make_unique<SeriesWindow>(store);
    }

    void TearDown() override { window.reset(); }

    // What a keyboard or a barcode scanner does in the serial field.
    void scan(const QString &serial)
    {
        ASSERT_TRUE(window->serialEdit->isEnabled());
        window->serialEdit->setText(serial);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->serialEdit, &enter);
    }

    // The encoder on the kit is taken off and another put on.
    bench::LineEncoder &swapEncoder()
    {
        wires().detach(*lineEncoder);
        window->run.poll();   // gone
        bench::LineEncoder &next = attachLineEncoder();
        return next;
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

    QTemporaryDir folder;
    QString setFile;
    ParameterSet wanted;
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
    std::unique_ptr<SeriesWindow> window;
};

TEST_F(SeriesTest, ABatchWithFaultyEncodersGoesOnAndCountsAndRecordsEveryAttempt)
{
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
    EXPECT_EQ(lineEncoder->peekWord(ResolutionWordAddress), 4 * 2048);
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 1   Failed 0"));
    EXPECT_EQ(window->recordsLabel->text(), QStringLiteral("Record stored."));

    // Still the same encoder: no new one until it has gone.
    window->run.poll();
    EXPECT_FALSE(window->serialEdit->isEnabled());
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Remove the encoder (or switch it off) for the next one."));

    // 2: an encoder whose direction byte ignores writes.
    bench::LineEncoder &second = swapEncoder();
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
    third.setReplyFault(bench::ReplyFault::Missing);
    clearDecoded();
    scan(QStringLiteral("100000003"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text(), QStringLiteral("100000003: The encoder does not answer."));
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});

    // 4: the first encoder's serial again: asked, skipped, then the right one.
    swapEncoder();
    window->run.poll();
    scan(QStringLiteral("100000001"));
    EXPECT_TRUE(window->repeatButton->isVisible() || !window->repeatButton->isHidden());
    EXPECT_EQ(window->stepLabel->text(), QStringLiteral("Serial 100000001 was set up and passed before. Set it up again?"));
    window->skipButton->click();
    scan(QStringLiteral("100000004"));
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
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
    const std::string keys = "1000000<001";
    for (std::size_t k = 1; k < keys.size(); ++k) {
        const bool back = keys[k] == '<';
        QCoreApplication::postEvent(window->serialEdit,
                                    new QKeyEvent(QEvent::KeyPress, back ? Qt::Key_Backspace : Qt::Key_0 + (keys[k] - '0'),
                                                  Qt::NoModifier, back ? QString() : QString(QLatin1Char(keys[k]))));
    }
    QCoreApplication::postEvent(window->serialEdit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QKeyEvent first(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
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
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    const ProductionRecord &record = records.front();
    EXPECT_EQ(record.operatorName, QStringLiteral("Anna"));
    EXPECT_EQ(record.batchId, window->run.batchId());
    EXPECT_EQ(record.kitSerial, QStringLiteral("BENCH0001B"));
    EXPECT_EQ(record.encoderFamily, QStringLiteral("RK40, RK41"));
    EXPECT_EQ(record.setName, QStringLiteral("RK40 2048"));
    EXPECT_EQ(record.setHash, ParameterSetHash(wanted));
    EXPECT_EQ(record.setHash.size(), 64);
    EXPECT_FALSE(record.calibration.has_value());
    ASSERT_FALSE(record.parameters.isEmpty());
    // The set is the factory set-up but for the resolution, direction and speed:
    // those are written, the rest the encoder held already.
    const std::map<QString, QString> results = {{"Resolution", "ok"},    {"Index length", "already set"},
                                                {"Count direction", "ok"}, {"Max speed", "ok"},
                                                {"Index position", "already set"}};
    for (const ParameterOutcome &parameter : record.parameters) {
        EXPECT_EQ(parameter.readBack, std::optional<QString>(parameter.wanted)) << parameter.name.toStdString();
        EXPECT_EQ(parameter.result, results.at(parameter.name)) << parameter.name.toStdString();
    }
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
    EXPECT_EQ(decodedWrites(), std::vector<std::string>{});   // nothing written while asking
    window->repeatButton->click();
    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("PASS"));
    EXPECT_THAT(decodedWrites(), Contains("W 0x8046=0x2000"));
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 2   Passed 2   Failed 0"));
}
// A value the encoder was sent and committed but does not keep, and one whose
// write never went through: the record and the verdict tell which.
struct UnconfirmedCase {
    const char *name;
    std::function<void(bench::LineEncoder &)> fault;
    const char *reason;
    const char *failedParameter;
    const char *failedResult;
};

class SeriesUnconfirmed : public SeriesTest, public ::testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(SeriesUnconfirmed, TheRecordSaysWhetherTheValueWasWritten)
{
    const UnconfirmedCase &c = GetParam();
    ASSERT_TRUE(window->loadSet(setFile));
    window->startButton->click();
    c.fault(*lineEncoder);
    scan(QStringLiteral("100000009"));

    EXPECT_EQ(window->verdictLabel->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(window->reasonLabel->text().toStdString(), std::string("100000009: ") + c.reason);
    EXPECT_EQ(window->countersLabel->text(), QStringLiteral("Done 1   Passed 0   Failed 1"));
    QString error;
    const QList<ProductionRecord> records = store.latest({}, 0, &error).value();
    ASSERT_EQ(records.size(), 1);
    const QList<ParameterOutcome> &parameters = records.front().parameters;
    const auto failed = std::find_if(parameters.begin(), parameters.end(), [&c](const ParameterOutcome &p) {
        return p.name == QString::fromLatin1(c.failedParameter);
    });
    ASSERT_NE(failed, parameters.end());
    EXPECT_EQ(failed->result.toStdString(), c.failedResult);
}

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
} // namespace

// `--cli records`: the records for scripts, filtered, as lines, JSON or a raw
// CSV file, and the usage errors a script gets for a bad filter.
#include "app/CommandLine.h"
#include "app/RecordsCommand.h"
#include "records/RecordStore.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace {
// Only the serial, result, time and batch differ between records. The operator starts with "=" and
// the family holds a comma, so the JSON and CSV tests can check raw values and CSV quoting. The
// second parameter has no read-back value (nullopt), which the JSON test expects as null.
ProductionRecord CommandRecord(const QString &serial, const char *result, const QDateTime &time, const QString &batch)
{
    ProductionRecord record = NewProductionRecord();
    record.timeUtc = time;
    record.workstation = QStringLiteral("station-1");
    record.kitSerial = QStringLiteral("BENCH0001B");
    record.operatorName = QStringLiteral("=Anna");
    record.batchId = batch;
    record.encoderFamily = QStringLiteral("RK40, RK41");
    record.serialNumber = serial;
    record.setName = QStringLiteral("RK40 2048");
    record.setHash = QStringLiteral("ab");
    record.parameters = {{QStringLiteral("Resolution"), QStringLiteral("2048"), QStringLiteral("2048"), QStringLiteral("ok")},
                         {QStringLiteral("Count direction"), QStringLiteral("Standard"), std::nullopt,
                          QStringLiteral("not read")}};
    record.result = QString::fromLatin1(result);
    // Only a FAIL record gets a reason; a PASS record keeps an empty QString, and the CSV test
    // expects an empty field after PASS.
    record.reason = record.result == QLatin1String(ResultFail) ? QStringLiteral("Count direction: not read") : QString();
    return record;
}

// Every time falls on a December 2026 day in UTC with 500 ms, so printed times end in ".500Z" and
// the TimesInUtc bounds can hit a record to the millisecond.
QDateTime Utc(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, 0, 500), Qt::UTC);
}

// SetUp opens a store in a new temporary folder and adds four records. 0042 is at 23:50 on the
// 16th, 1E5 (FAIL) at 08:00 on the 17th, 0043 at 09:30 on the 17th and 0044 at 00:10 on the 18th,
// in batches B1, B1, B2, B2. The times near midnight test the day edges.
class RecordsCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp stops the test before its body, so no case runs against a
        // partly filled store.
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        for (const ProductionRecord &record :
             {CommandRecord(QStringLiteral("0042"), ResultPass, Utc(16, 23, 50), QStringLiteral("B1")),
              CommandRecord(QStringLiteral("1E5"), ResultFail, Utc(17, 8, 0), QStringLiteral("B1")),
              CommandRecord(QStringLiteral("0043"), ResultPass, Utc(17, 9, 30), QStringLiteral("B2")),
              CommandRecord(QStringLiteral("0044"), ResultPass, Utc(18, 0, 10), QStringLiteral("B2"))})
            ASSERT_TRUE(store.add(record, &error)) << error.toStdString();
    }

    // Puts "--cli records" in front of the options and parses them. A refused parse counts as a
    // test failure, and a default CommandLineRequest is returned so the caller can go on.
    CommandLineRequest request(const QStringList &options) const
    {
        const CommandLineParse parse = ParseCommandLine(QStringList{QStringLiteral("--cli"), QStringLiteral("records")} + options);
        EXPECT_TRUE(parse.request) << parse.error.toStdString();
        return parse.request.value_or(CommandLineRequest{});
    }

    // The serials the command printed, in order.
    QStringList serialsFor(const QStringList &options)
    {
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        const CommandLineResult result = RunRecordsCommand(request(options), store, output);
        EXPECT_EQ(result.exitCode, ExitDone) << result.err.toStdString();
        QStringList serials;
        // Lines are tab-separated with the serial in the second field. Empty pieces, such as the
        // one after the last newline, are skipped, and value(1) yields an empty array for a line
        // with no tab.
        for (const QByteArray &line : output.data().split('\n'))
            if (!line.isEmpty())
                serials << QString::fromUtf8(line.split('\t').value(1));
        return serials;
    }

    // folder is declared before store because members are built in declaration order, and store's
    // path is taken from folder.
    QTemporaryDir folder;
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
};

// name becomes the gtest instance name. options follow "--cli records", and serials is the
// expected output in printed order.
struct RecordsFilterCase {
    const char *name;
    QStringList options;
    QStringList serials;
};

class RecordsCommandFilter : public RecordsCommandTest, public ::testing::WithParamInterface<RecordsFilterCase> {};

TEST_P(RecordsCommandFilter, TakesTheRecordsTheFiltersName)
{
    // Days and times without a zone are local: this test's local time is UTC.
    const QByteArray previous = qgetenv("TZ");
    // Whether TZ was set at all is kept as well as its value, so the environment is restored as it
    // was. EXPECT failures do not leave the body, so the restore still runs.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "UTC");
    EXPECT_EQ(serialsFor(GetParam().options), GetParam().serials);
    if (hadZone)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RecordsCommandFilter,
    ::testing::Values(
        RecordsFilterCase{"All", {}, {"0042", "1E5", "0043", "0044"}},
        RecordsFilterCase{"ADayIsTheWholeDay", {"--from", "2026-12-17", "--to", "2026-12-17"}, {"1E5", "0043"}},
        RecordsFilterCase{"TimesInUtc", {"--from", "2026-12-17T08:00:00.500Z", "--to", "2026-12-17T09:30:00.500Z"}, {"1E5"}},
        RecordsFilterCase{"Batch", {"--batch", "B2"}, {"0043", "0044"}},
        RecordsFilterCase{"Serial", {"--serial", "1E5"}, {"1E5"}},
        RecordsFilterCase{"ResultInAnyCase", {"--result", "pass", "--batch", "B1"}, {"0042"}},
        RecordsFilterCase{"NothingTaken", {"--serial", "9999"}, {}}),
    [](const ::testing::TestParamInfo<RecordsFilterCase> &info) { return std::string(info.param.name); });

// The fields are time, serial, result, batch and reason, split by tabs. The note about the
// records' source goes to the result's err, not to the output device.
TEST_F(RecordsCommandTest, LinesCarryTheRawValuesAndStandardErrorTheSource)
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    const CommandLineResult result = RunRecordsCommand(request({QStringLiteral("--serial"), QStringLiteral("1E5")}), store, output);
    EXPECT_EQ(result.exitCode, ExitDone);
    EXPECT_EQ(output.data().toStdString(), "2026-12-17T08:00:00.500Z\t1E5\tFAIL\tB1\tCount direction: not read\n");
    EXPECT_EQ(result.err.toStdString(), "This workstation's records.\n");
}

TEST_F(RecordsCommandTest, JsonHoldsEveryFieldAsStored)
{
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    const CommandLineResult result =
        RunRecordsCommand(request({QStringLiteral("--json"), QStringLiteral("--batch"), QStringLiteral("B1")}), store, output);
    ASSERT_EQ(result.exitCode, ExitDone) << result.err.toStdString();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output.data(), &parseError);
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << output.data().toStdString();
    const QJsonArray records = document.array();
    ASSERT_EQ(records.size(), 2);
    // Batch B1 holds 0042 and 1E5, listed in time order, so index 1 is the failed record.
    const QJsonObject failed = records[1].toObject();
    EXPECT_EQ(failed[QStringLiteral("serialNumber")].toString(), QStringLiteral("1E5"));
    EXPECT_EQ(failed[QStringLiteral("operator")].toString(), QStringLiteral("=Anna"));   // raw: no spreadsheet guard
    EXPECT_EQ(failed[QStringLiteral("timeUtc")].toString(), QStringLiteral("2026-12-17T08:00:00.500Z"));
    EXPECT_EQ(failed[QStringLiteral("result")].toString(), QStringLiteral("FAIL"));
    const QJsonArray parameters = failed[QStringLiteral("parameters")].toArray();
    ASSERT_EQ(parameters.size(), 2);
    EXPECT_EQ(parameters[0].toObject()[QStringLiteral("readBack")].toString(), QStringLiteral("2048"));
    EXPECT_TRUE(parameters[1].toObject()[QStringLiteral("readBack")].isNull());   // nothing read is no value
    // CommandRecord sets no calibration, so the field is expected to be null.
    EXPECT_TRUE(failed[QStringLiteral("calibration")].isNull());

    // The buffer is emptied and rewound so the second run's output is parsed alone. An empty
    // selection still gives a JSON array, of size zero.
    output.buffer().clear();
    output.seek(0);
    ASSERT_EQ(RunRecordsCommand(request({QStringLiteral("--json"), QStringLiteral("--serial"), QStringLiteral("none")}), store,
                                output)
                  .exitCode,
              ExitDone);
    EXPECT_EQ(QJsonDocument::fromJson(output.data()).array().size(), 0);
}

// With --csv the records go to the named file and nothing goes to the output device. The expected
// line shows "=Anna" unguarded and the comma-bearing family in quotes.
TEST_F(RecordsCommandTest, CsvFileHoldsTheRawValues)
{
    const QString file = folder.filePath(QStringLiteral("out.csv"));
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    const CommandLineResult result = RunRecordsCommand(
        request({QStringLiteral("--csv"), file, QStringLiteral("--serial"), QStringLiteral("0042")}), store, output);
    ASSERT_EQ(result.exitCode, ExitDone) << result.err.toStdString();
    EXPECT_EQ(output.data(), QByteArray());
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    EXPECT_TRUE(text.startsWith("record_id,time_utc,bench,")) << text.toStdString();   // no byte order mark
    EXPECT_TRUE(text.contains(",BENCH0001B,=Anna,B1,\"RK40, RK41\",0042,RK40 2048,ab,PASS,,")) << text.toStdString();
}

// error is the exact message ParseCommandLine must give. These cases need no store, since they are
// refused before any command runs.
struct RecordsUsageCase {
    const char *name;
    QStringList arguments;
    const char *error;
};

class RecordsCommandUsage : public ::testing::TestWithParam<RecordsUsageCase> {};

TEST_P(RecordsCommandUsage, IsRefusedWithAMessage)
{
    const CommandLineParse parse = ParseCommandLine(GetParam().arguments);
    EXPECT_FALSE(parse.request);
    EXPECT_EQ(parse.error.toStdString(), GetParam().error);
}

// The last case shows that a records filter given to another command is refused, not ignored.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RecordsCommandUsage,
    ::testing::Values(
        RecordsUsageCase{"BadDate", {"--cli", "records", "--from", "17.12.2026"},
                         "--from takes a date (2026-12-17) or a time (2026-12-17T08:30, or with a zone: "
                         "2026-12-17T08:30:00Z), not \"17.12.2026\"."},
        RecordsUsageCase{"BadResult", {"--cli", "records", "--result", "OK"}, "--result takes PASS or FAIL, not \"OK\"."},
        RecordsUsageCase{"CsvAndJson", {"--cli", "records", "--csv", "a.csv", "--json"}, "--csv and --json: choose one."},
        RecordsUsageCase{"FilterForAnotherCommand", {"--cli", "read", "--batch", "B1"},
                         "--batch is for the records command only."}),
    [](const ::testing::TestParamInfo<RecordsUsageCase> &info) { return std::string(info.param.name); });
} // namespace

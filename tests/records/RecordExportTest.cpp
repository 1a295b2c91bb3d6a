// The export on its own thread, page by page: what the file holds, the
// progress it reports, and a cancel that leaves no file.
#include "records/RecordExport.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordTables.h"
#include "tests/records/RecordSamples.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {
class RecordExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            RecordStore store(path());
            QString error;
            ASSERT_TRUE(store.open(&error)) << error.toStdString();
        }
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            database.setDatabaseName(path());
            ASSERT_TRUE(database.open());
            ASSERT_TRUE(database.transaction());
            QString error;
            for (int n = 0; n < RecordCount; ++n) {
                // Two records share each second: the pages must not lose or repeat one.
                const ProductionRecord record = SampleRecord(QStringLiteral("E%1").arg(n, 5, 10, QLatin1Char('0')),
                                                             n % 7 == 0 ? ResultFail : ResultPass,
                                                             At(6, 0).addSecs(n / 2));
                ASSERT_EQ(InsertRecordIfAbsent(database, record, &error), std::optional<bool>(true)) << error.toStdString();
            }
            ASSERT_TRUE(database.commit());
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    }

    QString path() const { return folder.filePath(QStringLiteral("records.sqlite")); }

    // Runs the export to its end, the way the records page waits for it.
    static void runToEnd(RecordExport &job)
    {
        QEventLoop waiting;
        QObject::connect(&job, &RecordExport::finished, &waiting, &QEventLoop::quit);
        job.start();
        waiting.exec();
    }

    static constexpr int RecordCount = 2500;
    QTemporaryDir folder;
};

TEST_F(RecordExportTest, EveryRecordIsWrittenOnceInOrderWithProgressAfterEachPage)
{
    const QString fileName = folder.filePath(QStringLiteral("all.csv"));
    RecordExport job(RecordSource{path(), std::nullopt}, {}, fileName, QLatin1Char(','));
    std::vector<std::pair<qint64, qint64>> steps;
    QObject::connect(&job, &RecordExport::progressed, [&steps](qint64 written, qint64 total) { steps.emplace_back(written, total); });
    runToEnd(job);

    ASSERT_TRUE(job.succeeded()) << job.problem().toStdString();
    EXPECT_EQ(steps, (std::vector<std::pair<qint64, qint64>>{{1000, 2500}, {2000, 2500}, {2500, 2500}}));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), RecordCount + 2);   // header, the records, and after the last line break nothing
    for (int n = 0; n < RecordCount; ++n) {
        const QByteArray serial = QStringLiteral("\"=\"\"E%1\"\"\"").arg(n, 5, 10, QLatin1Char('0')).toUtf8();
        ASSERT_TRUE(lines[n + 1].contains(serial)) << n << " " << lines[n + 1].toStdString();
        // Each record carries its own two parameters.
        ASSERT_TRUE(lines[n + 1].contains("resolution=1024/1024/ok; direction=Standard/-/not read")) << n;
    }
}

TEST_F(RecordExportTest, AFilterTakesItsRecordsOnly)
{
    const QString fileName = folder.filePath(QStringLiteral("fail.csv"));
    RecordFilter filter;
    filter.result = QString::fromLatin1(ResultFail);
    filter.fromUtc = At(6, 0).addSecs(100);
    filter.toUtc = At(6, 0).addSecs(200);
    RecordExport job(RecordSource{path(), std::nullopt}, filter, fileName, QLatin1Char(';'));
    runToEnd(job);
    ASSERT_TRUE(job.succeeded()) << job.problem().toStdString();
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Records 200 to 399 fall in those 100 s; of them 203, 210, ... 399 failed.
    EXPECT_EQ(file.readAll().count("\r\n"), 1 + 29);
    EXPECT_EQ(job.written(), 29);
}

TEST_F(RecordExportTest, ACancelledExportLeavesNoFileAndSaysSo)
{
    const QString fileName = folder.filePath(QStringLiteral("cancelled.csv"));
    RecordExport job(RecordSource{path(), std::nullopt}, {}, fileName, QLatin1Char(','));
    QObject::connect(&job, &RecordExport::progressed, &job, [&job](qint64, qint64) { job.cancel(); }, Qt::DirectConnection);
    runToEnd(job);
    EXPECT_FALSE(job.succeeded());
    EXPECT_TRUE(job.wasCancelled());
    EXPECT_EQ(job.problem(), QStringLiteral("The export was cancelled; no file was written."));
    EXPECT_EQ(job.written(), 1000);
    EXPECT_FALSE(QFile::exists(fileName));
}
} // namespace

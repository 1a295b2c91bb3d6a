// The records page and the CSV export at a plant's scale: a year of records
// (100,000 by default, each with two parameters) in a SQLite file and on a
// throw-away PostgreSQL server. Prints, per store, the time to open the
// records page, the export's time and the export's peak memory above what
// the process held before it. A plain program (the figures are whole
// operations, one each), run by hand:
//   perf_records [--records N] [--sqlite-only]
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordTables.h"
#include "records/RecordsDialog.h"
#include "records/ServerAddress.h"
#include "tests/records/PostgresCluster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {
// Builds the n-th record from n alone, so each n gives the same fields on every run. For n = 1234:
// 370200 s after the first record's time, station-2 (1234 % 4), kit FT000002, batch-2 (1234 /
// 500), serial 100001234, and PASS because 1234 % 50 is not 0.
ProductionRecord PerfRecord(int n)
{
    // Fields not assigned below keep the values NewProductionRecord gave them.
    ProductionRecord record = NewProductionRecord();
    // Records are 300 s apart, so 100,000 records span 30,000,000 s, about 347 days.
    record.timeUtc = QDateTime(QDate(2026, 1, 1), QTime(6, 0), Qt::UTC).addSecs(n * 300);
    record.workstation = QStringLiteral("station-%1").arg(n % 4);
    // Padded to six digits with '0', so n = 7 gives FT000003. The kit follows the workstation's
    // index, so each station always has the same kit.
    record.kitSerial = QStringLiteral("FT%1").arg(n % 4, 6, 10, QLatin1Char('0'));
    record.operatorName = QStringLiteral("Anna");
    // A new batch every 500 records: 100,000 records give batches 0 to 199.
    record.batchId = QStringLiteral("batch-%1").arg(n / 500);
    record.encoderFamily = QStringLiteral("RK40, RK41");
    record.serialNumber = QStringLiteral("%1").arg(100000000 + n);
    record.setName = QStringLiteral("RK40 2048");
    record.setHash = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    // Exactly two parameters per record, matching the two record_parameters statements in
    // FillServer.
    record.parameters = {
        {QStringLiteral("Resolution"), QStringLiteral("2048"), QStringLiteral("2048"), QStringLiteral("ok")},
        {QStringLiteral("Count direction"), QStringLiteral("Standard"), QStringLiteral("Standard"),
         QStringLiteral("ok")}};
    // Every 50th record (n = 0, 50, 100, …) fails and carries a reason; the others pass with an
    // empty reason. That is 2,000 failures in 100,000.
    record.result = n % 50 == 0 ? QStringLiteral("FAIL") : QStringLiteral("PASS");
    record.reason = n % 50 == 0 ? QStringLiteral("Count direction: written, not kept") : QString();
    record.toolVersion = QStringLiteral("perf");
    return record;
}

// The server is filled by itself (a round trip per row would take minutes):
// the same records as PerfRecord makes, generated in two statements.
bool FillServer(QSqlDatabase &database, int count, QString *error)
{
    // The schema comes first so the INSERTs below find their tables; a failed migration stops the
    // fill.
    if (!MigrateRecordSchema(database, RecordDialect::Postgres, false, error))
        return false;
    QSqlQuery query(database);
    // generate_series(0, count - 1) yields exactly count rows, with n matching PerfRecord's n, and
    // the id is derived from md5 of n so it repeats from run to run. Both parameter statements
    // select from records, so they must follow the first statement. ANALYZE gives the planner the
    // tables' real sizes before the page's queries run.
    const QStringList statements = {
        QStringLiteral(
            "INSERT INTO records (record_id, recorded_at, bench, kit_serial, operator, batch_id, encoder_family, "
            "serial_number, set_name, set_hash, result, reason, tool_version, encoder_family_code) "
            "SELECT md5(n::text)::uuid::text, timestamptz '2026-01-01 06:00:00+00' + n * interval '300 seconds', "
            "'station-' || (n % 4), 'FT' || lpad((n % 4)::text, 6, '0'), 'Anna', 'batch-' || (n / 500), 'RK40, RK41', "
            "(100000000 + n)::text, 'RK40 2048', '9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08', "
            "CASE WHEN n % 50 = 0 THEN 'FAIL' ELSE 'PASS' END, "
            "CASE WHEN n % 50 = 0 THEN 'Count direction: written, not kept' ELSE '' END, 'perf', 'line' "
            "FROM generate_series(0, %1) AS n ORDER BY n")
            .arg(count - 1),
        QStringLiteral("INSERT INTO record_parameters (record_id, position, name, wanted, read_back, outcome) "
                       "SELECT record_id, 0, 'Resolution', '2048', '2048', 'ok' FROM records"),
        QStringLiteral("INSERT INTO record_parameters (record_id, position, name, wanted, read_back, outcome) "
                       "SELECT record_id, 1, 'Count direction', 'Standard', 'Standard', 'ok' FROM records"),
        QStringLiteral("ANALYZE records"), QStringLiteral("ANALYZE record_parameters")};
    // Runs the statements in order and stops at the first one that fails, returning that query's
    // error text.
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Inserts records 0 to count - 1 one at a time through InsertRecordIfAbsent. The migration's third
// argument is true only for SQLite.
bool Fill(QSqlDatabase &database, RecordDialect dialect, int count, QString *error)
{
    if (!MigrateRecordSchema(database, dialect, dialect == RecordDialect::Sqlite, error))
        return false;
    // Inserts are grouped into transactions of 5000 rather than one commit per row. With count =
    // 12,000 the batches are 0–4999, 5000–9999 and 10000–11999; 100,000 records make 20
    // transactions.
    constexpr int PerTransaction = 5000;
    for (int first = 0; first < count; first += PerTransaction) {
        if (!database.transaction()) {
            *error = database.lastError().text();
            return false;
        }
        // The n < count bound cuts the last batch short when count is not a multiple of 5000.
        for (int n = first; n < count && n < first + PerTransaction; ++n)
            if (!InsertRecordIfAbsent(database, PerfRecord(n), error))
                return false;
        if (!database.commit()) {
            *error = database.lastError().text();
            return false;
        }
    }
    return true;
}

// The process's peak resident memory in kB since the last reset.
long PeakKilobytes()
{
    // Reads the VmHWM line from Linux's /proc/self/status. mid(6) skips the six characters of
    // "VmHWM:", and the first token after trimming is the number, which drops the "kB". For
    // example, "VmHWM:   123456 kB" gives 123456. Returns -1 when the file cannot be read or the
    // line is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// The current resident size, read the same way from VmRSS. "VmRSS:" is also six characters, so
// mid(6) still lands on the number.
long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Linux: writing 5 to clear_refs starts the peak over from the current size.
void ResetPeak()
{
    // When the file cannot be opened nothing is reset, and the peak remains the process's
    // high-water mark so far.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Returns 0 on success or 1 after printing the failure to stderr; main passes that on as its exit
// code.
int Measure(const char *name, RecordStore &store, const QString &csvPath, int count)
{
    QString error;
    // The store is opened once; both page openings and the export use this same store.
    if (!store.open(&error)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return 1;
    }
    QElapsedTimer timer;
    // The first opening connects (and checks the server's schema); the second
    // is the page as a technician opens it again.
    for (const char *which : {"first", "again"}) {
        timer.start();
        // Only construction is timed: elapsed is read before the page is destroyed at the end of
        // the iteration.
        RecordsDialog page(store);
        const qint64 pageMs = timer.elapsed();
        std::printf("%s: records page opened (%s) in %lld ms (%d rows; %s)\n", name, which,
                    static_cast<long long>(pageMs), page.table->rowCount(), qPrintable(store.readSourceText()));
    }
    // The resident size is read after both pages are gone, and the peak is reset right after it.
    // The printed difference is therefore the export's rise above what the process then held.
    const long before = ResidentKilobytes();
    ResetPeak();
    QFile csv(csvPath);
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s cannot be written\n", qPrintable(csvPath));
        return 1;
    }
    // The timer restarts after the file is opened, so creating the file is not counted. It is read
    // after close, so the final writes are.
    timer.restart();
    if (!store.exportCsv({}, csv, &error, QLatin1Char(','))) {
        std::fprintf(stderr, "%s: export failed: %s\n", name, qPrintable(error));
        return 1;
    }
    csv.close();
    const qint64 exportMs = timer.elapsed();
    // The file's size is taken after close, so it includes every byte the export wrote.
    std::printf("%s: %d records exported in %lld ms, %lld bytes, peak memory %ld kB above the %ld kB before\n", name,
                count, static_cast<long long>(exportMs), static_cast<long long>(QFileInfo(csvPath).size()),
                PeakKilobytes() - before, before);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // --records takes the next argument through toInt, which yields 0 for text that is not a
    // number. A flag given last, with no value after it, is ignored.
    int count = 100000;
    bool sqliteOnly = false;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--records") && i + 1 < arguments.size())
            count = arguments[++i].toInt();
        else if (arguments[i] == QLatin1String("--sqlite-only"))
            sqliteOnly = true;
    }
    // The folder holds the SQLite file and both CSVs and is removed with them when main returns.
    QTemporaryDir folder;
    const QString localPath = folder.filePath(QStringLiteral("records.sqlite"));
    QString error;
    {
        {
            // The named "fill" connection leaves the default connection untouched. The inner scope
            // ends this handle before removeDatabase, which Qt expects of a connection still in
            // use.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            database.setDatabaseName(localPath);
            if (!database.open() || !Fill(database, RecordDialect::Sqlite, count, &error)) {
                std::fprintf(stderr, "filling the file failed: %s\n", qPrintable(error));
                return 1;
            }
            database.close();
        }
        // Freeing the name "fill" lets the server's fill reuse it.
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        // The outer block ends this store before the PostgreSQL part begins.
        RecordStore store(localPath);
        if (const int failed = Measure("SQLite", store, folder.filePath(QStringLiteral("local.csv")), count))
            return failed;
    }
    // --sqlite-only returns here, so no server is ever created.
    if (sqliteOnly)
        return 0;

    PostgresCluster cluster;
    if (!cluster.create(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString database = cluster.createDatabase(&error);
    if (database.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // PGPASSFILE points libpq at the cluster's password file, so neither the fill connection nor
    // the URL below needs a password.
    qputenv("PGPASSFILE", QFile::encodeName(cluster.passwordFile()));
    {
        {
            QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fill"));
            // libpq reads a host given as a directory path as the directory of the server's local
            // socket.
            server.setHostName(cluster.socketDirectory());
            server.setPort(cluster.port());
            server.setUserName(cluster.user());
            server.setDatabaseName(database);
            if (!server.open() || !FillServer(server, count, &error)) {
                std::fprintf(stderr, "filling the server failed: %s %s\n", qPrintable(error),
                             qPrintable(server.lastError().text()));
                return 1;
            }
            server.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    }
    // arg(database, socketDirectory) fills %1 and %2; the next two calls fill %3 with the port and
    // %4 with the user.
    const QString url = QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
                            .arg(database, cluster.socketDirectory())
                            .arg(cluster.port())
                            .arg(cluster.user());
    const std::optional<ServerAddress> address = ParseServerUrl(url, &error);
    if (!address) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The store gets a local file path as well as the server address; the export is written to
    // server.csv in the same folder.
    RecordStore store(folder.filePath(QStringLiteral("workstation.sqlite")), address);
    return Measure("PostgreSQL", store, folder.filePath(QStringLiteral("server.csv")), count);
}

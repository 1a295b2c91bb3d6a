/*
 * Exports the filter's records as CSV on a thread of its own. run() opens a private connection and
 * streams the records page by page into a QSaveFile, committing it only when every page was
 * written and nothing was cancelled. ok, message and writtenCount hold the outcome for the owner
 * to read after finished().
 */
#include "records/RecordExport.h"

#include "records/RecordCsv.h"
#include "records/RecordTables.h"

#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <atomic>

namespace {
// Numbers each export's connection name, so exports running at once never share one.
std::atomic<int> exportConnections{0};
} // namespace

bool StreamRecordsCsv(QSqlDatabase &database, const RecordFilter &filter, QIODevice &output, QChar separator,
                      const std::function<bool(qint64 written, qint64 total)> &progress, QString *error,
                      CsvFlavour flavour)
{
    // Counted first so that progress has a total; a failed count writes nothing.
    const std::optional<qint64> total = CountRecords(database, filter, error);
    if (!total || !WriteRecordsCsvHeader(output, error, separator, flavour))
        return false;
    qint64 written = 0;
    bool stopped = false;
    bool writeFailed = false;
    const bool read = ForEachRecordPage(
        database, filter, RecordExport::PageSize,
        [&](const QList<ProductionRecord> &page) {
            // WriteRecordsCsvRows has already set the message.
            if (!WriteRecordsCsvRows(page, output, error, separator, flavour)) {
                writeFailed = true;
                return false;
            }
            written += page.size();
            if (progress && !progress(written, *total)) {
                stopped = true;
                return false;
            }
            return true;
        },
        error);
    // The cancel message is set here because the page callback only returns false.
    if (stopped)
        *error = QStringLiteral("The export was cancelled; no file was written.");
    return read && !stopped && !writeFailed;
}

RecordExport::RecordExport(RecordSource source, RecordFilter filter, QString fileName, QChar separator)
    : source(std::move(source)), filter(std::move(filter)), fileName(std::move(fileName)), separator(separator)
{}

RecordExport::~RecordExport()
{
    // A running export stops after its page and discards the file before the thread is deleted.
    cancel();
    if (thread != nullptr) {
        thread->wait();
        delete thread;
    }
}

void RecordExport::start()
{
    // An export runs once; a second start does nothing.
    if (thread != nullptr)
        return;
    thread = QThread::create([this] { run(); });
    // Connected with this as its context, so finished is emitted in the owner's thread, not the
    // export's.
    connect(thread, &QThread::finished, this, &RecordExport::finished);
    thread->start();
}

void RecordExport::run()
{
    // Qt's connections belong to the thread that opens them: this one is the export's own.
    const QString connection = QStringLiteral("records-export-%1").arg(exportConnections++);
    {
        // Declared in a scope that closes before removeDatabase, so no handle to the connection is
        // alive when it is removed.
        QSqlDatabase database;
        if (source.server) {
            database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            database.setHostName(source.server->host);
            // A port of 0 or less leaves the driver's default.
            if (source.server->port > 0)
                database.setPort(source.server->port);
            database.setDatabaseName(source.server->database);
            database.setUserName(source.server->user);
            database.setConnectOptions(source.server->connectOptions);
        } else {
            database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(source.localPath);
            // Opened read-only, waiting up to 5000 ms while another program holds the file locked.
            database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        }
        QSaveFile file(fileName);
        if (!database.open()) {
            message = QStringLiteral("The records cannot be read: %1").arg(database.lastError().text().simplified());
        } else if (!file.open(QIODevice::WriteOnly)) {
            message = QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString());
        } else {
            ok = StreamRecordsCsv(
                database, filter, file, separator,
                [this](qint64 written, qint64 total) {
                    writtenCount = written;
                    emit progressed(written, total);
                    // Checked once for each page, so a cancel takes effect after the page in hand.
                    return !cancelled.load();
                },
                &message);
            // Discarding the save file leaves any existing file at fileName untouched.
            if (!ok)
                file.cancelWriting();
            else if (!file.commit()) {
                ok = false;
                message = QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString());
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

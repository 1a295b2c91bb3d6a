#pragma once
// The records export as CSV, written page by page (memory stays flat however
// many records there are) on a thread of its own with its own connection, so
// the window goes on while it runs; with progress and a way to cancel it.
#include "records/ProductionRecord.h"
#include "records/RecordCsv.h"
#include "records/ServerAddress.h"

#include <QChar>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QIODevice;
class QSqlDatabase;
class QThread;

// Where an export reads: the server when one is given, else the local file.
struct RecordSource {
    QString localPath;
    std::optional<ServerAddress> server;
};

// Streams the filter's records, oldest first, as CSV to `output`; `progress`
// gets (written, total) after each page and ends the export early (false is
// returned, with "cancelled" as the message) when it returns false.
bool StreamRecordsCsv(QSqlDatabase &database, const RecordFilter &filter, QIODevice &output, QChar separator,
                      const std::function<bool(qint64 written, qint64 total)> &progress, QString *error,
                      CsvFlavour flavour = CsvFlavour::Spreadsheet);

class RecordExport : public QObject {
    Q_OBJECT
public:
    RecordExport(RecordSource source, RecordFilter filter, QString fileName, QChar separator);
    // Cancels a running export and waits for its thread: no file is left.
    ~RecordExport() override;
    RecordExport(const RecordExport &) = delete;
    RecordExport &operator=(const RecordExport &) = delete;

    void start();
    // Any thread: stop after the page in hand; the file is not written.
    void cancel() { cancelled = true; }

    // Once finished() was emitted.
    bool succeeded() const { return ok; }
    bool wasCancelled() const { return cancelled.load() && !ok; }
    QString problem() const { return message; }
    qint64 written() const { return writtenCount.load(); }

    static constexpr int PageSize = 1000;

signals:
    void progressed(qint64 written, qint64 total);
    void finished();

private:
    void run();

    RecordSource source;
    RecordFilter filter;
    QString fileName;
    QChar separator;
    QThread *thread = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> writtenCount{0};
    bool ok = false;
    QString message;
};

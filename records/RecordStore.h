#pragma once
// The production records of this workstation: always written to a local SQLite
// file first, in one transaction per record, and with a shared server
// configured, queued there in an outbox and sent to the server in order, each
// record in one transaction that inserts it only if it is not there yet. A
// server that cannot be reached only delays the sending; nothing is lost or
// sent twice.
#include "records/RecordCsv.h"
#include "records/RecordExport.h"
#include "records/ProductionRecord.h"
#include "records/ServerAddress.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

class RecordStore {
public:
    // localPath: the SQLite file (created with its folder on first use).
    explicit RecordStore(QString localPath, std::optional<ServerAddress> server = std::nullopt);
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // Opens (and creates or updates) the local database. With a server, also
    // tries to send what is waiting (unless a courier delivers in the background).
    bool open(QString *error);
    bool isOpen() const { return localOpen; }
    // After a failed open: another program held the file (try again later),
    // rather than a fault someone must mend.
    bool fileWasBusy() const { return localBusy; }
    // Whether a record could be written now (the file takes a write lock and
    // is not read-only); false with the reason otherwise. Writes nothing.
    bool checkWritable(QString *error);
    // How long a statement waits for another program's lock on the file.
    void setBusyWaitMilliseconds(int milliseconds);

    // From now on records are sent by this courier, on its own thread: add()
    // and open() only hand the work over and never wait for the server.
    void deliverThrough(class OutboxCourier *courier) { this->courier = courier; }
    // The courier that delivers, for a window that shows its count; null without one.
    class OutboxCourier *deliveringCourier() const { return courier; }

    // Writes the record locally in one transaction (with its outbox entry when
    // a server is configured), then tries the server. False with a message
    // when the local write failed: nothing of the record is stored then.
    bool add(const ProductionRecord &record, QString *error);

    // Sends waiting records, oldest first, until none is left or the server
    // fails; after a failure the server is left alone for RetryAfterSeconds
    // unless `now` is true. Returns how many were sent.
    int sendPending(bool now = false);
    // Records waiting for the server (with a courier: as it last counted them,
    // without touching the file); -1 when the file cannot be read now.
    int pendingCount();
    bool hasServer() const { return server.has_value(); }
    // "" while the server answers; otherwise why the last attempt failed.
    QString serverProblem() const { return lastServerProblem; }
    QString serverText() const { return server ? server->displayText : QString(); }

    // Reads come from the server while it answers (it holds every workstation's
    // records), otherwise from the local file; readSource() says which the
    // last read used, in words for the technician.
    enum class ReadSource { LocalFile, Server };
    ReadSource lastReadSource() const { return readSource; }
    QString readSourceText();
    std::optional<QList<ProductionRecord>> latest(const RecordFilter &filter, int limit, QString *error);
    // Whether this serial has a PASS record (server first, local file otherwise).
    std::optional<bool> passedBefore(const QString &serialNumber, QString *error);
    // Oldest first, as CSV; false with a message when reading or writing failed.
    bool exportCsv(const RecordFilter &filter, QIODevice &output, QString *error,
                   QChar separator = DefaultCsvSeparator(), CsvFlavour flavour = CsvFlavour::Spreadsheet);
    // The filter's records oldest first, a page at a time with their
    // parameters, from where reads come now; `page` returns false to stop.
    bool forEachRecord(const RecordFilter &filter, const std::function<bool(const QList<ProductionRecord> &)> &page,
                       QString *error);
    // Where an export on a thread of its own should read now (the server while
    // it answers); readSourceText() then says which.
    std::optional<RecordSource> exportSource(QString *error);

    // The local file's path by default: the user's data folder.
    static QString defaultLocalPath();
    // Tests drive the retry pause with their own clock.
    void setClock(std::function<QDateTime()> clock);
    // Asked between records while sending: true ends the sending early.
    std::function<bool()> stopRequested;

    static constexpr int RetryAfterSeconds = 30;
    // How long opening waits for another program holding the file.
    static constexpr int OpenWaitMilliseconds = 250;

private:
    bool serverReady();
    bool sendOne(const QString &recordId, qint64 sequence, QString *error);
    bool clearDelivered();
    void serverFailed(const QString &problem);
    QSqlDatabase &readingDatabase();

    QString localPath;
    std::optional<ServerAddress> server;
    QString localConnection;
    QString serverConnection;
    QSqlDatabase local;
    QSqlDatabase remote;
    bool localOpen = false;
    bool localBusy = false;
    int busyWaitMilliseconds = 5000;
    class OutboxCourier *courier = nullptr;
    ReadSource readSource = ReadSource::LocalFile;
    // Outbox entries up to here are on the server but their local delete
    // failed: they are deleted before anything else is sent, never sent again.
    qint64 deliveredUpTo = 0;
    bool remoteReady = false;
    QDateTime nextServerAttempt;
    QString lastServerProblem;
    std::function<QDateTime()> clock;
};

#pragma once
// The production records of this workstation: always written to a local SQLite
// file first, in one transaction per record, and with a shared server
// configured, queued there in an outbox and sent to the server in order, each
// record in one transaction that inserts it only if it is not there yet. A
// server that cannot be reached only delays the sending; nothing is lost or
// sent twice.
#include "records/RecordCsv.h"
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
    // tries to send what is waiting.
    bool open(QString *error);
    bool isOpen() const { return localOpen; }

    // Writes the record locally in one transaction (with its outbox entry when
    // a server is configured), then tries the server. False with a message
    // when the local write failed: nothing of the record is stored then.
    bool add(const ProductionRecord &record, QString *error);

    // Sends waiting records, oldest first, until none is left or the server
    // fails; after a failure the server is left alone for RetryAfterSeconds
    // unless `now` is true. Returns how many were sent.
    int sendPending(bool now = false);
    int pendingCount();
    bool hasServer() const { return server.has_value(); }
    // "" while the server answers; otherwise why the last attempt failed.
    QString serverProblem() const { return lastServerProblem; }
    QString serverText() const { return server ? server->displayText : QString(); }

    // Reads come from the server while it answers (it holds every workstation's
    // records), otherwise from the local file.
    std::optional<QList<ProductionRecord>> latest(const RecordFilter &filter, int limit, QString *error);
    // Whether this serial has a PASS record (server first, local file otherwise).
    std::optional<bool> passedBefore(const QString &serialNumber, QString *error);
    // Oldest first, as CSV; false with a message when reading or writing failed.
    bool exportCsv(const RecordFilter &filter, QIODevice &output, QString *error,
                   QChar separator = DefaultCsvSeparator());

    // The local file's path by default: the user's data folder.
    static QString defaultLocalPath();
    // Tests drive the retry pause with their own clock.
    void setClock(std::function<QDateTime()> clock);

    static constexpr int RetryAfterSeconds = 30;

private:
    bool serverReady();
    bool sendOne(const QString &recordId, qint64 sequence, QString *error);
    void serverFailed(const QString &problem);
    QSqlDatabase &readingDatabase();

    QString localPath;
    std::optional<ServerAddress> server;
    QString localConnection;
    QString serverConnection;
    QSqlDatabase local;
    QSqlDatabase remote;
    bool localOpen = false;
    bool remoteReady = false;
    QDateTime nextServerAttempt;
    QString lastServerProblem;
    std::function<QDateTime()> clock;
};

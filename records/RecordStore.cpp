/*
 * Keeps production records in a local SQLite file and, when a server is configured, forwards them
 * to PostgreSQL through an outbox table. add writes a record and its outbox row in one local
 * transaction. sendPending then sends outbox rows oldest first, each in its own server
 * transaction, and deletes each row once the server has committed it. Reads go through
 * readingDatabase: it uses the server whenever serverReady succeeds and the file otherwise, and
 * falls back to the file when a server read fails before anything reached the caller. add,
 * checkWritable and the reading calls refuse to work until open has succeeded. An attached courier
 * is told about queued records instead of the store sending them.
 */
#include "records/RecordStore.h"

#include "records/OutboxCourier.h"
#include "records/RecordCsv.h"
#include "records/RecordExport.h"
#include "records/RecordSchema.h"
#include "records/RecordTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace {
// Numbers each store's pair of Qt connection names, so several stores can be registered at once.
// It is atomic so that stores built on different threads never share a number.
std::atomic<int> connectionCounter{0};

QString ErrorText(const QSqlError &error) { return error.text().simplified(); }
} // namespace

RecordStore::RecordStore(QString localPath, std::optional<ServerAddress> server)
    : localPath(std::move(localPath)), server(std::move(server))
{
    const int number = connectionCounter++;
    localConnection = QStringLiteral("records-local-%1").arg(number);
    serverConnection = QStringLiteral("records-server-%1").arg(number);
}

// Both handles are closed and replaced by empty ones before removeDatabase, which expects the
// connection to be out of use. Validity is read first because the reset makes both handles
// invalid.
RecordStore::~RecordStore()
{
    const bool hadLocal = local.isValid();
    const bool hadRemote = remote.isValid();
    local.close();
    remote.close();
    local = QSqlDatabase();
    remote = QSqlDatabase();
    if (hadLocal)
        QSqlDatabase::removeDatabase(localConnection);
    if (hadRemote)
        QSqlDatabase::removeDatabase(serverConnection);
}

QString RecordStore::defaultLocalPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/records.sqlite");
}

// The injected clock drives the server retry delay. Without one, the current UTC time is used.
void RecordStore::setClock(std::function<QDateTime()> newClock) { clock = std::move(newClock); }

bool RecordStore::open(QString *error)
{
    if (!QDir().mkpath(QFileInfo(localPath).absolutePath())) {
        *error = QStringLiteral("The folder for the records file %1 cannot be created.").arg(localPath);
        return false;
    }
    // Records name operators and serials: a new file is this user's alone
    // (SQLite gives its journals the file's own permissions). An existing
    // file keeps the permissions someone chose for it.
    if (!QFileInfo::exists(localPath)) {
        QFile created(localPath);
        // Opens with NewOnly and owner-only permissions. If that fails but the file exists now,
        // another process created it in between, and that file is used as it is.
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            !QFileInfo::exists(localPath)) {
            *error = QStringLiteral("The records file %1 cannot be created: %2").arg(localPath, created.errorString());
            return false;
        }
    }
    localBusy = false;
    // A repeated open reuses the connection already registered under localConnection.
    if (!local.isValid()) {
        local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), localConnection);
        local.setDatabaseName(localPath);
    }
    // Opening waits only briefly for another program's lock (the window tries
    // again on its timer rather than hang); once open, two copies of the tool
    // on one workstation wait for each other's records instead of failing.
    local.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::min(busyWaitMilliseconds, OpenWaitMilliseconds)));
    if (!local.open()) {
        *error = QStringLiteral("The records file %1 cannot be opened: %2").arg(localPath, ErrorText(local.lastError()));
        return false;
    }
    QString problem;
    // The local file also gets the outbox table. localBusy learns whether another connection's
    // lock caused a failure, so the message asks to wait instead of reporting a fault.
    if (!MigrateRecordSchema(local, RecordDialect::Sqlite, true, &problem, CurrentRecordSchemaVersion, &localBusy)) {
        *error = localBusy
                     ? QStringLiteral("The records file %1 is held by another program (another copy of this tool?): "
                                      "waiting for it to let go.")
                           .arg(localPath)
                     : problem;
        // Closed again, so that a later call to open starts over from the beginning.
        local.close();
        return false;
    }
    localOpen = true;
    // Replaces the short opening wait with the full busyWaitMilliseconds on the now open
    // connection.
    setBusyWaitMilliseconds(busyWaitMilliseconds);
    // sendPending(true) clears any retry delay, so records left queued earlier are tried at once.
    if (courier != nullptr)
        courier->wake();
    else if (server)
        sendPending(true);
    return true;
}

// Returns false with *error when the file is closed, the id is a duplicate or any write fails; in
// each case the transaction is rolled back.
bool RecordStore::add(const ProductionRecord &record, QString *error)
{
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return false;
    }
    if (!local.transaction()) {
        *error = QStringLiteral("The records file refused a transaction: %1").arg(ErrorText(local.lastError()));
        return false;
    }
    // nullopt means an error already described in *error, and false means the id exists. Resetting
    // the optional turns the duplicate and a failed queue insert into the single failure path
    // below.
    std::optional<bool> inserted = InsertRecordIfAbsent(local, record, error);
    if (inserted && !*inserted) {
        *error = QStringLiteral("A record with the id %1 is there already.").arg(record.recordId);
        inserted.reset();
    }
    // The outbox row is written only when a server is configured. It commits together with the
    // record, so a stored record is never left unqueued.
    if (inserted && server) {
        QSqlQuery queue(local);
        queue.prepare(QStringLiteral("INSERT INTO outbox (record_id) VALUES (?)"));
        queue.addBindValue(record.recordId);
        if (!queue.exec()) {
            *error = QStringLiteral("Queueing the record for the server failed: %1").arg(ErrorText(queue.lastError()));
            inserted.reset();
        }
    }
    // *error is replaced only when the commit itself failed; earlier failures keep their own
    // message.
    if (!inserted || !local.commit()) {
        if (inserted)
            *error = QStringLiteral("Writing the record failed: %1").arg(ErrorText(local.lastError()));
        local.rollback();
        return false;
    }
    // Sending is tried right after the commit. sendPending honours the retry delay, so a server
    // that is down costs no wait here.
    if (server && courier != nullptr)
        courier->recordQueued();
    else if (server)
        sendPending();
    return true;
}

void RecordStore::setBusyWaitMilliseconds(int milliseconds)
{
    // The value is kept even while the file is closed, so the next open applies it.
    busyWaitMilliseconds = milliseconds;
    if (localOpen)
        QSqlQuery(local).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

// BEGIN IMMEDIATE asks for SQLite's write lock without writing anything, and the transaction is
// rolled back at once. localBusy records whether another connection held the file.
bool RecordStore::checkWritable(QString *error)
{
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return false;
    }
    QSqlQuery probe(local);
    if (!probe.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        localBusy = RecordDatabaseBusy(probe.lastError());
        *error = localBusy
                     ? QStringLiteral("The records file %1 is held by another program (another copy of this tool?).")
                           .arg(localPath)
                     : QStringLiteral("The records file %1 cannot be written: %2")
                           .arg(localPath, ErrorText(probe.lastError()));
        return false;
    }
    local.rollback();
    localBusy = false;
    return true;
}

// Counts outbox rows past deliveredUpTo, because rows up to it are already on the server and only
// wait to be deleted. Answers -1 when the count cannot be read and 0 while the file is closed.
int RecordStore::pendingCount()
{
    if (courier != nullptr)
        return courier->waiting();
    if (!localOpen)
        return 0;
    QSqlQuery query(local);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE sequence > ?"));
    query.addBindValue(deliveredUpTo);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Rolls back any server transaction a failed send left open, then closes the connection.
// remoteReady is cleared, so the next serverReady reconnects and migrates again, no earlier than
// RetryAfterSeconds from now.
void RecordStore::serverFailed(const QString &problem)
{
    lastServerProblem = problem;
    remoteReady = false;
    if (remote.isOpen()) {
        remote.rollback();
        remote.close();
    }
    const QDateTime now = clock ? clock() : QDateTime::currentDateTimeUtc();
    nextServerAttempt = now.addSecs(RetryAfterSeconds);
}

// Answers true at once for an open, ready connection. Otherwise it connects only once the retry
// time has passed, and each failure goes through serverFailed to set the next retry time. Example:
// a failure at time T makes every call before T plus RetryAfterSeconds return false without any
// network traffic.
bool RecordStore::serverReady()
{
    if (!server)
        return false;
    if (remoteReady && remote.isOpen())
        return true;
    const QDateTime now = clock ? clock() : QDateTime::currentDateTimeUtc();
    if (nextServerAttempt.isValid() && now < nextServerAttempt)
        return false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        serverFailed(QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)."));
        return false;
    }
    // Connection parameters are set once, when the connection is first registered; later attempts
    // only reopen it.
    if (!remote.isValid()) {
        remote = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), serverConnection);
        remote.setHostName(server->host);
        if (server->port > 0)
            remote.setPort(server->port);
        remote.setDatabaseName(server->database);
        remote.setUserName(server->user);
        remote.setConnectOptions(server->connectOptions);
    }
    if (!remote.open()) {
        serverFailed(QStringLiteral("The records server %1 cannot be reached: %2")
                         .arg(server->displayText, ErrorText(remote.lastError())));
        return false;
    }
    QString problem;
    // The server gets the same schema as the file, without the outbox, at the current version.
    if (!MigrateRecordSchema(remote, RecordDialect::Postgres, false, &problem)) {
        serverFailed(problem);
        return false;
    }
    remoteReady = true;
    lastServerProblem.clear();
    return true;
}

// Copies one outbox record to the server in its own transaction. InsertRecordIfAbsent yields
// false, not an error, for a record already there, so a resend commits without duplicating it. On
// failure the server transaction stays open until serverFailed rolls it back.
bool RecordStore::sendOne(const QString &recordId, qint64 sequence, QString *error)
{
    const std::optional<ProductionRecord> record = ReadRecord(local, recordId, error);
    if (!record)
        return false;
    if (!remote.transaction()) {
        *error = QStringLiteral("The records server refused a transaction: %1").arg(ErrorText(remote.lastError()));
        return false;
    }
    if (!InsertRecordIfAbsent(remote, *record, error))
        return false;
    if (!remote.commit()) {
        *error = QStringLiteral("The records server did not confirm the record: %1").arg(ErrorText(remote.lastError()));
        return false;
    }
    // Should the delete fail (the file held by another program), the record
    // is remembered as delivered: it is deleted first next time, not sent again.
    deliveredUpTo = sequence;
    clearDelivered();
    return true;
}

// Deletes every outbox row up to and including deliveredUpTo; because rows are sent in sequence
// order, all of them are on the server. Example: rows 7, 8 and 9 with deliveredUpTo 7 leave rows 8
// and 9, and deliveredUpTo goes back to 0, meaning nothing awaits deletion.
bool RecordStore::clearDelivered()
{
    if (deliveredUpTo == 0)
        return true;
    QSqlQuery done(local);
    done.prepare(QStringLiteral("DELETE FROM outbox WHERE sequence <= ?"));
    done.addBindValue(deliveredUpTo);
    if (!done.exec())
        return false;
    deliveredUpTo = 0;
    return true;
}

// Returns how many records this call delivered. It answers 0 when the file is closed, there is no
// server, the outbox is empty or the server is unavailable; setting now clears the retry delay
// first.
int RecordStore::sendPending(bool now)
{
    if (!localOpen || !server)
        return 0;
    if (now)
        nextServerAttempt = QDateTime();
    if (!clearDelivered())
        return 0; // the file is held; what is on the server stays remembered
    QSqlQuery waiting(local);
    // The outbox is counted before serverReady, so an empty outbox never opens a server
    // connection.
    if (!waiting.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) || !waiting.next() ||
        waiting.value(0).toInt() == 0 || !serverReady())
        return 0;
    waiting.finish();
    int sent = 0;
    for (;;) {
        if (deliveredUpTo != 0)
            break; // its delete failed: the rest waits until the file is free
        if (stopRequested && stopRequested())
            break;
        // The head of the outbox is fetched again on every pass, so rows queued during sending are
        // sent too, each only after the one before it.
        QSqlQuery next(local);
        if (!next.exec(QStringLiteral("SELECT sequence, record_id FROM outbox ORDER BY sequence LIMIT 1")) ||
            !next.next())
            break;
        const qint64 sequence = next.value(0).toLongLong();
        const QString recordId = next.value(1).toString();
        // The read is finished before sendOne deletes from the same file.
        next.finish();
        QString problem;
        if (!sendOne(recordId, sequence, &problem)) {
            // A failed send ends the run, and that record stays first in the outbox for the next
            // attempt.
            serverFailed(problem);
            break;
        }
        ++sent;
    }
    return sent;
}

// Without a courier the outbox is drained first, so a server read includes this workstation's
// latest records. readSource records which side answered, for readSourceText.
QSqlDatabase &RecordStore::readingDatabase()
{
    if (server && courier == nullptr)
        sendPending();
    // The plant's records are on the server: read there whenever it answers.
    if (server && serverReady()) {
        readSource = ReadSource::Server;
        return remote;
    }
    readSource = ReadSource::LocalFile;
    return local;
}

// Describes the source of the last read. When the server answered, pendingCount says how many of
// this workstation's records are still missing from that view.
QString RecordStore::readSourceText()
{
    if (!server)
        return QStringLiteral("This workstation's records.");
    const int waiting = pendingCount();
    if (readSource == ReadSource::Server) {
        QString text = QStringLiteral("All workstations' records, from the server %1.").arg(server->displayText);
        if (waiting > 0)
            text +=
                QStringLiteral(" %1 of this workstation's records are still waiting to be sent and are not among them.")
                    .arg(waiting);
        return text;
    }
    QString text =
        QStringLiteral("The server %1 cannot be reached: this workstation's records only, from its own file.")
            .arg(server->displayText);
    if (!lastServerProblem.isEmpty())
        text += QLatin1Char(' ') + lastServerProblem;
    return text;
}

std::optional<QList<ProductionRecord>> RecordStore::latest(const RecordFilter &filter, int limit, QString *error)
{
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return std::nullopt;
    }
    QSqlDatabase &database = readingDatabase();
    std::optional<QList<ProductionRecord>> records = ReadRecords(database, filter, limit, RecordOrder::NewestFirst, error);
    // A failed server read marks the server as down and is repeated on the local file, so the
    // caller still gets this workstation's records.
    if (!records && &database == &remote) {
        serverFailed(*error);
        readSource = ReadSource::LocalFile;
        return ReadRecords(local, filter, limit, RecordOrder::NewestFirst, error);
    }
    return records;
}

// Returns nullopt only when the local file cannot be read. A local PASS answers true without
// asking the server; an unreachable or failing server answers false rather than an error.
std::optional<bool> RecordStore::passedBefore(const QString &serialNumber, QString *error)
{
    RecordFilter filter;
    filter.serialNumber = serialNumber;
    filter.result = QString::fromLatin1(ResultPass);
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return std::nullopt;
    }
    const std::optional<QList<ProductionRecord>> here = ReadRecords(local, filter, 1, RecordOrder::NewestFirst, error);
    if (!here)
        return std::nullopt;
    if (!here->isEmpty() || !server)
        return !here->isEmpty();
    // Another workstation may have set this encoder up.
    if (!serverReady())
        return false;
    const std::optional<QList<ProductionRecord>> elsewhere = ReadRecords(remote, filter, 1, RecordOrder::NewestFirst, error);
    if (!elsewhere) {
        serverFailed(*error);
        return false;
    }
    return !elsewhere->isEmpty();
}

bool RecordStore::exportCsv(const RecordFilter &filter, QIODevice &output, QString *error, QChar separator,
                            CsvFlavour flavour)
{
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return false;
    }
    QSqlDatabase &database = readingDatabase();
    // Page by page: memory stays flat however many records there are.
    if (StreamRecordsCsv(database, filter, output, separator, {}, error, flavour))
        return true;
    // The fallback runs only when nothing has been written yet; otherwise a partial server export
    // would be followed by the local one in the same output.
    if (&database != &remote || output.pos() > 0)
        return false;
    serverFailed(*error);
    readSource = ReadSource::LocalFile;
    return StreamRecordsCsv(local, filter, output, separator, {}, error, flavour);
}

bool RecordStore::forEachRecord(const RecordFilter &filter,
                                const std::function<bool(const QList<ProductionRecord> &)> &page, QString *error)
{
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return false;
    }
    QSqlDatabase &database = readingDatabase();
    // handedOver plays the part of output.pos() above: once a page has reached the caller, no
    // fallback runs.
    bool handedOver = false;
    const auto counted = [&](const QList<ProductionRecord> &records) {
        handedOver = true;
        return page(records);
    };
    if (ForEachRecordPage(database, filter, RecordExport::PageSize, counted, error))
        return true;
    if (&database != &remote || handedOver)
        return false;
    serverFailed(*error);
    readSource = ReadSource::LocalFile;
    return ForEachRecordPage(local, filter, RecordExport::PageSize, counted, error);
}

std::optional<RecordSource> RecordStore::exportSource(QString *error)
{
    if (!localOpen) {
        *error = QStringLiteral("The records file is not open.");
        return std::nullopt;
    }
    // Called for its effect on readSource. The server is named in the source only when it
    // answered.
    readingDatabase();
    RecordSource source;
    source.localPath = localPath;
    if (readSource == ReadSource::Server)
        source.server = server;
    return source;
}

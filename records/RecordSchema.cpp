/*
 * Builds and upgrades the records tables on SQLite or PostgreSQL. StepStatements gives the SQL for
 * one schema version, RecordSchemaVersion reads the stored version, and MigrateRecordSchema moves
 * from the stored version to the target one step at a time. Each step runs in its own transaction
 * together with its schema_version write. That transaction starts only after a lock is taken and
 * the version has been read again, so a step is applied once even when several tools open the same
 * database at the same moment. SQLite busy errors are reported apart from other failures, so
 * callers can wait and retry.
 */
#include "records/RecordSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {
// Returns the statements that take a database from version-1 to version, and an empty list for any
// other version. The outbox table is created only when withOutbox is set, and the arrival column's
// type depends on the dialect.
QStringList StepStatements(int version, RecordDialect dialect, bool withOutbox)
{
    const bool postgres = dialect == RecordDialect::Postgres;
    // "arrival" numbers the records in the order this database received them.
    const QString arrival = postgres ? QStringLiteral("arrival BIGSERIAL PRIMARY KEY")
                                     : QStringLiteral("arrival INTEGER PRIMARY KEY AUTOINCREMENT");
    QStringList statements;
    switch (version) {
    case 1:
        // %1 receives the dialect's arrival column, so both dialects share one table definition.
        statements << QStringLiteral(
                          "CREATE TABLE records ("
                          " %1,"
                          " record_id TEXT NOT NULL UNIQUE,"
                          " recorded_at TEXT NOT NULL,"  // ISO 8601 UTC with milliseconds: sorts as text
                          " bench TEXT NOT NULL,"
                          " kit_serial TEXT NOT NULL,"
                          " operator TEXT NOT NULL,"
                          " batch_id TEXT NOT NULL,"
                          " encoder_family TEXT NOT NULL,"
                          " serial_number TEXT NOT NULL,"
                          " set_name TEXT NOT NULL,"
                          " set_hash TEXT NOT NULL,"
                          " result TEXT NOT NULL,"
                          " reason TEXT NOT NULL,"
                          " cal_dgain INTEGER, cal_doffs INTEGER, cal_doffc INTEGER, cal_dph INTEGER,"
                          " cal_again INTEGER, cal_aoffs INTEGER, cal_aoffc INTEGER,"
                          " tool_version TEXT NOT NULL)")
                          .arg(arrival)
                   << QStringLiteral("CREATE TABLE record_parameters ("
                                     " record_id TEXT NOT NULL REFERENCES records(record_id),"
                                     " position INTEGER NOT NULL,"
                                     " name TEXT NOT NULL,"
                                     " wanted TEXT NOT NULL,"
                                     " read_back TEXT,"
                                     " outcome TEXT NOT NULL,"
                                     " PRIMARY KEY (record_id, position))");
        // Its AUTOINCREMENT sequence gives the sending order, and the UNIQUE record_id keeps a
        // record from being queued twice.
        if (withOutbox)
            statements << QStringLiteral("CREATE TABLE outbox ("
                                         " sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
                                         " record_id TEXT NOT NULL UNIQUE REFERENCES records(record_id))");
        break;
    case 2:
        // The records page and the repeat check look up serials; exports take time ranges and batches.
        statements << QStringLiteral("CREATE INDEX records_by_serial ON records (serial_number, result)")
                   << QStringLiteral("CREATE INDEX records_by_time ON records (recorded_at)")
                   << QStringLiteral("CREATE INDEX records_by_batch ON records (batch_id)");
        break;
    // The DEFAULT '' lets NOT NULL hold for rows that already exist. The UPDATE then maps the
    // listed family labels to codes, and any other label keeps the empty code.
    case 3:
        // The family as a code that stays when a label is renamed or translated,
        // filled in for the records from before; on the server a real time type.
        statements << QStringLiteral("ALTER TABLE records ADD COLUMN encoder_family_code TEXT NOT NULL DEFAULT ''")
                   << QStringLiteral("UPDATE records SET encoder_family_code = CASE encoder_family"
                                     " WHEN 'RK40, RK41' THEN 'line' WHEN 'GVE40-...-PROG-...' THEN 'line'"
                                     " WHEN 'HTP40-...-PROG-...' THEN 'register' ELSE '' END");
        // Only PostgreSQL changes the column type, casting the existing text through USING. SQLite
        // keeps the ISO text, which sorts correctly as it is.
        if (postgres)
            statements << QStringLiteral("ALTER TABLE records ALTER COLUMN recorded_at TYPE TIMESTAMPTZ"
                                         " USING recorded_at::timestamptz");
        // Pages through a time range go by (time, arrival).
        statements << QStringLiteral("CREATE INDEX records_by_time_arrival ON records (recorded_at, arrival)");
        break;
    default:
        break;
    }
    return statements;
}

// Collapses the driver's multi-line error text into one line for the messages built here.
QString Described(const QSqlError &error) { return error.text().simplified(); }

// Any fixed number the plant's database uses for nothing else.
constexpr qint64 SchemaChangeLockKey = 0x656e636f64657273; // "encoders"
} // namespace

// Answers 0, the stored version, -1, or BusyRecordSchemaVersion, and fills *error for the last
// two. It asks whether the table exists before reading it, so a new database reads as 0 rather
// than as a failure.
int RecordSchemaVersion(QSqlDatabase &database, QString *error)
{
    // Asked with a query of our own: QSqlDatabase::tables() answers an empty
    // list when the file is locked, which would read as a new database.
    QSqlQuery exists(database);
    // The dialect is taken from the connection's driver name here, not passed in by the caller.
    const bool postgres = database.driverName() == QLatin1String("QPSQL");
    if (!exists.exec(
            postgres ? QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")
                     : QStringLiteral(
                           "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")) ||
        !exists.next()) {
        *error = QStringLiteral("The records database's schema version cannot be read: %1")
                     .arg(Described(exists.lastError()));
        return RecordDatabaseBusy(exists.lastError()) ? BusyRecordSchemaVersion : -1;
    }
    if (!exists.value(0).toBool())
        return 0;
    // Releases the first result before the second query runs on the same connection.
    exists.finish();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next()) {
        *error = QStringLiteral("The records database's schema version cannot be read: %1").arg(Described(query.lastError()));
        return RecordDatabaseBusy(query.lastError()) ? BusyRecordSchemaVersion : -1;
    }
    // Only the first row is read. Migration inserts that row once, at version 0, and afterwards
    // only updates it.
    return query.value(0).toInt();
}

// Native codes are compared as text. Any other code, an empty one included, counts as a fault
// rather than as busy.
bool RecordDatabaseBusy(const QSqlError &error)
{
    // SQLite's SQLITE_BUSY (5) and SQLITE_LOCKED (6): another connection holds the file.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

bool MigrateRecordSchema(QSqlDatabase &database, RecordDialect dialect, bool withOutbox, QString *error,
                         int targetVersion, bool *busy)
{
    const auto fail = [busy](bool heldElsewhere) {
        if (busy != nullptr)
            *busy = heldElsewhere;
        return false;
    };
    int version = RecordSchemaVersion(database, error);
    if (version < 0)
        return fail(version == BusyRecordSchemaVersion);
    // A newer database is refused before any lock is taken or anything is written.
    if (version > CurrentRecordSchemaVersion) {
        *error = QStringLiteral("The records database has schema version %1, newer than this tool's %2: "
                                "nothing is written there until the tool is updated.")
                     .arg(version)
                     .arg(CurrentRecordSchemaVersion);
        return false;
    }
    // Example: a new file with targetVersion 3 takes three passes, 0→1 (with schema_version), 1→2
    // and 2→3, each committed on its own. If the third pass fails, the database stays at version
    // 2.
    while (version < targetVersion) {
        // Take the write lock (SQLite) or the schema's advisory lock (PostgreSQL)
        // before looking again, so that two tools opening a new database do
        // not both create its tables.
        QSqlQuery begin(database);
        // BEGIN IMMEDIATE takes SQLite's write lock at once. PostgreSQL's transaction-scoped
        // advisory lock is released by the commit or rollback below.
        const bool begun =
            dialect == RecordDialect::Sqlite
                ? begin.exec(QStringLiteral("BEGIN IMMEDIATE"))
                : database.transaction() &&
                      begin.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaChangeLockKey));
        if (!begun) {
            // When transaction() fails, its error is on the database rather than on the query, so
            // the database's error is used whenever the query has none.
            const QSqlError refusal = begin.lastError().isValid() ? begin.lastError() : database.lastError();
            // On PostgreSQL the transaction may have started before the lock query failed, so it
            // is ended here.
            if (dialect == RecordDialect::Postgres)
                database.rollback();
            *error = QStringLiteral("The records database refused a transaction: %1").arg(Described(refusal));
            return fail(RecordDatabaseBusy(refusal));
        }
        // Example: two tools open a new file together. The second waits for the first one's
        // commit, then finds version 1 instead of 0, rolls back and carries on from 1 without
        // redoing step one.
        const int found = RecordSchemaVersion(database, error);
        if (found < 0 || found > version) {
            database.rollback();
            if (found < 0)
                return fail(found == BusyRecordSchemaVersion);
            version = found; // another tool brought it up meanwhile
            continue;
        }
        const int next = version + 1;
        QSqlQuery query(database);
        QStringList statements = StepStatements(next, dialect, withOutbox);
        // On a new database the version table is created in the same transaction as step one, so
        // either both exist or neither does.
        if (version == 0)
            statements.prepend(QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
        bool done = true;
        // The && stops at the first failing statement, which leaves that statement's error in
        // query.lastError() for the message below.
        for (const QString &statement : statements)
            done = done && query.exec(statement);
        if (done) {
            // At version 0 there is no row yet, so it is inserted; later steps update that single
            // row.
            query.prepare(version == 0 ? QStringLiteral("INSERT INTO schema_version (version) VALUES (?)")
                                       : QStringLiteral("UPDATE schema_version SET version = ?"));
            query.addBindValue(next);
            done = query.exec();
        }
        if (!done) {
            *error = QStringLiteral("Updating the records database to schema version %1 failed: %2")
                         .arg(next)
                         .arg(Described(query.lastError()));
            const bool heldElsewhere = RecordDatabaseBusy(query.lastError());
            database.rollback();
            return fail(heldElsewhere);
        }
        if (!database.commit()) {
            *error = QStringLiteral("Updating the records database to schema version %1 failed: %2")
                         .arg(next)
                         .arg(Described(database.lastError()));
            // Busy is judged before the rollback, which may replace the connection's last error.
            const bool heldElsewhere = RecordDatabaseBusy(database.lastError());
            database.rollback();
            return fail(heldElsewhere);
        }
        version = next;
    }
    return true;
}

#include "records/RecordSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
QStringList StepStatements(int version, RecordDialect dialect, bool withOutbox)
{
    const bool postgres = dialect == RecordDialect::Postgres;
    // "arrival" numbers the records in the order this database received them.
    const QString arrival = postgres ? QStringLiteral("arrival BIGSERIAL PRIMARY KEY")
                                     : QStringLiteral("arrival INTEGER PRIMARY KEY AUTOINCREMENT");
    QStringList statements;
    switch (version) {
    case 1:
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
    default:
        break;
    }
    return statements;
}

QString Described(const QSqlError &error) { return error.text().simplified(); }
} // namespace

int RecordSchemaVersion(QSqlDatabase &database, QString *error)
{
    if (!database.tables().contains(QStringLiteral("schema_version")))
        return 0;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next()) {
        *error = QStringLiteral("The records database's schema version cannot be read: %1").arg(Described(query.lastError()));
        return -1;
    }
    return query.value(0).toInt();
}

bool MigrateRecordSchema(QSqlDatabase &database, RecordDialect dialect, bool withOutbox, QString *error,
                         int targetVersion)
{
    int version = RecordSchemaVersion(database, error);
    if (version < 0)
        return false;
    if (version > CurrentRecordSchemaVersion) {
        *error = QStringLiteral("The records database has schema version %1, newer than this tool's %2: "
                                "nothing is written there until the tool is updated.")
                     .arg(version)
                     .arg(CurrentRecordSchemaVersion);
        return false;
    }
    while (version < targetVersion) {
        const int next = version + 1;
        if (!database.transaction()) {
            *error = QStringLiteral("The records database refused a transaction: %1").arg(Described(database.lastError()));
            return false;
        }
        QSqlQuery query(database);
        QStringList statements = StepStatements(next, dialect, withOutbox);
        if (version == 0)
            statements.prepend(QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"));
        bool done = true;
        for (const QString &statement : statements)
            done = done && query.exec(statement);
        if (done) {
            query.prepare(version == 0 ? QStringLiteral("INSERT INTO schema_version (version) VALUES (?)")
                                       : QStringLiteral("UPDATE schema_version SET version = ?"));
            query.addBindValue(next);
            done = query.exec();
        }
        if (!done) {
            *error = QStringLiteral("Updating the records database to schema version %1 failed: %2")
                         .arg(next)
                         .arg(Described(query.lastError()));
            database.rollback();
            return false;
        }
        if (!database.commit()) {
            *error = QStringLiteral("Updating the records database to schema version %1 failed: %2")
                         .arg(next)
                         .arg(Described(database.lastError()));
            database.rollback();
            return false;
        }
        version = next;
    }
    return true;
}

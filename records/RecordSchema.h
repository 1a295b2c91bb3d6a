#pragma once
// The records' tables, the same on the workstation's SQLite file and on a plant's
// PostgreSQL server, with a schema version and the steps that bring an older
// database up to date.
#include <QSqlDatabase>
#include <QString>

enum class RecordDialect { Sqlite, Postgres };

// The version this tool writes. A database at a newer version is refused
// rather than written with a layout the tool does not know.
constexpr int CurrentRecordSchemaVersion = 2;

// Creates the tables on first use and runs every missing step, each step in
// one transaction with its version bump. The local database also gets the
// outbox of records waiting for the server.
bool MigrateRecordSchema(QSqlDatabase &database, RecordDialect dialect, bool withOutbox, QString *error,
                         int targetVersion = CurrentRecordSchemaVersion);

// 0 for a database without the version table.
int RecordSchemaVersion(QSqlDatabase &database, QString *error);

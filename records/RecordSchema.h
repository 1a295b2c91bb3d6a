#pragma once
// The records' tables, the same on the workstation's SQLite file and on a plant's
// PostgreSQL server, with a schema version and the steps that bring an older
// database up to date.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

enum class RecordDialect { Sqlite, Postgres };

// The version this tool writes. A database at a newer version is refused
// rather than written with a layout the tool does not know.
constexpr int CurrentRecordSchemaVersion = 3;

// Creates the tables on first use and runs every missing step, each step in
// one transaction with its version bump. The local database also gets the
// outbox of records waiting for the server. On failure `busy` (when given)
// says whether another connection holding the file was the cause.
bool MigrateRecordSchema(QSqlDatabase &database, RecordDialect dialect, bool withOutbox, QString *error,
                         int targetVersion = CurrentRecordSchemaVersion, bool *busy = nullptr);

// 0 for a database without the version table; -1 with a message when it
// cannot be read, BusyRecordSchemaVersion when another connection holds the file.
constexpr int BusyRecordSchemaVersion = -2;
int RecordSchemaVersion(QSqlDatabase &database, QString *error);

// Whether the error is another connection holding the database (SQLite's
// busy or locked), something that passes, rather than a fault.
bool RecordDatabaseBusy(const QSqlError &error);

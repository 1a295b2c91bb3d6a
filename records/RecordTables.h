#pragma once
// Writing and reading records on one database connection, local or server.
// Every value goes through a bound parameter.
#include "records/ProductionRecord.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

// Inserts the record and its parameters unless a record with its id is there
// already (then nothing changes). The caller holds the transaction. Returns
// whether it was inserted; nullopt with a message on failure.
std::optional<bool> InsertRecordIfAbsent(QSqlDatabase &database, const ProductionRecord &record, QString *error);

enum class RecordOrder { NewestFirst, OldestFirst };

// The records the filter takes, at most `limit` (0: all), each with its parameters.
std::optional<QList<ProductionRecord>> ReadRecords(QSqlDatabase &database, const RecordFilter &filter, int limit,
                                                   RecordOrder order, QString *error);
std::optional<ProductionRecord> ReadRecord(QSqlDatabase &database, const QString &recordId, QString *error);
// How many records the filter takes.
std::optional<qint64> CountRecords(QSqlDatabase &database, const RecordFilter &filter, QString *error);
// The filter's records oldest first, `pageSize` at a time with their
// parameters (two statements, each prepared once), handed to `page` until it
// returns false or none are left. False with a message when a read failed.
bool ForEachRecordPage(QSqlDatabase &database, const RecordFilter &filter, int pageSize,
                       const std::function<bool(const QList<ProductionRecord> &)> &page, QString *error);

// The stored text of a time: ISO 8601 in UTC with milliseconds.
QString StoredTime(const QDateTime &time);

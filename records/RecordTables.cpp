/*
 * Writes and reads production records and their parameters on a given SQLite or PostgreSQL
 * connection, using one column list for both engines. Every read goes through FilterConditions for
 * its WHERE clause and RecordFromRow for each row. ParameterReader then adds the parameters with a
 * second, batched query, so a read costs two statements rather than one per record. Times are
 * stored as fixed-width ISO 8601 UTC text, so reads, filters and the page cursor compare both
 * engines' times alike.
 */
#include "records/RecordTables.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {
// Written and read in this order; the time is column 1.
const QString RecordColumns = QStringLiteral(
    "record_id, recorded_at, bench, kit_serial, operator, batch_id, encoder_family, serial_number, set_name, "
    "set_hash, result, reason, cal_dgain, cal_doffs, cal_doffc, cal_dph, cal_again, cal_aoffs, cal_aoffc, "
    "tool_version, encoder_family_code");
// Must equal the number of names in RecordColumns. The placeholder count of the insert and the
// index of the arrival column in ForEachRecordPage both depend on it.
constexpr int RecordColumnCount = 21;
// cal_dgain is the thirteenth name in RecordColumns (index 12); the calibration values follow it
// and end just before tool_version at index 19.
constexpr int FirstCalibrationColumn = 12;

// The columns to read: the server's time (a timestamptz) comes back as the
// same ISO 8601 UTC text SQLite stores, so both read alike.
QString SelectedColumns(const QSqlDatabase &database)
{
    // SQLite already stores the ISO text, so only the PostgreSQL driver needs the to_char
    // conversion; the replaced column keeps its position 1.
    if (database.driverName() != QLatin1String("QPSQL"))
        return RecordColumns;
    QString columns = RecordColumns;
    return columns.replace(
        QStringLiteral("recorded_at,"),
        QStringLiteral("to_char(recorded_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"));
}

// Before every stored time, in both engines' order.
const QString EarliestTime = QStringLiteral("0001-01-01T00:00:00.000Z");

// simplified() folds the driver's line breaks and runs of spaces, so the message fits on one
// status line.
QString Failed(const QString &what, const QSqlQuery &query)
{
    return QStringLiteral("%1: %2").arg(what, query.lastError().text().simplified());
}

// A text left empty is stored as an empty text, never as NULL.
QString Text(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

// An absent read-back is bound as a null of string type, so the column gets SQL NULL rather than
// an empty text.
QVariant TextOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(Text(*text)) : QVariant(QMetaType(QMetaType::QString));
}

// Column indices follow RecordColumns, so a query must select those columns first and in that
// order.
ProductionRecord RecordFromRow(const QSqlQuery &query)
{
    ProductionRecord record;
    record.recordId = query.value(0).toString();
    record.timeUtc = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs).toUTC();
    record.workstation = query.value(2).toString();
    record.kitSerial = query.value(3).toString();
    record.operatorName = query.value(4).toString();
    record.batchId = query.value(5).toString();
    record.encoderFamily = query.value(6).toString();
    record.serialNumber = query.value(7).toString();
    record.setName = query.value(8).toString();
    record.setHash = query.value(9).toString();
    record.result = query.value(10).toString();
    record.reason = query.value(11).toString();
    // Only the first calibration column is tested: the insert writes every calibration column as a
    // value or every one as NULL, so the set is present or absent as a whole.
    if (!query.isNull(FirstCalibrationColumn)) {
        CalibrationValues values{};
        for (int i = 0; i < RecordedCalibrationValueCount; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(query.value(FirstCalibrationColumn + i).toUInt());
        record.calibration = values;
    }
    record.toolVersion = query.value(19).toString();
    record.encoderFamilyCode = query.value(20).toString();
    return record;
}

// One query for the parameters of many records: their ids bound to a list of
// placeholders of a fixed length, so the statement is prepared once per run.
class ParameterReader {
public:
    // The placeholder list has a fixed length, so the statement is prepared once here and only
    // re-bound for each chunk. A failed prepare is kept in `prepared` and reported by the first
    // fill().
    ParameterReader(QSqlDatabase &database, int batch) : query(database), batch(batch)
    {
        QStringList placeholders;
        for (int i = 0; i < batch; ++i)
            placeholders << QStringLiteral("?");
        query.setForwardOnly(true);
        prepared =
            query.prepare(QStringLiteral("SELECT record_id, name, wanted, read_back, outcome FROM record_parameters "
                                         "WHERE record_id IN (%1) ORDER BY record_id, position")
                              .arg(placeholders.join(QStringLiteral(", "))));
    }

    // Works through the records in chunks of `batch`. Example with a batch of 200 and 450 records:
    // chunks of 200, 200 and 50. In the last chunk, places 50 to 199 repeat the id of record 400.
    // Rows arrive ordered by record_id and position, so each record's parameters are appended in
    // their stored order.
    bool fill(QList<ProductionRecord> &records, QString *error)
    {
        if (!prepared) {
            *error = Failed(QStringLiteral("Reading the records' parameters failed"), query);
            return false;
        }
        for (qsizetype first = 0; first < records.size(); first += batch) {
            const qsizetype count = std::min<qsizetype>(batch, records.size() - first);
            // Maps only this chunk's ids to their records. A row whose id is not in the map is
            // skipped.
            QHash<QString, ProductionRecord *> byId;
            for (qsizetype i = 0; i < count; ++i)
                byId.insert(records[first + i].recordId, &records[first + i]);
            // The unused places repeat the first id: the same rows, no others.
            for (int i = 0; i < batch; ++i)
                query.bindValue(i, records[first + (i < count ? i : 0)].recordId);
            if (!query.exec()) {
                *error = Failed(QStringLiteral("Reading the records' parameters failed"), query);
                return false;
            }
            while (query.next()) {
                ProductionRecord *record = byId.value(query.value(0).toString());
                if (record == nullptr)
                    continue;
                ParameterOutcome parameter;
                parameter.name = query.value(1).toString();
                parameter.wanted = query.value(2).toString();
                if (!query.isNull(3))
                    parameter.readBack = query.value(3).toString();
                parameter.result = query.value(4).toString();
                record->parameters << parameter;
            }
            // Releases the result, so the same prepared statement can be executed again for the
            // next chunk.
            query.finish();
        }
        return true;
    }

private:
    QSqlQuery query;
    int batch;
    bool prepared = false;
};

// The largest number of ids bound in one parameter query.
constexpr int ParameterBatch = 200;

// Appends conditions and values in step, so the i-th placeholder gets the i-th value, and callers
// can add further placeholders after these. An empty text or an invalid time adds no condition.
// The upper time bound is exclusive, and both bounds are compared in the stored UTC text form.
void FilterConditions(const RecordFilter &filter, QStringList &conditions, QVariantList &values)
{
    const auto take = [&](const QString &condition, const QVariant &value) {
        conditions << condition;
        values << value;
    };
    if (!filter.serialNumber.isEmpty())
        take(QStringLiteral("serial_number = ?"), filter.serialNumber);
    if (!filter.result.isEmpty())
        take(QStringLiteral("result = ?"), filter.result);
    if (!filter.batchId.isEmpty())
        take(QStringLiteral("batch_id = ?"), filter.batchId);
    if (filter.fromUtc.isValid())
        take(QStringLiteral("recorded_at >= ?"), StoredTime(filter.fromUtc));
    if (filter.toUtc.isValid())
        take(QStringLiteral("recorded_at < ?"), StoredTime(filter.toUtc));
}
} // namespace

// Converting to UTC first means every stored time ends in Z and has the same width, so sorting the
// text sorts by time.
QString StoredTime(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Binds the values in the order of RecordColumns: twelve texts, then the calibration values, then
// tool version and family code.
std::optional<bool> InsertRecordIfAbsent(QSqlDatabase &database, const ProductionRecord &record, QString *error)
{
    QStringList placeholders;
    for (int i = 0; i < RecordColumnCount; ++i)
        placeholders << QStringLiteral("?");
    QSqlQuery query(database);
    // Insert-if-absent makes a resend after a lost acknowledgement harmless.
    query.prepare(QStringLiteral("INSERT INTO records (%1) VALUES (%2) ON CONFLICT (record_id) DO NOTHING")
                      .arg(RecordColumns, placeholders.join(QStringLiteral(", "))));
    for (const QString &text : {record.recordId, StoredTime(record.timeUtc), record.workstation, record.kitSerial,
                                record.operatorName, record.batchId, record.encoderFamily, record.serialNumber,
                                record.setName, record.setHash, record.result, record.reason})
        query.addBindValue(Text(text));
    for (int i = 0; i < RecordedCalibrationValueCount; ++i)
        query.addBindValue(record.calibration ? QVariant(static_cast<int>((*record.calibration)[static_cast<std::size_t>(i)]))
                                              : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(Text(record.toolVersion));
    query.addBindValue(Text(record.encoderFamilyCode));
    if (!query.exec()) {
        *error = Failed(QStringLiteral("Writing the record failed"), query);
        return std::nullopt;
    }
    // No row affected means a record with this id already exists. Its parameters are left
    // untouched and none are added.
    if (query.numRowsAffected() == 0)
        return false;
    QSqlQuery parameterQuery(database);
    parameterQuery.prepare(QStringLiteral("INSERT INTO record_parameters (record_id, position, name, wanted, "
                                          "read_back, outcome) VALUES (?, ?, ?, ?, ?, ?)"));
    // Each parameter's index is stored as its position, which is the order reads return them in. A
    // failure midway leaves earlier rows written, to be undone by the caller's transaction.
    for (int position = 0; position < record.parameters.size(); ++position) {
        const ParameterOutcome &parameter = record.parameters[position];
        parameterQuery.addBindValue(record.recordId);
        parameterQuery.addBindValue(position);
        parameterQuery.addBindValue(Text(parameter.name));
        parameterQuery.addBindValue(Text(parameter.wanted));
        parameterQuery.addBindValue(TextOrNull(parameter.readBack));
        parameterQuery.addBindValue(Text(parameter.result));
        if (!parameterQuery.exec()) {
            *error = Failed(QStringLiteral("Writing the record's parameters failed"), parameterQuery);
            return std::nullopt;
        }
    }
    return true;
}

// The filter values are bound first and the limit last, matching the order of the WHERE
// placeholders and the trailing LIMIT. A limit of 0 or less adds no LIMIT.
std::optional<QList<ProductionRecord>> ReadRecords(QSqlDatabase &database, const RecordFilter &filter, int limit,
                                                   RecordOrder order, QString *error)
{
    QStringList conditions;
    QVariantList values;
    FilterConditions(filter, conditions, values);
    QString statement = QStringLiteral("SELECT %1 FROM records").arg(SelectedColumns(database));
    if (!conditions.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Arrival breaks ties between records with the same time, so the order is stable from one read
    // to the next.
    statement += order == RecordOrder::NewestFirst ? QStringLiteral(" ORDER BY recorded_at DESC, arrival DESC")
                                                   : QStringLiteral(" ORDER BY recorded_at, arrival");
    if (limit > 0) {
        statement += QStringLiteral(" LIMIT ?");
        values << limit;
    }
    QSqlQuery query(database);
    query.setForwardOnly(true);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = Failed(QStringLiteral("Reading the records failed"), query);
        return std::nullopt;
    }
    QList<ProductionRecord> records;
    while (query.next())
        records << RecordFromRow(query);
    query.finish();
    // No records means no parameter query at all.
    if (records.isEmpty())
        return records;
    // As many places as records, up to a batch: the series reads one record
    // for each encoder, and a statement of two hundred places costs far more
    // to prepare and bind than the row it finds.
    ParameterReader parameters(database, static_cast<int>(std::min<qsizetype>(ParameterBatch, records.size())));
    if (!parameters.fill(records, error))
        return std::nullopt;
    return records;
}

std::optional<qint64> CountRecords(QSqlDatabase &database, const RecordFilter &filter, QString *error)
{
    QStringList conditions;
    QVariantList values;
    FilterConditions(filter, conditions, values);
    QString statement = QStringLiteral("SELECT COUNT(*) FROM records");
    if (!conditions.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QSqlQuery query(database);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        *error = Failed(QStringLiteral("Counting the records failed"), query);
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// A seek-based page loop: each query asks for rows after the last (time, arrival) seen. Example
// with a page size of 500 and 1200 rows: pages of 500, 500 and 200. The short page ends the loop
// with no further query. With exactly 1000 rows, a third query returns nothing and the loop ends
// there.
bool ForEachRecordPage(QSqlDatabase &database, const RecordFilter &filter, int pageSize,
                       const std::function<bool(const QList<ProductionRecord> &)> &page, QString *error)
{
    QStringList conditions;
    QVariantList values;
    FilterConditions(filter, conditions, values);
    // Each page starts after the last one's (time, arrival): no offset to skip,
    // the (time, arrival) index finds the start at once (a row comparison, which
    // both engines take to that index; an OR of two conditions PostgreSQL does not).
    conditions << QStringLiteral("(recorded_at, arrival) > (?, ?)");
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1, arrival FROM records WHERE %2 ORDER BY recorded_at, arrival LIMIT ?")
                           .arg(SelectedColumns(database), conditions.join(QStringLiteral(" AND "))))) {
        *error = Failed(QStringLiteral("Reading the records failed"), query);
        return false;
    }
    // Prepared once for the whole loop; each page's parameters are read in chunks of 200.
    ParameterReader parameters(database, ParameterBatch);
    // The cursor's two values and the page size are bound at places after the filter's values,
    // which stay bound across pages.
    const int afterPlace = static_cast<int>(values.size());
    for (int i = 0; i < afterPlace; ++i)
        query.bindValue(i, values[i]);
    // The pair (EarliestTime, -1) is the cursor before the first page.
    QString lastTime = EarliestTime;
    qint64 lastArrival = -1;
    for (;;) {
        query.bindValue(afterPlace, lastTime);
        query.bindValue(afterPlace + 1, lastArrival);
        query.bindValue(afterPlace + 2, pageSize);
        if (!query.exec()) {
            *error = Failed(QStringLiteral("Reading the records failed"), query);
            return false;
        }
        QList<ProductionRecord> records;
        records.reserve(pageSize);
        while (query.next()) {
            records << RecordFromRow(query);
            // Column 1 holds the time as ISO text in both engines, so it is bound back as the next
            // cursor. Arrival is selected after the 21 record columns, at index RecordColumnCount.
            lastTime = query.value(1).toString();
            lastArrival = query.value(RecordColumnCount).toLongLong();
        }
        query.finish();
        if (records.isEmpty())
            return true;
        if (!parameters.fill(records, error))
            return false;
        // The callback returning false ends the read as a success, not as an error.
        if (!page(records))
            return true;
        if (records.size() < pageSize)
            return true;
    }
}

// A missing id and a failed query both give nullopt; only the message tells them apart.
std::optional<ProductionRecord> ReadRecord(QSqlDatabase &database, const QString &recordId, QString *error)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT %1 FROM records WHERE record_id = ?").arg(SelectedColumns(database)));
    query.addBindValue(recordId);
    if (!query.exec()) {
        *error = Failed(QStringLiteral("Reading a record failed"), query);
        return std::nullopt;
    }
    if (!query.next()) {
        *error = QStringLiteral("No record %1").arg(recordId);
        return std::nullopt;
    }
    QList<ProductionRecord> records{RecordFromRow(query)};
    query.finish();
    // A batch of one, since there is only one id to look up.
    ParameterReader parameters(database, 1);
    if (!parameters.fill(records, error))
        return std::nullopt;
    return records.front();
}

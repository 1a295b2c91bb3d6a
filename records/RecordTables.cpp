#include "records/RecordTables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace {
const QString RecordColumns = QStringLiteral(
    "record_id, recorded_at, bench, kit_serial, operator, batch_id, encoder_family, serial_number, set_name, "
    "set_hash, result, reason, cal_dgain, cal_doffs, cal_doffc, cal_dph, cal_again, cal_aoffs, cal_aoffc, "
    "tool_version");
constexpr int RecordColumnCount = 20;
constexpr int FirstCalibrationColumn = 12;

QString Failed(const QString &what, const QSqlQuery &query)
{
    return QStringLiteral("%1: %2").arg(what, query.lastError().text().simplified());
}

// A text left empty is stored as an empty text, never as NULL.
QString Text(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

QVariant TextOrNull(const std::optional<QString> &text)
{
    return text ? QVariant(Text(*text)) : QVariant(QMetaType(QMetaType::QString));
}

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
    if (!query.isNull(FirstCalibrationColumn)) {
        CalibrationValues values{};
        for (int i = 0; i < RecordedCalibrationValueCount; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(query.value(FirstCalibrationColumn + i).toUInt());
        record.calibration = values;
    }
    record.toolVersion = query.value(19).toString();
    return record;
}

bool ReadParameters(QSqlDatabase &database, ProductionRecord &record, QString *error)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT name, wanted, read_back, outcome FROM record_parameters "
                                 "WHERE record_id = ? ORDER BY position"));
    query.addBindValue(record.recordId);
    if (!query.exec()) {
        *error = Failed(QStringLiteral("Reading a record's parameters failed"), query);
        return false;
    }
    while (query.next()) {
        ParameterOutcome parameter;
        parameter.name = query.value(0).toString();
        parameter.wanted = query.value(1).toString();
        if (!query.isNull(2))
            parameter.readBack = query.value(2).toString();
        parameter.result = query.value(3).toString();
        record.parameters << parameter;
    }
    return true;
}
} // namespace

QString StoredTime(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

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
    if (!query.exec()) {
        *error = Failed(QStringLiteral("Writing the record failed"), query);
        return std::nullopt;
    }
    if (query.numRowsAffected() == 0)
        return false;
    QSqlQuery parameterQuery(database);
    parameterQuery.prepare(QStringLiteral("INSERT INTO record_parameters (record_id, position, name, wanted, "
                                          "read_back, outcome) VALUES (?, ?, ?, ?, ?, ?)"));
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

std::optional<QList<ProductionRecord>> ReadRecords(QSqlDatabase &database, const RecordFilter &filter, int limit,
                                                   RecordOrder order, QString *error)
{
    QStringList conditions;
    QVariantList values;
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
    QString statement = QStringLiteral("SELECT %1 FROM records").arg(RecordColumns);
    if (!conditions.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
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
    for (ProductionRecord &record : records)
        if (!ReadParameters(database, record, error))
            return std::nullopt;
    return records;
}

std::optional<ProductionRecord> ReadRecord(QSqlDatabase &database, const QString &recordId, QString *error)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT %1 FROM records WHERE record_id = ?").arg(RecordColumns));
    query.addBindValue(recordId);
    if (!query.exec()) {
        *error = Failed(QStringLiteral("Reading a record failed"), query);
        return std::nullopt;
    }
    if (!query.next()) {
        *error = QStringLiteral("No record %1").arg(recordId);
        return std::nullopt;
    }
    ProductionRecord record = RecordFromRow(query);
    if (!ReadParameters(database, record, error))
        return std::nullopt;
    return record;
}

/*
 * Inserts a ProductionRecord into the records and record_parameters tables using the column set of
 * schema 1 or 2, so that migration tests can start from rows in that layout. The record row is
 * bound in the order of its column list: twelve texts, then the calibration values, then the tool
 * version. Each parameter then gets one row, with its index as the position. A failed exec returns
 * false with the database's error text and stops there; nothing already inserted is undone.
 */
#pragma once
// Records written as a tool of schema 1 or 2 wrote them (no family code; on
// the server the time as text), for the migration tests.
#include "records/ProductionRecord.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

inline bool InsertInEarlierLayout(QSqlDatabase &database, const ProductionRecord &record, QString *error)
{
    QSqlQuery query(database);
    query.prepare(QStringLiteral(
        "INSERT INTO records (record_id, recorded_at, bench, kit_serial, operator, batch_id, encoder_family, "
        "serial_number, set_name, set_hash, result, reason, cal_dgain, cal_doffs, cal_doffc, cal_dph, cal_again, "
        "cal_aoffs, cal_aoffc, tool_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The time is bound as UTC ISO text with milliseconds, which is how the earlier layout kept it
    // on the server; it goes into recorded_at, the second placeholder.
    for (const QString &text : {record.recordId, record.timeUtc.toUTC().toString(Qt::ISODateWithMs), record.workstation,
                                record.kitSerial, record.operatorName, record.batchId, record.encoderFamily,
                                record.serialNumber, record.setName, record.setHash, record.result, record.reason})
        query.addBindValue(text.isNull() ? QStringLiteral("") : text);   // the columns are NOT NULL
    // Without calibration, every calibration column gets a null typed as int. With calibration,
    // each value is cast to int before it is bound.
    for (std::size_t i = 0; i < static_cast<std::size_t>(RecordedCalibrationValueCount); ++i)
        query.addBindValue(record.calibration ? QVariant(static_cast<int>((*record.calibration)[i]))
                                              : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(record.toolVersion);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    QSqlQuery parameters(database);
    parameters.prepare(QStringLiteral("INSERT INTO record_parameters (record_id, position, name, wanted, read_back, "
                                      "outcome) VALUES (?, ?, ?, ?, ?, ?)"));
    // One prepared statement serves every parameter: each pass appends six fresh bind values and
    // executes. Positions count from 0 in the order of record.parameters.
    for (int position = 0; position < record.parameters.size(); ++position) {
        const ParameterOutcome &parameter = record.parameters[position];
        parameters.addBindValue(record.recordId);
        parameters.addBindValue(position);
        parameters.addBindValue(parameter.name);
        parameters.addBindValue(parameter.wanted);
        // A parameter with no read-back value is stored as a null typed as a string, not as an
        // empty text.
        parameters.addBindValue(parameter.readBack ? QVariant(*parameter.readBack) : QVariant(QMetaType(QMetaType::QString)));
        parameters.addBindValue(parameter.result);
        // If one parameter row fails, the record row and the parameter rows before it stay in the
        // database, because no transaction wraps the inserts.
        if (!parameters.exec()) {
            *error = parameters.lastError().text();
            return false;
        }
    }
    return true;
}

#pragma once
// Records as a series writes them, for the store's tests.
#include "records/ProductionRecord.h"

#include <QDateTime>

inline ProductionRecord SampleRecord(const QString &serial, const QString &result, const QDateTime &timeUtc,
                                     const QString &batch = QStringLiteral("batch-A"))
{
    ProductionRecord record = NewProductionRecord();
    record.timeUtc = timeUtc;
    record.workstation = QStringLiteral("station-7");
    record.kitSerial = QStringLiteral("BENCH0001B");
    record.operatorName = QStringLiteral("Anna");
    record.batchId = batch;
    record.encoderFamily = QStringLiteral("RK40, RK41");
    record.serialNumber = serial;
    record.setName = QStringLiteral("RK40 1024 standard");
    record.setHash = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    record.parameters = {{QStringLiteral("resolution"), QStringLiteral("1024"), QStringLiteral("1024"), QStringLiteral("ok")},
                         {QStringLiteral("direction"), QStringLiteral("Standard"), std::nullopt, QStringLiteral("not read")}};
    record.result = result;
    record.reason = result == QLatin1String(ResultPass) ? QString() : QStringLiteral("direction: not read");
    if (result == QLatin1String(ResultPass))
        record.calibration = CalibrationValues{8000, 120, 65530, 31, 131, 12, 250};
    return record;
}

inline QDateTime At(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 17), QTime(hour, minute, second, 250), Qt::UTC);
}

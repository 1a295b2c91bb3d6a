/*
 * Fills in what the tool itself knows for a new record: a UUID without braces, the UTC time cut to
 * whole milliseconds, the host name and the build's version.
 */
#include "records/ProductionRecord.h"

#include <QSysInfo>
#include <QUuid>

#ifndef ENCODER_TOOL_VERSION
// A build that defines no version records it as "unknown".
#define ENCODER_TOOL_VERSION "unknown"
#endif

const std::array<const char *, RecordedCalibrationValueCount> CalibrationValueNames = {
    "DGAIN", "DOFFS", "DOFFC", "DPH", "AGAIN", "AOFFS", "AOFFC"};

QString ToolVersionText() { return QStringLiteral(ENCODER_TOOL_VERSION); }

ProductionRecord NewProductionRecord()
{
    ProductionRecord record;
    record.recordId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stored with milliseconds, so a record read back equals the one written.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    record.timeUtc = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::UTC);
    record.workstation = QSysInfo::machineHostName();
    record.toolVersion = ToolVersionText();
    return record;
}

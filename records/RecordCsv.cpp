#include "records/RecordCsv.h"

#include "records/RecordTables.h"

#include <QIODevice>
#include <QStringList>

QStringList RecordCsvColumns()
{
    QStringList columns = {QStringLiteral("record_id"),     QStringLiteral("time_utc"),       QStringLiteral("bench"),
                           QStringLiteral("kit_serial"),    QStringLiteral("operator"),       QStringLiteral("batch"),
                           QStringLiteral("encoder_family"), QStringLiteral("serial_number"), QStringLiteral("set_name"),
                           QStringLiteral("set_hash"),      QStringLiteral("result"),         QStringLiteral("reason"),
                           QStringLiteral("parameters")};
    for (const char *name : CalibrationValueNames)
        columns << QString::fromLatin1(name);
    columns << QStringLiteral("tool_version");
    return columns;
}

QString CsvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString InertText(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

QString ParametersText(const QList<ParameterOutcome> &parameters)
{
    QStringList parts;
    for (const ParameterOutcome &parameter : parameters)
        parts << QStringLiteral("%1=%2/%3/%4")
                     .arg(parameter.name, parameter.wanted, parameter.readBack.value_or(QStringLiteral("-")),
                          parameter.result);
    return parts.join(QStringLiteral("; "));
}

bool WriteRecordsCsv(const QList<ProductionRecord> &records, QIODevice &output, QString *error)
{
    const auto writeLine = [&](const QStringList &fields) {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << CsvField(field);
        const QByteArray line = (quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
        return output.write(line) == line.size();
    };
    bool written = writeLine(RecordCsvColumns());
    for (const ProductionRecord &record : records) {
        if (!written)
            break;
        QStringList fields = {record.recordId,
                              StoredTime(record.timeUtc),
                              InertText(record.workstation),
                              InertText(record.kitSerial),
                              InertText(record.operatorName),
                              InertText(record.batchId),
                              InertText(record.encoderFamily),
                              InertText(record.serialNumber),
                              InertText(record.setName),
                              record.setHash,
                              record.result,
                              InertText(record.reason),
                              InertText(ParametersText(record.parameters))};
        for (int i = 0; i < RecordedCalibrationValueCount; ++i)
            fields << (record.calibration ? QString::number((*record.calibration)[static_cast<std::size_t>(i)]) : QString());
        fields << InertText(record.toolVersion);
        written = writeLine(fields);
    }
    if (!written)
        *error = QStringLiteral("Writing the CSV file failed: %1").arg(output.errorString());
    return written;
}

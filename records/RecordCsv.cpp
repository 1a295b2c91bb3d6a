/*
 * Turns production records into CSV lines. Unless the flavour is raw, each field is first guarded
 * against formulas by InertText or TextCell; it is then quoted by CsvField, joined by the
 * separator and ended by CR LF. The header and the rows are written apart, so an export writes the
 * header once and then page after page of rows.
 */
#include "records/RecordCsv.h"

#include "records/RecordTables.h"

#include <QIODevice>
#include <QLocale>
#include <QStringList>

#include <algorithm>

QStringList RecordCsvColumns()
{
    QStringList columns = {QStringLiteral("record_id"),     QStringLiteral("time_utc"),       QStringLiteral("bench"),
                           QStringLiteral("kit_serial"),    QStringLiteral("operator"),       QStringLiteral("batch"),
                           QStringLiteral("encoder_family"), QStringLiteral("serial_number"), QStringLiteral("set_name"),
                           QStringLiteral("set_hash"),      QStringLiteral("result"),         QStringLiteral("reason"),
                           QStringLiteral("parameters")};
    // The calibration columns follow the parameters column, one for each name, in
    // CalibrationValueNames' order.
    for (const char *name : CalibrationValueNames)
        columns << QString::fromLatin1(name);
    columns << QStringLiteral("tool_version");
    return columns;
}

QChar DefaultCsvSeparator()
{
    // Only the locale's decimal point decides: "," gives ";" and anything else gives ",".
    return QLocale().decimalPoint() == QStringLiteral(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString CsvField(const QString &text)
{
    static const QString special = QStringLiteral(",;\"\n\r");
    // Plain text goes out as it is, without quotes.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {
// An apostrophe before every piece that would start a formula; the text's
// own start counts as a piece when `fromStart`.
QString GuardPieces(const QString &text, bool fromStart)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    static const QString pieceEnds = QStringLiteral(",;\t\n\r");
    QString guarded;
    guarded.reserve(text.size() + 2);
    // True at a piece's start. Leading blanks are copied without ending that state, so " -1"
    // becomes " '-1".
    bool pieceStart = fromStart;
    for (const QChar c : text) {
        if (pieceStart && c == QLatin1Char(' ')) {
            guarded += c;
            continue;
        }
        if (pieceStart && formulaStarts.contains(c))
            guarded += QLatin1Char('\'');
        guarded += c;
        // Tab and carriage return both end a piece and start a formula, so "a;=b" gives "a;'=b"
        // and each tab at a piece start gets its own apostrophe.
        pieceStart = pieceEnds.contains(c);
    }
    return guarded;
}
} // namespace

QString InertText(const QString &text)
{
    return GuardPieces(text, true);
}

QString TextCell(const QString &text)
{
    // An empty value stays empty rather than becoming an empty formula.
    if (text.isEmpty())
        return text;
    // The text's own start is not guarded, since it now sits inside the formula's string: "0042"
    // becomes ="0042", which CsvField then quotes as "=""0042""".
    QString inner = GuardPieces(text, false);
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("=\"") + inner + QLatin1Char('"');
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

namespace {
bool WriteCsvLine(const QStringList &fields, QIODevice &output, QChar separator)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << CsvField(field);
    const QByteArray line = (quoted.join(separator) + QStringLiteral("\r\n")).toUtf8();
    // A short write counts as a failure.
    return output.write(line) == line.size();
}

bool CsvWriteFailed(QIODevice &output, QString *error)
{
    *error = QStringLiteral("Writing the CSV file failed: %1").arg(output.errorString());
    // Always false, so callers can return its result.
    return false;
}
} // namespace

bool WriteRecordsCsvHeader(QIODevice &output, QString *error, QChar separator, CsvFlavour flavour)
{
    static const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
    // The byte order mark goes only into a spreadsheet file, and a failure there skips the header.
    if ((flavour == CsvFlavour::Spreadsheet && output.write(byteOrderMark) != byteOrderMark.size()) ||
        !WriteCsvLine(RecordCsvColumns(), output, separator))
        return CsvWriteFailed(output, error);
    return true;
}

bool WriteRecordsCsvRows(const QList<ProductionRecord> &records, QIODevice &output, QString *error, QChar separator,
                         CsvFlavour flavour)
{
    const bool raw = flavour == CsvFlavour::Raw;
    // Raw output takes every field as stored. Otherwise free text is made inert, and serials and
    // batches become text formulas.
    const auto inert = [raw](const QString &text) { return raw ? text : InertText(text); };
    const auto textCell = [raw](const QString &text) { return raw ? text : TextCell(text); };
    for (const ProductionRecord &record : records) {
        // The id, time, set hash and result go out unguarded in either flavour.
        QStringList fields = {record.recordId,
                              StoredTime(record.timeUtc),
                              inert(record.workstation),
                              textCell(record.kitSerial),
                              inert(record.operatorName),
                              textCell(record.batchId),
                              inert(record.encoderFamily),
                              textCell(record.serialNumber),
                              inert(record.setName),
                              record.setHash,
                              record.result,
                              inert(record.reason),
                              inert(ParametersText(record.parameters))};
        for (int i = 0; i < RecordedCalibrationValueCount; ++i)
            fields << (record.calibration ? QString::number((*record.calibration)[static_cast<std::size_t>(i)]) : QString());
        fields << inert(record.toolVersion);
        if (!WriteCsvLine(fields, output, separator))
            return CsvWriteFailed(output, error);
    }
    return true;
}

bool WriteRecordsCsv(const QList<ProductionRecord> &records, QIODevice &output, QString *error, QChar separator)
{
    // Uses the spreadsheet flavour; a failed header stops before any row is written.
    return WriteRecordsCsvHeader(output, error, separator) && WriteRecordsCsvRows(records, output, error, separator);
}

#pragma once
// Records as CSV for a spreadsheet or a quality system: one row per record,
// RFC 4180 quoting, and text fields that a spreadsheet would take for a
// formula ("=", "+", "-", "@", tab, carriage return first) made inert with a
// leading apostrophe.
#include "records/ProductionRecord.h"

class QIODevice;

// The header row's column names, in order.
QStringList RecordCsvColumns();
// One CSV field: quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString &text);
// A text field from outside the tool (serial, operator, names, reasons), made
// safe for spreadsheets before quoting.
QString InertText(const QString &text);
// "resolution=1024/1024/ok; direction=Standard/-/not read"
QString ParametersText(const QList<ParameterOutcome> &parameters);
// The header and one row per record, lines ended by CR LF; false with a
// message when the device refused a write.
bool WriteRecordsCsv(const QList<ProductionRecord> &records, QIODevice &output, QString *error);

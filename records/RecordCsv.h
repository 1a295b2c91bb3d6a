#pragma once
// Records as CSV for a spreadsheet or a quality system: UTF-8 with a byte
// order mark (so "°el" reads right), comma or semicolon between fields (a
// spreadsheet in a locale whose decimal point is a comma splits on ";"),
// RFC 4180 quoting, serials kept as text, and text from outside the tool made
// inert wherever a spreadsheet could take it for a formula.
#include "records/ProductionRecord.h"

#include <QChar>

class QIODevice;

// The header row's column names, in order.
QStringList RecordCsvColumns();
// "," or, where the locale writes decimal numbers with a comma, ";".
QChar DefaultCsvSeparator();
// One CSV field: quoted when it holds a comma, a semicolon (whichever of the
// two a spreadsheet splits on, the field stays whole), a quote or a line break.
QString CsvField(const QString &text);
// A text field from outside the tool (operator, names, reasons), made safe
// for spreadsheets before quoting: every piece a spreadsheet could make a cell
// of (the start, and after each comma, semicolon, tab or line break) that
// would start a formula ("=", "+", "-", "@", tab, carriage return, after any
// blanks) gets a leading apostrophe.
QString InertText(const QString &text);
// A value that must stay text even when it looks like a number (serials such
// as 0042 or 1E5, batch numbers): a formula that yields the text, its pieces
// made inert as above.
QString TextCell(const QString &text);
// "resolution=1024/1024/ok; direction=Standard/-/not read"
QString ParametersText(const QList<ParameterOutcome> &parameters);
// The byte order mark, the header and one row per record, fields separated
// by `separator` (',' or ';'), lines ended by CR LF; false with a message
// when the device refused a write.
bool WriteRecordsCsv(const QList<ProductionRecord> &records, QIODevice &output, QString *error,
                     QChar separator = DefaultCsvSeparator());
// For a spreadsheet as above, or raw for scripts: the stored values as they
// are (no byte order mark, no formula guards, serials as plain text).
enum class CsvFlavour { Spreadsheet, Raw };
// The same in pieces, for an export written page by page: the byte order
// mark (spreadsheet) and the header, then rows.
bool WriteRecordsCsvHeader(QIODevice &output, QString *error, QChar separator,
                           CsvFlavour flavour = CsvFlavour::Spreadsheet);
bool WriteRecordsCsvRows(const QList<ProductionRecord> &records, QIODevice &output, QString *error, QChar separator,
                         CsvFlavour flavour = CsvFlavour::Spreadsheet);

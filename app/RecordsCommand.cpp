/*
 * Turns a command-line request into a RecordFilter and sends the matching production records from
 * a RecordStore to output. RecordsFilterFromRequest checks --from, --to and --result and copies
 * the batch and serial. RunRecordsCommand then opens the store if needed and writes one of three
 * forms. A CSV file goes through QSaveFile. Otherwise the records go to output page by page, as
 * forEachRecord hands them over, as a JSON array or as tab-separated lines. Bad options give
 * ExitUsage; store or output failures give ExitFailed; on success, standard error gets the store's
 * readSourceText.
 */
#include "app/RecordsCommand.h"

#include "records/RecordCsv.h"
#include "records/RecordStore.h"
#include "records/RecordTables.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include <tuple>

namespace {
// Only a text of exactly ten characters that reads as an ISO date counts as a bare date, taken at
// local midnight. For --to it moves to the next day's midnight: "2026-12-17" becomes local
// midnight of 2026-12-18. Other texts are tried as ISO times with milliseconds, then without.
// Every result is converted to UTC.
std::optional<QDateTime> ParseRecordsTime(const QString &text, bool endOfRange)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return QDateTime(endOfRange ? day.addDays(1) : day, QTime(0, 0)).toUTC();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// A missing read-back becomes JSON null, and so does a missing calibration. Otherwise the
// calibration becomes an object of the first RecordedCalibrationValueCount values, keyed by their
// names. QJsonObject keeps its keys sorted, so the output order is not the insertion order below.
QJsonObject ProductionRecordJson(const ProductionRecord &record)
{
    QJsonArray parameters;
    for (const ParameterOutcome &parameter : record.parameters) {
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), parameter.name);
        entry.insert(QStringLiteral("wanted"), parameter.wanted);
        entry.insert(QStringLiteral("readBack"), parameter.readBack ? QJsonValue(*parameter.readBack) : QJsonValue());
        entry.insert(QStringLiteral("result"), parameter.result);
        parameters.append(entry);
    }
    QJsonValue calibration;
    if (record.calibration) {
        QJsonObject values;
        for (int i = 0; i < RecordedCalibrationValueCount; ++i)
            values.insert(QString::fromLatin1(CalibrationValueNames[static_cast<std::size_t>(i)]),
                          (*record.calibration)[static_cast<std::size_t>(i)]);
        calibration = values;
    }
    QJsonObject object;
    object.insert(QStringLiteral("recordId"), record.recordId);
    object.insert(QStringLiteral("timeUtc"), StoredTime(record.timeUtc));
    object.insert(QStringLiteral("workstation"), record.workstation);
    object.insert(QStringLiteral("kitSerial"), record.kitSerial);
    object.insert(QStringLiteral("operator"), record.operatorName);
    object.insert(QStringLiteral("batch"), record.batchId);
    object.insert(QStringLiteral("encoderFamily"), record.encoderFamily);
    object.insert(QStringLiteral("encoderFamilyCode"), record.encoderFamilyCode);
    object.insert(QStringLiteral("serialNumber"), record.serialNumber);
    object.insert(QStringLiteral("setName"), record.setName);
    object.insert(QStringLiteral("setHash"), record.setHash);
    object.insert(QStringLiteral("result"), record.result);
    object.insert(QStringLiteral("reason"), record.reason);
    object.insert(QStringLiteral("parameters"), parameters);
    object.insert(QStringLiteral("calibration"), calibration);
    object.insert(QStringLiteral("toolVersion"), record.toolVersion);
    return object;
}

// Time, serial, result, batch and reason, a tab between them (a reason never
// holds one: it is the tool's own text or what the operator typed on one line).
QByteArray ProductionRecordLine(const ProductionRecord &record)
{
    // Tabs and newlines in the reason become spaces, so each record stays one line of five fields.
    // The other fields are written as they are.
    QString reason = record.reason;
    reason.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringList{StoredTime(record.timeUtc), record.serialNumber, record.result, record.batchId, reason}
               .join(QLatin1Char('\t'))
               .toUtf8() +
           '\n';
}
} // namespace

bool RecordsFilterFromRequest(const CommandLineRequest &request, RecordFilter *filter, QString *error)
{
    // The option's name is carried only for the error message.
    for (const auto &[text, endOfRange, name] :
         {std::tuple{request.recordsFrom, false, "--from"}, std::tuple{request.recordsTo, true, "--to"}}) {
        if (text.isEmpty())
            continue;
        const std::optional<QDateTime> time = ParseRecordsTime(text, endOfRange);
        if (!time) {
            *error = QStringLiteral("%1 takes a date (2026-12-17) or a time (2026-12-17T08:30, or with a zone: "
                                    "2026-12-17T08:30:00Z), not \"%2\".")
                         .arg(QString::fromLatin1(name), text);
            return false;
        }
        (endOfRange ? filter->toUtc : filter->fromUtc) = *time;
    }
    // The comparison is done on upper case, so "pass" is accepted. An empty result means no filter
    // on it, and the error quotes the text as typed.
    const QString result = request.recordsResult.toUpper();
    if (!result.isEmpty() && result != QLatin1String(ResultPass) && result != QLatin1String(ResultFail)) {
        *error = QStringLiteral("--result takes PASS or FAIL, not \"%1\".").arg(request.recordsResult);
        return false;
    }
    filter->result = result;
    filter->batchId = request.recordsBatch;
    filter->serialNumber = request.recordsSerial;
    return true;
}

CommandLineResult RunRecordsCommand(const CommandLineRequest &request, RecordStore &store, QIODevice &output)
{
    CommandLineResult result;
    RecordFilter filter;
    QString error;
    // A bad option ends the run before the store is touched.
    if (!RecordsFilterFromRequest(request, &filter, &error)) {
        result.exitCode = ExitUsage;
        result.err = error + QLatin1Char('\n');
        return result;
    }
    if (!store.isOpen() && !store.open(&error)) {
        result.exitCode = ExitFailed;
        result.err = error + QLatin1Char('\n');
        return result;
    }
    qint64 count = 0;
    bool read = false;
    if (!request.csvFile.isEmpty()) {
        // QSaveFile writes to a temporary file and puts it in place only on commit. A failed
        // export cancels it, leaving any earlier file untouched.
        QSaveFile file(request.csvFile);
        if (!file.open(QIODevice::WriteOnly)) {
            result.exitCode = ExitUsage;
            result.err = QStringLiteral("cannot write \"%1\": %2\n").arg(request.csvFile, file.errorString());
            return result;
        }
        read = store.exportCsv(filter, file, &error, QLatin1Char(','), CsvFlavour::Raw);
        if (read && !file.commit()) {
            read = false;
            error = QStringLiteral("cannot write \"%1\": %2").arg(request.csvFile, file.errorString());
        } else if (!read) {
            file.cancelWriting();
        }
    } else {
        bool first = true;
        // If "[" cannot be written, the && skips forEachRecord altogether.
        bool written = !request.json || output.write("[") == 1;
        read = written &&
               store.forEachRecord(
                   filter,
                   [&](const QList<ProductionRecord> &page) {
                       for (const ProductionRecord &record : page) {
                           // The first record is preceded by "\n" and each later one by ",\n",
                           // giving "[\n{...},\n{...}\n]\n". With no records the output is
                           // "[\n]\n".
                           const QByteArray text =
                               request.json
                                   ? (first ? "\n" : ",\n") +
                                         QJsonDocument(ProductionRecordJson(record)).toJson(QJsonDocument::Compact)
                                   : ProductionRecordLine(record);
                           first = false;
                           // Returning false stops forEachRecord. Setting written to false marks
                           // this as an output failure, so the message below replaces whatever
                           // error the store reported.
                           if (output.write(text) != text.size()) {
                               written = false;
                               return false;
                           }
                       }
                       count += page.size();
                       return true;
                   },
                   &error);
        if (read && request.json)
            written = output.write("\n]\n") == 3;
        if (!written) {
            read = false;
            error = QStringLiteral("the output could not be written.");
        }
    }
    if (!read) {
        result.exitCode = ExitFailed;
        result.err = QStringLiteral("The records could not be read: %1\n").arg(error);
        return result;
    }
    // On success, standard error names where the records came from, and standard output holds only
    // the records.
    result.err = store.readSourceText() + QLatin1Char('\n');
    return result;
}

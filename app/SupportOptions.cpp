/*
 * Handles the support options of the command line: they are registered on the parser, read and
 * checked against each other once the arguments are parsed, then started and stopped around the
 * window's life. A replay instead runs alone and returns the program's exit code. The trace check
 * compares file identities, so a pin trace cannot be written over the recording it belongs to.
 * Recording failures are told on standard error and, while the window exists, in a non-modal box.
 */
#include "app/SupportOptions.h"

#include "app/Replay.h"
#include "kit/RecordingDriver.h"
#include "records/RecordServerChoice.h"

#include "window/Form1.h"

#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {
// Option names without dashes; messages add the two dashes when naming them, as in --record needs
// a file name.
const QString DriverOption = QStringLiteral("driver");
const QString RecordOption = QStringLiteral("record");
const QString ReplayOption = QStringLiteral("replay");
const QString RecordsOption = QStringLiteral("records");
const QString SeriesOption = QStringLiteral("series");
const QString RecordsWindowOption = QStringLiteral("production-records");
} // namespace

void AddSupportOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        DriverOption,
        QStringLiteral("Driver for a real kit: libftdi, d2xx (FTDI's D2XX library, libftd2xx, where installed) or auto "
                       "(the default: libftdi, or D2XX when libftdi finds no kit and the library is there). Not used with --bench."),
        QStringLiteral("libftdi|d2xx|auto"), QStringLiteral("auto")));
    parser.addOption(QCommandLineOption(
        RecordOption, QStringLiteral("Record every driver operation with its bytes and times in FILE, for support."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        ReplayOption,
        QStringLiteral("Replay a recording through the virtual bench's engine into the pin trace given with --trace, "
                       "then exit without opening the window."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        RecordsOption,
        QStringLiteral("Send the production records also to this PostgreSQL server (postgresql://user@host:port/database "
                       "or postgresql:///?service=NAME), instead of the one in the settings. Never put a password in "
                       "the URL: PostgreSQL's password file (~/.pgpass) or service file holds it."),
        QStringLiteral("URL")));
    parser.addOption(QCommandLineOption(
        SeriesOption, QStringLiteral("Open the series window: one parameter set on encoder after encoder, with a "
                                     "production record for each.")));
    parser.addOption(QCommandLineOption(
        RecordsWindowOption, QStringLiteral("Open the production records: search, filter and export them.")));
}

bool ReadSupportOptions(const QCommandLineParser &parser, bool bench, SupportOptions *options, QString *error)
{
    // An unset --driver yields its default auto, so only a value that is given and not recognised
    // is refused.
    const std::optional<DriverChoice> driver = ParseDriverChoice(parser.value(DriverOption).toStdString());
    if (!driver) {
        *error = QStringLiteral("Unknown driver \"%1\": use libftdi, d2xx or auto.").arg(parser.value(DriverOption));
        return false;
    }
    options->driver = *driver;
    options->recordFile = parser.value(RecordOption);
    options->replayFile = parser.value(ReplayOption);
    // An empty name would quietly mean "none".
    for (const QString &option : {RecordOption, ReplayOption}) {
        if (parser.isSet(option) && parser.value(option).isEmpty()) {
            *error = QStringLiteral("--%1 needs a file name.").arg(option);
            return false;
        }
    }
    options->series = parser.isSet(SeriesOption);
    options->recordsWindow = parser.isSet(RecordsWindowOption);
    if (parser.isSet(RecordsOption)) {
        // An empty URL would quietly fall back to the settings' server.
        if (parser.value(RecordsOption).isEmpty()) {
            *error = QStringLiteral("--records needs a server URL: postgresql://user@host:port/database or "
                                    "postgresql:///?service=NAME.");
            return false;
        }
        // The URL is checked before it is stored, so a refused URL leaves the stored one
        // untouched, and its error is passed on as is.
        const RecordServerChoice choice = ChooseRecordServer(parser.value(RecordsOption));
        if (!choice.server) {
            *error = choice.error;
            return false;
        }
        SetRecordsCommandLineUrl(parser.value(RecordsOption));
    }
    // These conflicts are checked after the records URL has been stored, so a refusal here still
    // leaves that URL set.
    if (!options->replayFile.isEmpty() && bench) {
        *error = QStringLiteral("--replay runs without the window: it does not go with --bench.");
        return false;
    }
    if (!options->replayFile.isEmpty() && !options->recordFile.isEmpty()) {
        *error = QStringLiteral("--record does not go with --replay: a replay drives no kit to record.");
        return false;
    }
    return true;
}

namespace {
bool NamesTheSameFile(const QString &first, const QString &second)
{
    namespace fs = std::filesystem;
    const fs::path a(first.toStdString());
    const fs::path b(second.toStdString());
    std::error_code error;
    // The same file under another name or through a link, when both exist.
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    const fs::path canonicalA = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path canonicalB = fs::weakly_canonical(fs::absolute(b, error), error);
    return canonicalA == canonicalB;
}
} // namespace

bool CheckTraceFile(const QString &traceFile, const SupportOptions &options, QString *error)
{
    if (traceFile.isEmpty())
        return true;
    // Both the replay input and the record output are compared; an empty name means that option is
    // unused.
    for (const QString &recording : {options.replayFile, options.recordFile}) {
        if (!recording.isEmpty() && NamesTheSameFile(traceFile, recording)) {
            *error = QStringLiteral("The pin trace \"%1\" would overwrite the recording \"%2\": choose another file.")
                         .arg(traceFile, recording);
            return false;
        }
    }
    return true;
}

namespace {
// One line on standard error; false when even that cannot be written.
bool TellOnStandardError(const std::string &line)
{
    // A failed print and a failed flush both count as not told.
    return std::fprintf(stderr, "%s\n", line.c_str()) >= 0 && std::fflush(stderr) == 0;
}

// Once, on stderr and, when the window is there, in a box over it.
void TellRecordingFailure(const std::string &message)
{
    // Handed to StartTrafficRecording as the function that reports its failures. Form1 is the
    // global main window and is checked for null below.
    const bool told = TellOnStandardError(message);
    // Without a window the exit code says it too; without stderr it alone does.
    if (Form1 == nullptr)
        return;
    // Non-modal and deleted on close, so the message does not block the window and the box does
    // not linger after Ok.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Driver recording"),
                                QString::fromStdString(message), QMessageBox::Ok, Form1);
    if (!told)
        box->setInformativeText(QStringLiteral("Standard error could not be written either."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
} // namespace

bool StartSupportOptions(const SupportOptions &options, bool bench, QString *error)
{
    // The real kit's driver is installed only without the bench. A non-empty note means the choice
    // could not be honoured; it is printed and not refused.
    if (!bench) {
        const std::string note = InstallKitDriver(options.driver);
        if (!note.empty())
            std::fprintf(stderr, "%s\n", note.c_str());
    }
    // Without --record there is nothing more to start.
    if (options.recordFile.isEmpty())
        return true;
    std::string reason;
    if (!StartTrafficRecording(options.recordFile.toStdString(), &reason, TellRecordingFailure)) {
        *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

bool StopSupportOptions()
{
    std::string error;
    // An empty error is taken as already told; either way the result is false.
    if (StopTrafficRecording(&error))
        return true;
    // The window is gone by now: what was not told yet goes to stderr. Told
    // or not, the caller's exit code says the recording is incomplete.
    if (!error.empty() && !TellOnStandardError(error))
        return false;
    return false;
}

// Exit codes: 0 replayed and summarised, 1 the replay or its summary failed, 2 refused and said on
// stderr, 3 refused with stderr failing too.
int RunReplayCommand(const QString &recordingFile, const QString &traceFile)
{
    // Refused: 2, or 3 when not even that could be said.
    if (traceFile.isEmpty())
        return TellOnStandardError("--replay needs --trace OUT.vcd for the pin trace.") ? 2 : 3;
    // A SupportOptions holding only the replay file makes CheckTraceFile compare the trace against
    // that file alone.
    SupportOptions options;
    options.replayFile = recordingFile;
    QString refused;
    if (!CheckTraceFile(traceFile, options, &refused))
        return TellOnStandardError(refused.toLocal8Bit().toStdString()) ? 2 : 3;
    const ReplayOutcome outcome = ReplayRecordingFile(recordingFile.toStdString(), traceFile.toStdString());
    // A summary that cannot be printed leaves the caller no proof: that is a failure too.
    const bool told = std::fprintf(outcome.ok ? stdout : stderr, "%s\n", outcome.message.c_str()) >= 0 &&
                      std::fflush(outcome.ok ? stdout : stderr) == 0;
    return outcome.ok && told ? 0 : 1;
}

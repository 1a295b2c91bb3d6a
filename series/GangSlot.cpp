/*
 * Runs one kit's set-up worker and its swap watch as child processes, and turns the worker's end
 * into a judged ProductionRecord. start fills the pending record, launches the worker and arms the
 * time-limit timer; readProgress parses complete progress lines as output arrives; workerEnded
 * gathers the exit and passes it to JudgeGangWorker, then emits finished. watchForSwap repeats
 * read probes with a pause between them, moving swapState from WaitingForRemoval to
 * WaitingForEncoder to Ready. start refuses unless the swap is Ready, and startProbe refuses while
 * a worker runs, so the worker and a probe take turns with the single timeLimit timer.
 */
#include "series/GangSlot.h"

#include "sets/SetComparison.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

namespace {
// Any output line beginning with these bytes counts as a progress line, and any other line counts
// as part of the report.
const QByteArray ProgressLineStart = QByteArrayLiteral("{\"progress\":");

// The worker's output without its progress lines: the report.
QByteArray GangReportText(const QByteArray &out)
{
    // Progress lines are dropped and every other line keeps its '\n'. The empty piece after a
    // final newline adds only whitespace, which the JSON parser ignores.
    QByteArray report;
    for (const QByteArray &line : out.split('\n'))
        if (!line.startsWith(ProgressLineStart))
            report += line + '\n';
    return report;
}

// The rows of the report as the record keeps them; nullopt when they are not
// one row for each parameter of the set, each with its words.
std::optional<QList<ParameterOutcome>> GangReportRows(const QJsonValue &rows, const ParameterSet &set)
{
    // A missing or non-array "rows" gives nullopt.
    if (!rows.isArray())
        return std::nullopt;
    const std::vector<SetParameter> parameters = SetParameters(set.family);
    const QJsonArray array = rows.toArray();
    // The row count must equal the family's parameter count exactly.
    if (array.size() != static_cast<qsizetype>(parameters.size()))
        return std::nullopt;
    QList<ParameterOutcome> outcomes;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject row = array.at(i).toObject();
        const SetParameter parameter = parameters[static_cast<std::size_t>(i)];
        // Rows are matched by position: row i must name the field of parameter i, so rows that are
        // reordered or renamed are refused.
        if (row.value(QStringLiteral("parameter")).toString() != SetParameterField(parameter) ||
            !row.value(QStringLiteral("wantedText")).isString() || !row.value(QStringLiteral("result")).isString() ||
            !row.value(QStringLiteral("ok")).isBool())
            return std::nullopt;
        const QJsonValue readBack = row.value(QStringLiteral("readBackText"));
        // A row that says ok names what was read.
        if (row.value(QStringLiteral("ok")).toBool() && !readBack.isString())
            return std::nullopt;
        ParameterOutcome outcome;
        // The name comes from the set's own title, not from the worker's text.
        outcome.name = SetParameterTitle(parameter);
        outcome.wanted = row.value(QStringLiteral("wantedText")).toString();
        if (readBack.isString())
            outcome.readBack = readBack.toString();
        outcome.result = row.value(QStringLiteral("result")).toString();
        outcomes << outcome;
    }
    return outcomes;
}

// A row without a boolean "ok" reads as false; an empty array gives true.
bool EveryRowOk(const QJsonArray &rows)
{
    for (const auto &row : rows)
        if (!row.toObject().value(QStringLiteral("ok")).toBool())
            return false;
    return true;
}

// Takes the record by value and returns the judged copy, leaving the caller's record untouched.
ProductionRecord Judged(ProductionRecord record, bool passed, const QString &reason)
{
    record.result = QString::fromLatin1(passed ? ResultPass : ResultFail);
    record.reason = reason;
    return record;
}
} // namespace

ProductionRecord JudgeGangWorker(ProductionRecord record, const ParameterSet &set, const QString &kitSerial,
                                 const GangWorkerEnd &end)
{
    // A timed-out worker is killed and so also ends as a crash; checking timedOut first keeps the
    // time-limit reason.
    if (end.timedOut)
        return Judged(record, false,
                      QStringLiteral("The set-up on kit %1 did not finish within %2 s and was stopped.")
                          .arg(kitSerial)
                          .arg(end.timeLimitSeconds));
    if (end.failedToStart)
        return Judged(record, false,
                      QStringLiteral("The set-up process for kit %1 could not be started.").arg(kitSerial));
    if (end.crashed)
        return Judged(record, false,
                      QStringLiteral("The set-up process on kit %1 stopped unexpectedly.").arg(kitSerial));
    // Text that is not JSON gives a null document whose object() is empty, so rows becomes
    // nullopt.
    const QJsonDocument report = QJsonDocument::fromJson(GangReportText(end.out));
    const QJsonObject object = report.object();
    const std::optional<QList<ParameterOutcome>> rows = GangReportRows(object.value(QStringLiteral("rows")), set);
    // Rows are kept even for a nonzero exit, so a failed record still shows what was read.
    if (rows)
        record.parameters = *rows;
    if (end.exitCode != 0) {
        // The worker's own words: its error, else its line on standard error.
        QString words = object.value(QStringLiteral("error")).toString().section(QLatin1Char('\n'), 0, 0);
        // Only the first line of the worker's error is kept: "Kit busy\nretry" gives "Kit busy".
        if (words.isEmpty())
            words = QString::fromUtf8(end.err).trimmed().section(QLatin1Char('\n'), 0, 0);
        if (words.isEmpty())
            words = QStringLiteral("The set-up process on kit %1 ended with exit code %2.")
                        .arg(kitSerial)
                        .arg(end.exitCode);
        return Judged(record, false, words);
    }
    // Exit code 0 alone is no PASS: the report must say applied, row by row.
    if (!report.isObject() || !rows || object.value(QStringLiteral("applied")) != QJsonValue(true) ||
        !EveryRowOk(object.value(QStringLiteral("rows")).toArray())) {
        // This branch also covers "applied" being anything but the JSON value true (1 or "true" do
        // not count) and any row that is not ok. The rows are cleared so an unreadable report
        // leaves no values in the record.
        record.parameters.clear();
        return Judged(record, false,
                      QStringLiteral("The set-up process on kit %1 reported nothing readable: whether the encoder "
                                     "holds the set is not known.")
                          .arg(kitSerial));
    }
    // A PASS carries an empty reason.
    return Judged(record, true, QString());
}

// Both timers are single-shot and owned by the slot, so they are deleted with it.
GangSlot::GangSlot(const QString &kitSerial, QObject *parent) : QObject(parent), kit(kitSerial)
{
    timeLimit = new QTimer(this);
    timeLimit->setSingleShot(true);
    connect(timeLimit, &QTimer::timeout, this, &GangSlot::timeLimitReached);
    probePause = new QTimer(this);
    probePause->setSingleShot(true);
    connect(probePause, &QTimer::timeout, this, &GangSlot::startProbe);
}

// Disconnecting first keeps the kill's finished signal from reaching workerEnded while the slot is
// being destroyed; the wait is at most one second.
GangSlot::~GangSlot()
{
    stopWatching();
    if (process != nullptr) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

// Resets the probe count, announces WaitingForRemoval and probes at once, without the pause.
void GangSlot::watchForSwap(const QString &program, const QStringList &options)
{
    probeProgram = program;
    probeOptions = options;
    probesEnded = 0;
    swapState = GangSwap::WaitingForRemoval;
    emit swapChanged();
    startProbe();
}

void GangSlot::stopWatching()
{
    // Stopping the pause timer keeps a pending startProbe from firing after the watch ends. A
    // probe exists only while no worker runs, so the timeLimit timer stopped here is the probe's.
    // swapChanged is not emitted.
    probePause->stop();
    if (probe != nullptr) {
        timeLimit->stop();
        probe->disconnect(this);
        probe->kill();
        probe->waitForFinished(1000);
        probe->deleteLater();
        probe = nullptr;
    }
    swapState = GangSwap::Ready;
}

void GangSlot::startProbe()
{
    // No probe while the watch is over, a probe is already running or a worker holds the kit.
    if (swapState == GangSwap::Ready || probe != nullptr || process != nullptr)
        return;
    probe = new QProcess(this);
    probe->setProcessChannelMode(QProcess::SeparateChannels);
    connect(probe, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        probeEnded(exitCode, status == QProcess::NormalExit);
    });
    // A program that cannot be started counts as a probe that tells nothing, so the watch pauses
    // and probes again.
    connect(probe, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            probeEnded(-1, false);
    });
    // Arguments as a list: no shell between the tool and its probe.
    const QStringList arguments = QStringList{QStringLiteral("--cli"), QStringLiteral("read")} + probeOptions +
                                  QStringList{QStringLiteral("--kit"), kit, QStringLiteral("--json")};
    // Arms the timer before the process starts, so a probe that hangs is killed by
    // timeLimitReached.
    timeLimit->start(timeLimitMs);
    probe->start(probeProgram, arguments);
}

void GangSlot::probeEnded(int exitCode, bool normalExit)
{
    // Guards against the probe's end being reported twice.
    if (probe == nullptr)
        return;
    timeLimit->stop();
    QProcess *ended = probe;
    probe = nullptr;
    ended->disconnect(this);
    // deleteLater, because this runs inside the process's own signal.
    ended->deleteLater();
    ++probesEnded;
    // The read's exit codes: 0 a whole read, 4 no encoder answering.
    constexpr int ReadWhole = 0;
    constexpr int ReadNoEncoder = 4;
    const GangSwap before = swapState;
    // In WaitingForRemoval, exit 0 (the encoder is still there) keeps the state and the watch
    // probes again; exit 4 moves to WaitingForEncoder, and a later exit 0 moves to Ready. Crashes
    // and other codes leave the state as it was.
    if (normalExit && swapState == GangSwap::WaitingForRemoval && exitCode == ReadNoEncoder)
        swapState = GangSwap::WaitingForEncoder;
    else if (normalExit && swapState == GangSwap::WaitingForEncoder && exitCode == ReadWhole)
        swapState = GangSwap::Ready;
    if (swapState != before)
        emit swapChanged();
    // Once Ready, no further probe is scheduled.
    if (swapState != GangSwap::Ready)
        probePause->start(swapProbePauseMs);
}

void GangSlot::start(const GangJob &job, const QString &serialNumber)
{
    // Refused while a worker runs or the kit's encoder has not yet been swapped.
    if (process != nullptr || swapState != GangSwap::Ready)
        return;
    serial = serialNumber;
    set = job.set;
    // Clears the last verdict so lastRecord() does not show the previous encoder during this run.
    judged.reset();
    out.clear();
    progressScanned = 0;
    timedOut = false;
    pending = NewProductionRecord();
    pending.kitSerial = kit;
    pending.operatorName = job.operatorName;
    pending.batchId = job.batchId;
    pending.encoderFamily = job.familyLabel;
    pending.encoderFamilyCode =
        QString::fromLatin1(set.family == SetFamily::Register ? FamilyCodeRegister : FamilyCodeLine);
    pending.serialNumber = serial;
    pending.setName = set.name;
    pending.setHash = ParameterSetHash(set);
    // The step count is the family's parameter count plus two (6 parameters give 8) until the
    // worker's first progress line replaces it.
    currentProgress = {QStringLiteral("Starting"), 0, static_cast<int>(SetParameters(set.family).size()) + 2, 0};

    process = new QProcess(this);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &GangSlot::readProgress);
    connect(process, &QProcess::finished, this,
            [this](int, QProcess::ExitStatus status) { workerEnded(status == QProcess::CrashExit); });
    // A program that fails to start is judged as crashed and not started, with exit code -1.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            workerEnded(true, true);
    });
    // Arguments as a list: no shell between the tool and its worker.
    const QStringList arguments =
        QStringList{QStringLiteral("--cli"), QStringLiteral("apply"), job.setFile} + job.workerOptions +
        QStringList{QStringLiteral("--kit"), kit, QStringLiteral("--json"), QStringLiteral("--progress")};
    elapsed.start();
    timeLimit->start(timeLimitMs);
    process->start(job.workerProgram, arguments);
    // Lets views show the "Starting" step at once.
    emit progressed();
}

void GangSlot::readProgress()
{
    // Output builds up in out, and progressScanned marks the first unscanned byte. A partial line
    // such as "{\"appl" stays unscanned until its newline arrives.
    out += process->readAllStandardOutput();
    for (qsizetype end = out.indexOf('\n', progressScanned); end >= 0; end = out.indexOf('\n', progressScanned)) {
        const QByteArray line = out.mid(progressScanned, end - progressScanned);
        progressScanned = end + 1;
        if (!line.startsWith(ProgressLineStart))
            continue;
        // A line that fails to parse, or has no "progress" object, gives an empty object and is
        // skipped.
        const QJsonObject step = QJsonDocument::fromJson(line).object().value(QStringLiteral("progress")).toObject();
        if (step.isEmpty())
            continue;
        currentProgress.step = step.value(QStringLiteral("step")).toString();
        currentProgress.number = step.value(QStringLiteral("number")).toInt();
        currentProgress.count = step.value(QStringLiteral("count")).toInt();
    }
    currentProgress.elapsedMs = elapsed.elapsed();
    emit progressed();
}

// A killed probe ends as a crash, which probeEnded treats as telling nothing. For the worker,
// timedOut is set before the kill so the verdict names the time limit.
void GangSlot::timeLimitReached()
{
    // A probe that hangs is stopped and tells nothing; the watch goes on.
    if (probe != nullptr)
        probe->kill();
    if (process == nullptr)
        return;
    timedOut = true;
    process->kill();
}

void GangSlot::workerEnded(bool crashed, bool failedToStart)
{
    if (process == nullptr)
        return;
    timeLimit->stop();
    GangWorkerEnd end;
    end.timedOut = timedOut;
    end.crashed = crashed;
    end.failedToStart = failedToStart;
    // The report is judged from all output, progress lines included, plus anything not yet read.
    end.out = out + process->readAllStandardOutput();
    end.err = process->readAllStandardError();
    // After a crash the process exit code means nothing, so -1 is recorded.
    end.exitCode = crashed ? -1 : process->exitCode();
    // Integer division: 120000 ms gives 120 s.
    end.timeLimitSeconds = timeLimitMs / 1000;
    QProcess *ended = process;
    process = nullptr;
    ended->disconnect(this);
    ended->deleteLater();
    currentProgress.elapsedMs = elapsed.elapsed();
    // JudgeGangWorker works on a copy of pending; finished then tells listeners that judged holds
    // the verdict.
    judged = JudgeGangWorker(pending, set, kit, end);
    emit finished();
}

#pragma once
// One kit of a gang (several kits set up at once): its encoder is set up by a
// worker process, the tool's own command line (`--cli apply FILE --kit SERIAL
// --json --progress`), so each kit runs the single-encoder handlers in a
// process of its own, in parallel with the others. The slot reads the
// worker's progress lines while it runs and judges its report at the end:
// PASS only when the worker ended normally, with exit code 0, and reported
// every parameter of the set read back as wanted. A worker that crashes,
// runs past its time limit, ends with another code or reports anything else
// is a FAIL with the reason in words.
#include "records/ProductionRecord.h"
#include "series/SeriesRun.h"
#include "sets/ParameterSet.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;
class QTimer;

// What every slot of a gang shares: the set (as the file the workers read),
// who sets up and in which batch, and how a worker is started.
struct GangJob {
    ParameterSet set;
    QString setFile; // the set as the tool wrote it: what the workers apply is what is recorded
    QString operatorName;
    QString batchId;
    QString familyLabel;       // the family's label as the window shows it
    QString workerProgram;     // the tool itself
    QStringList workerOptions; // before "--kit SERIAL": the bench's options on the bench
};

// How a worker ended, as the slot saw it.
struct GangWorkerEnd {
    bool timedOut = false;
    bool crashed = false;
    bool failedToStart = false; // the program could not be run at all
    int exitCode = 0;
    QByteArray out; // progress lines, then the JSON report
    QByteArray err;
    int timeLimitSeconds = 0;
};

// The record of one encoder from its worker's end (pure): the verdict, the
// reason and the values read back. `record` carries the fields known before.
ProductionRecord JudgeGangWorker(ProductionRecord record, const ParameterSet &set, const QString &kitSerial,
                                 const GangWorkerEnd &end);

// After a verdict the kit's encoder is still on it: the next serial on this
// kit is a new encoder only once that one has gone and another answers.
enum class GangSwap {
    Ready,             // the encoder on the kit has not been set up here yet
    WaitingForRemoval, // probing until no encoder answers
    WaitingForEncoder, // probing until an encoder answers again
};

class GangSlot : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeLimitMs = 120000;
    // Between two probes of a kit waiting for its encoder to be swapped.
    static constexpr int DefaultSwapProbePauseMs = 500;

    explicit GangSlot(const QString &kitSerial, QObject *parent = nullptr);
    ~GangSlot() override;

    const QString &kitSerial() const { return kit; }
    bool working() const { return process != nullptr; }
    const QString &serialInWork() const { return serial; }
    // Starts the worker for this encoder (the serial already checked).
    void start(const GangJob &job, const QString &serialNumber);
    const SeriesProgress &progress() const { return currentProgress; }
    // Since the worker started (to its end once it has ended).
    qint64 elapsedMs() const { return process != nullptr ? elapsed.elapsed() : currentProgress.elapsedMs; }
    // The last encoder's record as judged, before the gang stores it.
    const std::optional<ProductionRecord> &lastRecord() const { return judged; }
    QProcess *worker() const { return process; }
    // Past this the worker is stopped and its encoder fails.
    int timeLimitMs = DefaultTimeLimitMs;
    // The time limit's end (its timer's, or a test's).
    void timeLimitReached();

    // Watches the kit for the swap with the tool's own read (`--cli read
    // --kit SERIAL --json`), a pause between probes: gone is the read's "no
    // encoder answering"; present is a whole read. Anything else (the kit
    // away, a crash) tells nothing, and the watch goes on.
    void watchForSwap(const QString &program, const QStringList &options);
    // Ends the watch, its probe stopped (the kit is free again).
    void stopWatching();
    GangSwap swap() const { return swapState; }
    QProcess *swapProbe() const { return probe; }
    // Probes ended since the watch began.
    int swapProbesEnded() const { return probesEnded; }
    int swapProbePauseMs = DefaultSwapProbePauseMs;
    // What each probe runs with; read at every probe.
    QString probeProgram;
    QStringList probeOptions;

signals:
    void progressed();
    // lastRecord() holds the verdict.
    void finished();
    // swap() changed.
    void swapChanged();

private:
    void readProgress();
    void workerEnded(bool crashed, bool failedToStart = false);
    void startProbe();
    void probeEnded(int exitCode, bool normalExit);

    QString kit;
    QString serial;
    ProductionRecord pending;
    ParameterSet set;
    QProcess *process = nullptr;
    QTimer *timeLimit;
    QElapsedTimer elapsed;
    QByteArray out;
    qsizetype progressScanned = 0;
    bool timedOut = false;
    SeriesProgress currentProgress;
    std::optional<ProductionRecord> judged;
    GangSwap swapState = GangSwap::Ready;
    QProcess *probe = nullptr;
    QTimer *probePause;
    int probesEnded = 0;
};

#pragma once
// A series: one parameter set put on encoder after encoder. For each encoder
// the run waits until one answers (after the previous one has gone: a swap
// or a power cycle), takes its serial number, connects it, applies the set
// through the main page's handlers, verifies it by reading back, records the
// attempt and is ready for the next. Any fault ends that encoder with FAIL and
// a reason; the batch goes on. In the service build the interpolator's
// configuration and calibration run first, as the configuration page runs
// them (the calibration log file gets its line as ever), then the set; the
// record carries the seven calibration values.
#include "records/ProductionRecord.h"
#include "sets/ParameterSet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class RecordStore;

enum class SeriesState {
    Idle,              // no batch started
    WaitingForEncoder, // polling until an encoder answers
    WaitingForSerial,  // an encoder answers; its serial is asked for
    ConfirmRepeat,     // the serial passed before: set it up again?
    WaitingForSwap,    // result shown; polling until the encoder has gone
    SettingUp,         // connecting, writing the set and reading it back (blocks)
    // Service build, before the set:
    Configuring, // the interpolator's register configuration runs (it asks for a power cycle)
    Calibrating, // the calibration runs until its results settle
};

struct SeriesCounters {
    int done = 0;
    int passed = 0;
    int failed = 0;
};

// The set-up step that runs now, for the window to show while it blocks.
struct SeriesProgress {
    QString step;               // "Connecting to the encoder", "Resolution", "Reading back"
    int number = 0;             // 1 to count
    int count = 0;              // 0 until the encoder's read shows what must be written
    std::int64_t elapsedMs = 0; // since the set-up of this encoder began
};

struct SeriesOutcome {
    QString serialNumber;
    bool passed = false;
    QString reason;        // why it failed; empty for a pass
    QString recordProblem; // empty when the record was stored
    ProductionRecord record; // as stored (or as it would have been)
};

class SeriesRun {
public:
    explicit SeriesRun(RecordStore &store);

    // An empty batch number gets one made of the time and the workstation.
    // False (Idle, with the reason in notice()) when records cannot be stored.
    bool start(const ParameterSet &chosen, const QString &name, const QString &batchNumber = QString());
    void stop();
    // On the window's timer: whether an encoder answers (or has gone).
    void poll();
    // The serial as typed or scanned (Enter ends it).
    void serialEntered(const QString &text);
    // The answer to the repeat question.
    void confirmRepeat(bool setUpAgain);
    // Service build: the configuration's power-cycle prompt is up.
    bool waitsForPowerCycle() const;
    // The technician has switched the encoder off and on.
    void powerCycled();

    // Polls a calibration may take before the encoder fails (60 s at 500 ms).
    static constexpr int CalibrationPollLimit = 120;

    SeriesState state() const { return currentState; }
    SeriesCounters counters() const { return totals; }
    const std::optional<SeriesOutcome> &lastOutcome() const { return outcome; }
    QString batchId() const { return batch; }
    QString pendingSerial() const { return serial; }
    // A note for the technician (a refused serial, no kit ...); empty when none.
    QString notice() const { return currentNotice; }
    const SeriesProgress &progress() const { return currentProgress; }
    // Whether the kit was missing when last looked at (said in the notice).
    bool kitMissing() const { return noKit; }

    // Called after every change the window shows.
    std::function<void()> changed;

private:
    void setUpEncoder();
    void applySet(ProductionRecord record);
    void finish(bool passed, const QString &reason, ProductionRecord record);
    void setState(SeriesState state);
    void pollConfiguration();
    void pollCalibration();
    bool kitReady();
    void showProgress(const QString &step, int number, int count);
    QString kitOrEncoderReason(const QString &encoderReason) const;

    RecordStore &store;
    std::optional<ParameterSet> set;
    QString operatorName;
    QString batch;
    QString serial;
    SeriesState currentState = SeriesState::Idle;
    SeriesCounters totals;
    std::optional<SeriesOutcome> outcome;
    QString currentNotice;
    ProductionRecord inProgress;   // the record of the encoder being configured and calibrated
    bool serialHandedOver = false;
    int calibrationPolls = 0;
    SeriesProgress currentProgress;
    std::int64_t setUpStartMs = 0;
    bool noKit = false;
};

// Whether an encoder of the family chosen on the main page answers now, by
// the same check as the encoder's connection (a read that fails is no answer).
bool EncoderAnswersNow();
// The SHA-256 of the set as the tool writes it, in hex: the same set gives the
// same hash whatever its file's spacing.
QString ParameterSetHash(const ParameterSet &set);

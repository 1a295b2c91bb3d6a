#pragma once
// The bench as the bench window runs it: one bench with its kits, the one
// encoder on the first kit's wires (or none), its decoded traffic, and the
// wall-clock follower for real-time runs. The window's controls act through
// these operations; they hold no Qt and are usable on their own.
#include "bench/Bench.h"
#include "bench/WallClockFollower.h"
#include "bench/encoders/DecodedLog.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace bench {

enum class EncoderFamily { None, Line, Register };

class BenchSession {
public:
    static constexpr std::size_t kMaxKits = 4;
    static constexpr std::size_t kRecentTransactions = 200;

    // One plugged kit with the default description, a still shaft, the given encoder.
    explicit BenchSession(EncoderFamily family = EncoderFamily::Line);
    ~BenchSession();
    BenchSession(const BenchSession &) = delete;
    BenchSession &operator=(const BenchSession &) = delete;

    Bench &bench() { return bench_; }
    Nanos now() const { return bench_.now(); }

    // --- time ---
    // Real time: the virtual clock follows the wall clock (interactive runs);
    // off, it moves only with the emulation and the tool's waits (tests).
    void setRealTime(bool on);
    bool realTime() const { return bench_.realTime(); }
    WallClockFollower &follower() { return follower_; }
    // Lets idle time pass when running in real time.
    void followWallClock();

    // --- kits (all share the description and the plug) ---
    // 0 to kMaxKits; kits come and go at the end of the list, the encoder
    // stays on the first one.
    void setKitCount(std::size_t count);
    std::size_t kitCount() const { return bench_.kitCount(); }
    // Replaces every kit with one carrying this description (as a kit with
    // other firmware would be plugged in); open handles turn stale.
    void setKitDescription(const std::string &description);
    const std::string &kitDescription() const { return description_; }
    void setKitsPlugged(bool plugged);
    bool kitsPlugged() const { return plugged_; }
    // Every kit leaves the bus `delay` into the tool's next action (virtual time).
    void pullKitsIntoNextAction(Nanos delay);
    // On: every kit after the first has an encoder of its own on its wires,
    // of the first one's family, fresh as delivered (several kits set up at
    // once). They log apart from the first one's, which the window shows.
    void setEncoderOnEveryKit(bool on);
    bool encoderOnEveryKit() const { return everyKit_; }
    // The encoder on this kit's wires (0 is the first one's); nullptr when none.
    WireDevice *encoderOnKit(std::size_t index);

    // --- encoder ---
    // A fresh encoder as delivered replaces the one on the wires.
    void setEncoderFamily(EncoderFamily family);
    EncoderFamily encoderFamily() const { return family_; }
    LineEncoder *lineEncoder() { return line_.get(); }
    RegisterEncoder *registerEncoder() { return register_.get(); }
    void powerCycleEncoder();

    // --- shaft (none without an encoder) ---
    Shaft *shaft();
    // The shaft's angle within its turn, 0 to 360 degrees.
    double shaftAngleDegrees();
    // Turns the shaft the short way to this angle; the speed carries on.
    void turnShaftTo(double degrees);
    void setShaftRpm(double rpm);
    double shaftRpm();

    // --- pin trace of the first kit (it ends when that kit goes or is replaced) ---
    bool startTrace(const std::string &path);
    // False when the trace could not be written in full (traceFailure() says why).
    bool stopTrace();
    // Why the trace being recorded, or the last one, could not be written; empty when all is well.
    std::string traceFailure();
    // The failure once, for whoever reports it first (the window or the end of
    // the program); empty afterwards and while all is well.
    std::string takeTraceFailureToReport();
    bool tracing();
    const std::string &tracePath() const { return tracePath_; }

    // --- what the encoder decoded ---
    // Moves what the encoder decoded since the last call into the recent list
    // (the oldest fall off); returns how many lines came in.
    std::size_t collectTransactions();
    const std::deque<std::string> &recentTransactions() const { return recent_; }
    DecodedLog &decodedLog() { return log_; }

private:
    WireDevice *encoderDevice();
    void attachEncoder();
    void detachEncoder();
    void addKit();
    // The other kits' encoders: as many as the kits after the first while
    // every kit has one, of the first one's family.
    void matchOtherEncoders();
    void dropOtherEncoders(std::size_t keep);

    Bench bench_;
    WallClockFollower follower_;
    DecodedLog log_;
    EncoderFamily family_ = EncoderFamily::None;
    std::unique_ptr<LineEncoder> line_;
    std::unique_ptr<RegisterEncoder> register_;
    bool attached_ = false;
    std::string description_ = kDefaultKitDescription;
    bool plugged_ = true;
    std::string tracePath_;
    bool traceFailureReported_ = false;
    std::deque<std::string> recent_;
    bool everyKit_ = false;
    std::vector<std::unique_ptr<WireDevice>> otherEncoders_; // [i] on kit i + 1
};

} // namespace bench

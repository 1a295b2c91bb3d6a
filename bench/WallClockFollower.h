#pragma once
// Keeps the virtual clock in step with the wall clock, for running the bench
// interactively (the bench window): virtual time = wall time + an offset, so
// the shaft spins and busy times pass while the tool idles.
//
// The emulation itself runs ahead of the wall clock (a byte shift or a read
// that waits for its bytes takes no real time). That lead is paid back by the
// next wait of the tool, as the hardware would have taken the time; a lead
// beyond kMaxLead (a long read time-out, say) is forgiven rather than frozen
// through, so the window never stops answering for long.
#include "bench/VirtualClock.h"

#include <functional>

namespace bench {

class WallClockFollower {
public:
    // Monotonic wall time in nanoseconds.
    using WallSource = std::function<Nanos()>;
    static constexpr Nanos kMaxLead = 2000 * kNanosPerMilli;

    explicit WallClockFollower(VirtualClock &clock, WallSource wall = SteadyWallNanos);

    // Follows from here: the clock as it stands now is the wall clock now.
    void restart();
    // Virtual time runs this many times as fast as the wall clock (1 = real
    // time); follows from here. A run of the encoder's waits then takes a
    // fraction of their length while keeping their order and overlap.
    void setSpeed(double timesRealTime);
    double speed() const { return speed_; }
    // The virtual moment the wall clock has reached.
    Nanos wallNow() const;
    // Lets idle time pass: the virtual clock moves up to the wall clock.
    void catchUp();
    struct Wait {
        Nanos realDuration = 0;  // how long to really wait
        Nanos virtualEnd = 0;    // where the virtual clock stands afterwards
    };
    // A wait of `duration` from now: it lasts until the wall clock reaches
    // its virtual end (less when the emulation ran ahead).
    Wait planWait(Nanos duration);
    // After that real wait: the clock stands at the wait's end, or at the
    // wall clock if the wait overslept.
    void finishWait(const Wait &wait);

    static Nanos SteadyWallNanos();

private:
    // Forgives the part of the emulation's lead beyond kMaxLead.
    void limitLead();

    VirtualClock &clock_;
    WallSource wall_;
    // Virtual time minus wall time; grows only when a lead is forgiven.
    Nanos offset_;
    Nanos wallStart_;
    double speed_ = 1.0;
};

} // namespace bench

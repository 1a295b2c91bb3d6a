#pragma once
// The encoder's shaft: an angle in revolutions that turns at a set speed on
// the virtual clock. Both encoder families read their position from one.
#include "bench/VirtualClock.h"

namespace bench {

class Shaft {
public:
    // Revolutions turned since the bench started, at time t (not wrapped:
    // 2.25 is a quarter turn past the second revolution; negative is
    // backwards).
    double revolutionsAt(Nanos t) const;

    // Puts the shaft at `revolutions` at time t; the speed carries on.
    void setPosition(Nanos t, double revolutions);
    // Speed from time t on; the angle reached until then is kept.
    void setSpeedRpm(Nanos t, double rpm);
    double speedRpm() const { return rpm_; }

private:
    Nanos since_ = 0;
    double revolutionsSince_ = 0.0;
    double rpm_ = 0.0;
};

} // namespace bench

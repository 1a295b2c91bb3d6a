#pragma once
// The interpolator's automatic calibration. While the kit control line is
// low the seven results (DGAIN, DOFFS, DOFFC, DPH words, AGAIN, AOFFS, AOFFC
// bytes, in the register window from 0x806C) move towards their targets in
// large steps and then wobble within +/-2 of them; while it is high they hold.
#include "bench/VirtualClock.h"
#include "bench/encoders/MicrocontrollerMemory.h"

#include <array>
#include <cstdint>

namespace bench {

class InterpolatorCalibration {
public:
    static constexpr int kResults = 7;
    static constexpr Nanos kDefaultStepPeriod = 20 * kNanosPerMilli;
    // How far an unsettled result moves at every step.
    static constexpr int kUnsettledJump = 7;

    InterpolatorCalibration();

    // Line address and width of result i (0 = DGAIN ... 6 = AOFFC).
    static std::uint16_t resultAddress(int i);
    static bool resultIsWord(int i) { return i < 4; }

    void setTarget(int i, std::uint16_t value) { targets_[i] = value; }
    std::uint16_t target(int i) const { return targets_[i]; }
    // A result that never settles: it keeps moving by kUnsettledJump per step.
    void setNeverSettles(int i, bool on) { neverSettles_[i] = on; }
    void setStepPeriod(Nanos period) { stepPeriod_ = period ? period : 1; }

    // Runs the steps due until t, then follows the control line's level.
    void controlLineChanged(Nanos t, bool high, MicrocontrollerMemory &memory);
    // Runs the steps due until t.
    void advanceTo(Nanos t, MicrocontrollerMemory &memory);
    bool running() const { return running_; }

private:
    void step(MicrocontrollerMemory &memory, std::uint64_t steps);
    int noise();

    std::array<std::uint16_t, kResults> targets_;
    std::array<bool, kResults> neverSettles_{};
    Nanos stepPeriod_ = kDefaultStepPeriod;
    bool running_ = false;
    Nanos lastStep_ = 0;
    std::uint32_t noiseState_ = 0x2545F491u;
};

} // namespace bench

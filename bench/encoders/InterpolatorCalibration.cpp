/*
 * Emulates the interpolator's self-calibration as seven values in the encoder's memory that move
 * towards their targets. Time advances only through advanceTo(), which runs the whole step periods
 * elapsed since lastStep_. controlLineChanged() first catches up under the old level and then
 * switches running on or off. Each step halves the distance to the target until it is within the
 * noise amplitude, and from then on redraws the value as the target plus xorshift noise. Results
 * marked as never settling instead drift by a fixed jump per step.
 */
#include "bench/encoders/InterpolatorCalibration.h"

#include <algorithm>

namespace bench {

namespace {

// Values a calibration of a healthy sensor ends near.
constexpr std::array<std::uint16_t, InterpolatorCalibration::kResults> kDefaultTargets = {
    8000, 120, 65530, 31, 131, 12, 250};

// Past this many steps in one go every result has long converged; further
// steps would only redraw the noise.
constexpr std::uint64_t kConvergenceSteps = 64;

// Noise lies in [-2, 2]: modulo 5, minus 2.
constexpr int kNoiseAmplitude = 2;

} // namespace

InterpolatorCalibration::InterpolatorCalibration() : targets_(kDefaultTargets) {}

std::uint16_t InterpolatorCalibration::resultAddress(int i)
{
    // Words sit two bytes apart at base+0, 2, 4 and 6, and bytes follow at base+8, 9 and 10, so i
    // = 5 maps to base+9.
    return i < 4 ? std::uint16_t(line_address::kCalibrationResults + 2 * i)
                 : std::uint16_t(line_address::kCalibrationResults + 8 + (i - 4));
}

void InterpolatorCalibration::controlLineChanged(Nanos t, bool high, MicrocontrollerMemory &memory)
{
    // Steps due up to t are run under the old level before it changes.
    advanceTo(t, memory);
    const bool run = !high;
    // Restarting sets the step clock to t, so time spent holding is never counted as steps.
    if (run && !running_)
        lastStep_ = t;
    running_ = run;
}

void InterpolatorCalibration::advanceTo(Nanos t, MicrocontrollerMemory &memory)
{
    if (!running_ || t <= lastStep_)
        return;
    // Only whole periods count. With 20 ms steps, 50 ms elapsed gives 2 steps and moves lastStep_
    // by 40 ms, carrying 10 ms to the next call.
    const std::uint64_t steps = (t - lastStep_) / stepPeriod_;
    if (steps == 0)
        return;
    lastStep_ += steps * stepPeriod_;
    step(memory, steps);
}

int InterpolatorCalibration::noise()
{
    // xorshift32: reproducible runs.
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    return int(noiseState_ % (2 * kNoiseAmplitude + 1)) - kNoiseAmplitude;
}

void InterpolatorCalibration::step(MicrocontrollerMemory &memory, std::uint64_t steps)
{
    // Capping the loop keeps a long gap cheap; beyond 64 steps the result is already in the noise.
    const std::uint64_t converging = std::min(steps, kConvergenceSteps);
    for (int i = 0; i < kResults; ++i) {
        const std::uint16_t address = resultAddress(i);
        const bool word = resultIsWord(i);
        const std::uint32_t mask = word ? 0xFFFFu : 0xFFu;
        std::int64_t value = word ? memory.word(address) : memory.byte(address);

        if (neverSettles_[i]) {
            // steps is reduced modulo 0x10000 before multiplying, and the mask wraps the sum to
            // the result's width.
            value = (value + std::int64_t(steps % 0x10000) * kUnsettledJump) & mask;
        } else {
            for (std::uint64_t s = 0; s < converging; ++s) {
                const std::int64_t distance = std::int64_t(targets_[i]) - value;
                if (distance > kNoiseAmplitude || distance < -kNoiseAmplitude)
                    value += distance / 2;
                else
                    value = std::clamp<std::int64_t>(targets_[i] + noise(), 0, mask);
            }
        }
        if (word)
            memory.setWord(address, std::uint16_t(value));
        else
            memory.setByte(address, std::uint8_t(value));
    }
}

} // namespace bench

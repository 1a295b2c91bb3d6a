#pragma once
// The line-family microcontroller's transmitter: answers a read by pulling
// the line low in pulse-width cells timed by its own oscillator, from the end
// of the frame (the rising edge that closes its last cell). It does not look
// at the clock the tool drives: if the tool samples late or at another rate,
// or the oscillator drifts, the samples fall where they fall.
//
// The reply, counted in bit times: after a delay, a low start run, then one
// cell per bit, MSB first, each a released (high) phase followed by a low
// phase, then the line stays released.
#include "bench/VirtualClock.h"

#include <array>
#include <cstdint>
#include <optional>

namespace bench {

struct ReplyTiming {
    // The firmware's bit time: one sample of the tool's clock-in at the bus
    // clock of 60 MHz / (2 x 937), about 32.02 kHz.
    static constexpr double kNominalBitNanos = 2.0 * 937.0 / 60e6 * 1e9;

    // Bit times from the end of the frame to the start run. The frame's end
    // marker keeps the line driven high for 8 bit times and the tool's first
    // sample comes half a bit time later, so the start run begins in between.
    double delayBits = 8.25;
    int startLow = 4;
    int oneHigh = 12;
    int oneLow = 5;
    int zeroHigh = 5;
    int zeroLow = 12;

    bool operator==(const ReplyTiming &) const = default;
};

class PulseReplyShaper {
public:
    // Begin answering `bits` (16 bits, sent MSB first) with this timing, from
    // the frame's end at `frameEnd`, with a bit time of `bitNanos`.
    void start(Nanos frameEnd, std::uint16_t bits, const ReplyTiming &timing, double bitNanos);
    // Give up the reply and release the line.
    void stop() { active_ = false; }

    bool active() const { return active_; }
    // Whether the reply holds the line low at time t.
    bool pulling(Nanos t) const;
    // pulling() at each of times[first..7], which rise: bit 7 - k set where the
    // reply holds the line low. One pass over the edges, for a clocked byte.
    std::uint8_t pullingAtRisingTimes(const std::array<Nanos, 8> &times, int first) const;
    // The next moment after `after` at which the pull changes.
    std::optional<Nanos> nextChange(Nanos after) const;
    // When the reply is over (the line released for good).
    Nanos end() const { return edges_.back(); }

private:
    // Edge k starts run k; runs alternate low (even k) and high (odd k), the
    // last edge releases the line.
    static constexpr int kEdges = 1 + 2 * 16 + 1;
    std::array<Nanos, kEdges> edges_{};
    bool active_ = false;
};

} // namespace bench

#pragma once
// The line-family microcontroller's transmitter: answers a read by pulling
// the line low in pulse-width cells, one sample per bus clock of the tool's
// sampling. It follows the bus clock the tool drives (it changes the line
// only on falling clock edges, so every rising edge, where the tool samples,
// sees a settled level), which keeps the reply aligned however long the
// pause between the frame and the sampling is.
//
// The reply, counted in samples: a low start run, then one cell per bit, MSB
// first, each a released (high) phase followed by a low phase, then the line
// stays released.
#include "bench/VirtualClock.h"

#include <array>
#include <cstdint>

namespace bench {

struct ReplyTiming {
    // Falling clock edges from the end of the frame (the edge that starts the
    // end marker counts as the first) before the start run is pulled. The
    // frame's end marker is eight clocks, so 8 puts the start run on the
    // first sample.
    int delayEdges = 8;
    int startLow = 4;
    int oneHigh = 12;
    int oneLow = 5;
    int zeroHigh = 5;
    int zeroLow = 12;

    bool operator==(const ReplyTiming &) const = default;
};

class PulseReplyShaper {
public:
    // Begin answering `bits` (16 bits, sent MSB first) with this timing.
    void start(std::uint16_t bits, const ReplyTiming &timing);
    // The tool drove the clock low: move on by one sample.
    void clockFell();
    // Give up the reply and release the line.
    void stop() { active_ = false; pulling_ = false; }

    bool active() const { return active_; }
    bool pulling() const { return pulling_; }

private:
    static constexpr int kRuns = 1 + 2 * 16;
    std::array<int, kRuns> runs_{};  // lengths; even index low, odd index high
    bool active_ = false;
    bool pulling_ = false;
    int delayLeft_ = 0;
    int run_ = 0;
    int leftInRun_ = 0;
};

} // namespace bench

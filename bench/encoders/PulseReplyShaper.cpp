#include "bench/encoders/PulseReplyShaper.h"

namespace bench {

void PulseReplyShaper::start(std::uint16_t bits, const ReplyTiming &timing)
{
    // Runs alternate low/high; each cell is its high run then its low run.
    runs_[0] = timing.startLow;
    for (int i = 0; i < 16; ++i) {
        const bool one = (bits >> (15 - i)) & 1;
        runs_[1 + 2 * i] = one ? timing.oneHigh : timing.zeroHigh;
        runs_[2 + 2 * i] = one ? timing.oneLow : timing.zeroLow;
    }
    active_ = true;
    pulling_ = false;
    delayLeft_ = timing.delayEdges;
    run_ = -1;
    leftInRun_ = 0;
}

void PulseReplyShaper::clockFell()
{
    if (!active_)
        return;
    if (delayLeft_ > 0) {
        --delayLeft_;
        return;
    }
    while (leftInRun_ == 0) {
        ++run_;
        if (run_ >= kRuns) {
            stop();
            return;
        }
        leftInRun_ = runs_[run_];
    }
    --leftInRun_;
    pulling_ = (run_ % 2) == 0;
}

} // namespace bench

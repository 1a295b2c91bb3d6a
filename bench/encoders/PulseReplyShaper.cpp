#include "bench/encoders/PulseReplyShaper.h"

#include <algorithm>
#include <cmath>

namespace bench {

void PulseReplyShaper::start(Nanos frameEnd, std::uint16_t bits, const ReplyTiming &timing, double bitNanos)
{
    // Runs alternate low/high; each cell is its high run then its low run.
    std::array<int, kEdges - 1> runs{};
    runs[0] = timing.startLow;
    for (int i = 0; i < 16; ++i) {
        const bool one = (bits >> (15 - i)) & 1;
        runs[1 + 2 * i] = one ? timing.oneHigh : timing.zeroHigh;
        runs[2 + 2 * i] = one ? timing.oneLow : timing.zeroLow;
    }
    // Edges in whole bit times of the oscillator from the frame's end, so
    // rounding does not add up over the reply.
    double bitsFromEnd = timing.delayBits;
    for (int k = 0; k < kEdges; ++k) {
        edges_[k] = frameEnd + static_cast<Nanos>(std::llround(bitsFromEnd * bitNanos));
        if (k < kEdges - 1)
            bitsFromEnd += runs[k];
    }
    active_ = true;
}

bool PulseReplyShaper::pulling(Nanos t) const
{
    if (!active_ || t < edges_.front() || t >= edges_.back())
        return false;
    // The run that holds t: the last edge at or before it.
    const auto k = std::upper_bound(edges_.begin(), edges_.end(), t) - edges_.begin() - 1;
    return k % 2 == 0;
}

std::optional<Nanos> PulseReplyShaper::nextChange(Nanos after) const
{
    if (!active_)
        return std::nullopt;
    const auto next = std::upper_bound(edges_.begin(), edges_.end(), after);
    if (next == edges_.end())
        return std::nullopt;
    return *next;
}

} // namespace bench

#include "bench/encoders/PulseReplyShaper.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

std::uint8_t PulseReplyShaper::pullingAtRisingTimes(const std::array<Nanos, 8> &times, int first) const
{
    if (!active_ || times[7] < edges_.front() || times[first] >= edges_.back())
        return 0;
    // `passed`: the edges at or before the time asked; the reply pulls while
    // the last of them starts a low run (even index) and is not the release.
    auto passed =
        static_cast<std::size_t>(std::upper_bound(edges_.begin(), edges_.end(), times[first]) - edges_.begin());
    std::uint8_t pulled = 0;
    for (int k = first; k < 8; ++k) {
        while (passed < edges_.size() && edges_[passed] <= times[k])
            ++passed;
        if (passed > 0 && passed < edges_.size() && (passed - 1) % 2 == 0)
            pulled = static_cast<std::uint8_t>(pulled | (0x80u >> k));
    }
    return pulled;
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

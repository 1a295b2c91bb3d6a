#pragma once
// Virtual time of the bench: nanoseconds since the bench was made.
// Everything the emulated hardware does is placed on this clock, and the
// tool's fixed waits advance it when the bench stands in for the kit.
#include <cstdint>

namespace bench {

using Nanos = std::uint64_t;

constexpr Nanos kNanosPerMilli = 1'000'000;

class VirtualClock {
public:
    Nanos now() const { return now_; }
    // Time never runs backwards: advancing to an earlier moment does nothing.
    void advanceTo(Nanos t) { if (t > now_) now_ = t; }
    void advanceBy(Nanos d) { now_ += d; }

private:
    Nanos now_ = 0;
};

} // namespace bench

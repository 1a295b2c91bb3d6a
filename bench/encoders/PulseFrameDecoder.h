#pragma once
// The line-family microcontroller's receiver: recovers command, address and
// data from the level changes of the pulse-width line, the way firmware with
// a capture timer would. It knows the bus clock only from what it measures:
// the low lead-in is 336 clocks long and every bit cell 24 clocks (a 1 is
// 16 high then 8 low, a 0 is 8 high then 16 low), so the lead-in sets the
// clock estimate and each cell is judged by its length and its high share.
#include "bench/VirtualClock.h"

#include <cstdint>

namespace bench {

struct LineFrame {
    std::uint8_t command = 0;
    std::uint16_t address = 0;
    std::uint16_t data = 0;       // writes only
    double busPeriodNanos = 0.0;  // the clock period measured over the frame
    Nanos start = 0;              // when the lead-in's low began
};

class PulseFrameDecoder {
public:
    // A level change of the line as the bridge drives it. Returns true when
    // the change closed the last bit cell of a frame; frame() then holds it.
    bool dataChanged(Nanos t, bool high);
    const LineFrame &frame() const { return frame_; }

    // Forget any frame in progress (the microcontroller restarted).
    void reset();
    // Frames that got past their command byte and then broke off or carried
    // an unknown command; lead-in candidates that never formed a cell are
    // not counted.
    unsigned rejectedFrames() const { return rejectedFrames_; }

    static constexpr int kLeadInClocks = 336;
    static constexpr int kCellClocks = 24;

private:
    bool closeCell(Nanos t);
    void startCandidate(Nanos riseTime, Nanos lowLength);
    void abandon();

    bool high_ = true;
    Nanos fallTime_ = 0;
    Nanos cellStart_ = 0;
    bool inFrame_ = false;
    double periodNanos_ = 0.0;
    int bitsReceived_ = 0;
    int bitsExpected_ = 0;
    std::uint64_t bits_ = 0;
    unsigned rejectedFrames_ = 0;
    LineFrame frame_;
};

} // namespace bench

#pragma once
// A stand-in for the kit's bridge in the encoder tests: turns byte patterns
// and pin states into level changes at a given bus clock, the way the MPSSE
// engine shifts them (each bit: falling clock edge carrying the new data bit,
// then the rising edge half a period later; a pin-state command lasts
// 200 ns), and samples the data line at rising edges as a clock-in does.
#include "bench/WireDevice.h"

#include <cstdint>
#include <vector>

namespace bench::test {

// A millisecond of bench time, for the encoders' waits.
constexpr Nanos kMs = kNanosPerMilli;

class LevelDriver {
public:
    static constexpr Nanos kPinStateNanos = 200;

    LevelDriver(WireDevice &device, unsigned divisor, Nanos start = kNanosPerMilli);

    Nanos now() const { return Nanos(timeNanos_); }
    double periodNanos() const { return periodNanos_; }
    unsigned divisor() const { return divisor_; }
    BridgeLines lines() const { return lines_; }

    // `count` pin-state commands leaving the lines at these levels.
    void pinStates(bool clock, bool data, unsigned count = 1);
    // Clock bytes out, MSB first, data changing with the falling edge.
    void shiftOut(const std::vector<std::uint8_t> &bytes);
    // Clock `count` bytes in: the data line as the wire shows it (bridge side
    // and device pull) at each rising edge, one bool per sample (true = high).
    std::vector<bool> shiftIn(unsigned count);
    // The bridge keeps its levels for this long.
    void idle(Nanos duration) { timeNanos_ += double(duration); }

    // The wire's data level now.
    bool dataLine() { return lines_.data && !device_.pullsDataLow(now()); }

private:
    void change(BridgeLines lines);

    WireDevice &device_;
    unsigned divisor_;
    double periodNanos_;
    double timeNanos_;
    BridgeLines lines_;
};

// The transmit pattern of a line frame: 42 low lead-in bytes, three pattern
// bytes per frame bit (FF, FF or 00 for the bit, 00), then the end marker FF.
std::vector<std::uint8_t> lineFramePattern(std::uint8_t command, std::uint16_t address,
                                           std::uint16_t data = 0);

// A read transaction: frame, then 50 sampled bytes (400 samples).
std::vector<bool> lineRead(LevelDriver &bridge, std::uint8_t command, std::uint16_t address);
void lineWrite(LevelDriver &bridge, std::uint8_t command, std::uint16_t address, std::uint16_t data);

// The reply decoder the tool applies to the 400 samples, written from the
// protocol description: start low run 1..7, cells of high 3..7/low 8..16 (0)
// or high 8..16/low 3..7 (1) closed by a rising edge, complete once two bytes
// are in and the line has stayed high for more than 24 samples; more than 40
// high samples before two bytes fail.
struct DecodedReply {
    bool ok = false;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};
DecodedReply decodeReply(const std::vector<bool> &samples);

// SampleRun lengths of the samples: {level, length} in order.
struct SampleRun {
    bool high;
    int length;
    bool operator==(const SampleRun &) const = default;
};
std::vector<SampleRun> runLengths(const std::vector<bool> &samples);

// Two-wire master waveforms (N = divisor; phases of N/12 and N/24 pin-state
// commands), each transaction framed like the tool does it: both high, start,
// bytes with acknowledge clocks and both lines low between bytes, optional
// stop, end hold of N clocks-low commands, then all lines released.
struct BusOptions {
    bool withStop = false;
};
// Returns, per byte, whether the data line read low in its acknowledge clock.
std::vector<bool> busWrite(LevelDriver &bridge, const std::vector<std::uint8_t> &bytes,
                           BusOptions options = {});
// Address byte 0xA1 with start, then one byte clocked in with the
// acknowledge clock left released (no acknowledge); returns the byte read.
std::uint8_t busRead(LevelDriver &bridge, std::uint8_t addressByte = 0xA1);
// Select then read, as a register read is done.
std::uint8_t busReadRegister(LevelDriver &bridge, std::uint8_t reg);

} // namespace bench::test

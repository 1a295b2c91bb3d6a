/*
 * A simulated bridge that drives a WireDevice directly on its own time line. Each real line change
 * is reported to the device with the current time. Pin-state commands advance time by
 * kPinStateNanos each, and shifted bits advance half a bus period per edge. Free helpers build
 * line-family frames, decode sampled replies, split samples into runs, and compose two-wire start,
 * byte, acknowledge and stop sequences from these primitives. Time only moves forward, so a
 * waveform is built by calling them in order.
 */
#include "LevelDriver.h"

namespace bench::test {

// Period is 2(1 + divisor) / 60 MHz in nanoseconds: 299 gives 10,000 ns (100 kHz), 936 about
// 31,233 ns, 29 gives 1,000 ns; kept as double so half periods do not round.
LevelDriver::LevelDriver(WireDevice &device, unsigned divisor, Nanos start)
    : device_(device), divisor_(divisor),
      periodNanos_(2.0 * (1.0 + divisor) / 60e6 * 1e9), timeNanos_(double(start))
{
}

void LevelDriver::change(BridgeLines lines)
{
    // Only real changes reach the device, so repeating a pin state just extends time without a
    // spurious edge.
    if (lines.clock == lines_.clock && lines.data == lines_.data)
        return;
    lines_ = lines;
    device_.bridgeChanged(now(), lines_);
}

void LevelDriver::pinStates(bool clock, bool data, unsigned count)
{
    // A count of zero neither changes lines nor advances time, so an n/24 phase vanishes when the
    // divisor is below 24.
    if (count == 0)
        return;
    change({clock, data});
    timeNanos_ += double(kPinStateNanos) * count;
}

void LevelDriver::shiftOut(const std::vector<std::uint8_t> &bytes)
{
    for (std::uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            // Data is set while the clock is low and held as the clock rises half a period later,
            // most significant bit first.
            change({false, bool((byte >> bit) & 1)});
            timeNanos_ += periodNanos_ / 2;
            change({true, lines_.data});
            timeNanos_ += periodNanos_ / 2;
        }
    }
}

std::vector<bool> LevelDriver::shiftIn(unsigned count)
{
    std::vector<bool> samples;
    samples.reserve(count * 8);
    for (unsigned i = 0; i < count * 8; ++i) {
        change({false, lines_.data});
        timeNanos_ += periodNanos_ / 2;
        change({true, lines_.data});
        // The sample is taken right at the rising edge, after the device has been told of it, with
        // data still at its last driven level.
        samples.push_back(dataLine());
        timeNanos_ += periodNanos_ / 2;
    }
    return samples;
}

std::vector<std::uint8_t> lineFramePattern(std::uint8_t command, std::uint16_t address,
                                           std::uint16_t data)
{
    // Bit 0x40 clear marks a write of 40 bits (command, address, data); a read sends only the top
    // 24, command and address.
    const bool write = (command & 0x40) == 0;
    const int frameBits = write ? 40 : 24;
    const std::uint64_t bits = (std::uint64_t(command) << 32) | (std::uint64_t(address) << 16) | data;
    // 42 zero bytes of lead-in, then three bytes per frame bit (0xFF, the bit as 0xFF or 0x00,
    // 0x00) and a closing 0xFF: 163 bytes for a write, 115 for a read.
    std::vector<std::uint8_t> pattern(42, 0x00);
    for (int k = 0; k < frameBits; ++k) {
        const bool one = (bits >> (39 - k)) & 1;
        pattern.push_back(0xFF);
        pattern.push_back(one ? 0xFF : 0x00);
        pattern.push_back(0x00);
    }
    pattern.push_back(0xFF);
    return pattern;
}

std::vector<bool> lineRead(LevelDriver &bridge, std::uint8_t command, std::uint16_t address)
{
    bridge.pinStates(true, true);
    bridge.shiftOut(lineFramePattern(command, address));
    // Fifty bytes give 400 samples of the reply.
    return bridge.shiftIn(50);
}

void lineWrite(LevelDriver &bridge, std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    bridge.pinStates(true, true);
    bridge.shiftOut(lineFramePattern(command, address, data));
}

// At each rising edge the preceding runs classify a cell: the first low run is the start (1 to 7
// samples), then high 3–7 plus low 8–16 is 0 and high 8–16 plus low 3–7 is 1. A high 5 then low 12
// gives 0; samples beginning high fail, since previous starts false.
DecodedReply decodeReply(const std::vector<bool> &samples)
{
    std::uint8_t bytes[5] = {};
    bool waitingForStart = true, complete = false, failed = false, previous = false;
    int highRun = 0, lowRun = 0, byteIndex = 0, bitIndex = 7;
    for (bool sample : samples) {
        if (sample && !previous) {
            if (waitingForStart) {
                if (lowRun < 1 || lowRun > 7)
                    failed = true;
                waitingForStart = false;
            } else {
                int bit = -1;
                if (highRun >= 3 && highRun <= 7 && lowRun >= 8 && lowRun <= 16)
                    bit = 0;
                else if (highRun >= 8 && highRun <= 16 && lowRun >= 3 && lowRun <= 7)
                    bit = 1;
                else
                    failed = true;
                if (!failed && byteIndex < 5) {
                    if (bit == 1)
                        bytes[byteIndex] |= std::uint8_t(1 << bitIndex);
                    if (--bitIndex < 0) {
                        bitIndex = 7;
                        ++byteIndex;
                    }
                }
            }
            highRun = lowRun = 0;
        }
        (sample ? highRun : lowRun) += 1;
        previous = sample;
        // Done once two bytes are in and the line has stayed high over 24 samples; a high run over
        // 40 before that fails the read.
        if (byteIndex >= 2 && highRun > 24)
            complete = true;
        if (byteIndex < 2 && highRun > 40)
            failed = true;
    }
    // Only the first two bytes are returned; once failed, a read never counts as ok.
    return {!failed && complete, bytes[0], bytes[1]};
}

// For example, low, low, high, low gives runs of 2 low, 1 high, 1 low.
std::vector<SampleRun> runLengths(const std::vector<bool> &samples)
{
    std::vector<SampleRun> runs;
    for (bool sample : samples) {
        if (runs.empty() || runs.back().high != sample)
            runs.push_back({sample, 0});
        ++runs.back().length;
    }
    return runs;
}

namespace {

// Returns whether the data line was low in the clock's high phase.
bool acknowledgeClock(LevelDriver &bridge, unsigned n)
{
    bridge.pinStates(false, true, n / 12);  // clock low, data released
    bridge.pinStates(true, true, n / 12);   // clock high, data released
    // Read at the end of the high phase, since pinStates advances time after the change.
    const bool acknowledged = !bridge.dataLine();
    bridge.pinStates(false, true, n / 12);
    return acknowledged;
}

void startCondition(LevelDriver &bridge, unsigned n)
{
    // One extra command keeps the idle phase even when n/12 is zero.
    bridge.pinStates(true, true, 1 + n / 12);
    bridge.pinStates(true, false, n / 24);   // data low under high clock
    bridge.pinStates(false, false, n / 24);  // both low
}

void endOfTransaction(LevelDriver &bridge, unsigned n, bool withStop)
{
    if (withStop) {
        bridge.pinStates(false, false, n / 24);
        bridge.pinStates(true, false, n / 24);
        bridge.pinStates(true, true, n / 24);
        bridge.pinStates(true, true, 1);  // all released
    }
    bridge.pinStates(false, true, n);  // end hold
}

} // namespace

std::vector<bool> busWrite(LevelDriver &bridge, const std::vector<std::uint8_t> &bytes,
                           BusOptions options)
{
    const unsigned n = bridge.divisor();
    std::vector<bool> acknowledged;
    startCondition(bridge, n);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            bridge.pinStates(false, false);  // both low between bytes
        bridge.shiftOut({bytes[i]});
        acknowledged.push_back(acknowledgeClock(bridge, n));
    }
    endOfTransaction(bridge, n, options.withStop);
    bridge.pinStates(true, true);  // lines released, pulled up
    return acknowledged;
}

std::uint8_t busRead(LevelDriver &bridge, std::uint8_t addressByte)
{
    const unsigned n = bridge.divisor();
    startCondition(bridge, n);
    bridge.shiftOut({addressByte});
    acknowledgeClock(bridge, n);
    endOfTransaction(bridge, n, false);
    // The clock-in leaves the data pin released.
    const std::vector<bool> samples = bridge.shiftIn(1);
    acknowledgeClock(bridge, n);
    endOfTransaction(bridge, n, false);
    bridge.pinStates(true, true);
    std::uint8_t value = 0;
    // Samples arrive most significant first: 1,0,1,1,0,0,0,0 makes 0xB0.
    for (bool sample : samples)
        value = std::uint8_t((value << 1) | (sample ? 1 : 0));
    return value;
}

std::uint8_t busReadRegister(LevelDriver &bridge, std::uint8_t reg)
{
    // The pointer write ends without a stop, so the read's start follows as a repeated start.
    busWrite(bridge, {0xA0, reg});
    return busRead(bridge);
}

} // namespace bench::test

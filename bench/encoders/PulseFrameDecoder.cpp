#include "bench/encoders/PulseFrameDecoder.h"

#include <cmath>

namespace bench {

namespace {

// A bus clock between 1 kHz and 500 kHz: anything else is not a lead-in.
constexpr double kShortestPeriodNanos = 2'000.0;
constexpr double kLongestPeriodNanos = 1'000'000.0;
// A cell may be this much shorter or longer than 24 measured clocks.
constexpr double kCellLengthTolerance = 0.25;
// High share of a cell: nominally 2/3 for a 1 and 1/3 for a 0. Shares near
// one half are ambiguous and rejected, as are slivers at either end.
constexpr double kOneShareMin = 0.55, kOneShareMax = 0.80;
constexpr double kZeroShareMin = 0.20, kZeroShareMax = 0.45;

int frameBitsFor(std::uint8_t command)
{
    switch (command) {
    case 0x80: case 0xA0: return 40;  // command, address, data
    case 0xC0: case 0xE0: return 24;  // command, address
    default: return 0;
    }
}

} // namespace

bool PulseFrameDecoder::dataChanged(Nanos t, bool high)
{
    if (high == high_)
        return false;
    high_ = high;
    if (!high) {
        fallTime_ = t;
        return false;
    }
    const Nanos lowLength = t - fallTime_;
    if (inFrame_) {
        if (closeCell(t))
            return true;
        if (inFrame_)
            return false;
    }
    // Not part of a frame (any more): this low phase may have been a lead-in.
    startCandidate(t, lowLength);
    return false;
}

bool PulseFrameDecoder::closeCell(Nanos t)
{
    const double cell = double(t - cellStart_);
    const double highPart = double(fallTime_ - cellStart_);
    const double nominal = kCellClocks * periodNanos_;
    if (std::fabs(cell - nominal) > nominal * kCellLengthTolerance) {
        abandon();
        return false;
    }
    const double share = highPart / cell;
    int bit;
    if (share >= kOneShareMin && share <= kOneShareMax)
        bit = 1;
    else if (share >= kZeroShareMin && share <= kZeroShareMax)
        bit = 0;
    else {
        abandon();
        return false;
    }
    // Track a clock that drifts slowly, as a resynchronising receiver does.
    periodNanos_ = 0.75 * periodNanos_ + 0.25 * (cell / kCellClocks);
    bits_ = (bits_ << 1) | std::uint64_t(bit);
    ++bitsReceived_;
    cellStart_ = t;

    if (bitsReceived_ == 8) {
        bitsExpected_ = frameBitsFor(std::uint8_t(bits_));
        if (bitsExpected_ == 0) {
            abandon();
            return false;
        }
    }
    if (bitsReceived_ < 8 || bitsReceived_ < bitsExpected_)
        return false;

    const int dataBits = bitsExpected_ - 24;
    frame_.command = std::uint8_t(bits_ >> (16 + dataBits));
    frame_.address = std::uint16_t(bits_ >> dataBits);
    frame_.data = dataBits ? std::uint16_t(bits_) : 0;
    frame_.busPeriodNanos = periodNanos_;
    inFrame_ = false;
    return true;
}

void PulseFrameDecoder::startCandidate(Nanos riseTime, Nanos lowLength)
{
    const double period = double(lowLength) / kLeadInClocks;
    if (period < kShortestPeriodNanos || period > kLongestPeriodNanos)
        return;
    inFrame_ = true;
    periodNanos_ = period;
    frame_.start = riseTime - lowLength;
    cellStart_ = riseTime;
    bitsReceived_ = 0;
    bitsExpected_ = 0;
    bits_ = 0;
}

void PulseFrameDecoder::abandon()
{
    if (bitsReceived_ >= 8)
        ++rejectedFrames_;
    inFrame_ = false;
}

void PulseFrameDecoder::reset()
{
    // The line's level is not the microcontroller's state: keep tracking it.
    inFrame_ = false;
    bitsReceived_ = 0;
}

} // namespace bench

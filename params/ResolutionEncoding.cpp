// The resolution's ranges and its encodings on either family.
#include "params/OutputParameters.h"
#include "link/EncoderMap.h"

namespace {
constexpr std::int64_t LineCountMax = 65536;       // 16384 pulses
constexpr std::int64_t RegisterCountMax = 262144;  // 65536 pulses, 18 bits

// The comparisons are made on the count 4 x p, in 64 bits so that no typed
// value wraps into the range.
AppliedPulses Limit(std::int32_t typed, std::int64_t countMax, bool topIncluded)
{
    const std::int64_t count = std::int64_t{typed} * 4;
    if (count < 4)
        return {1, true};
    if (count > countMax || (topIncluded && count == countMax))
        return {static_cast<std::int32_t>(countMax / 4), true};
    return {typed, false};
}
} // namespace

// A typed 16384 counts as limited on the line family: the field is rewritten
// with the same text, which changes nothing the user sees.
AppliedPulses LimitLinePulses(std::int32_t typed) { return Limit(typed, LineCountMax, true); }

AppliedPulses LimitRegisterPulses(std::int32_t typed) { return Limit(typed, RegisterCountMax, false); }

std::uint16_t LineResolutionWord(std::uint32_t count) { return static_cast<std::uint16_t>(count & 0xFFFF); }

std::uint32_t LineResolutionFromWord(std::uint16_t word) { return word == 0 ? 65536u : word; }

RegisterResolutionFields ComposeRegisterResolution(std::uint32_t n, std::uint8_t reg17)
{
    return {static_cast<std::uint8_t>(n & ResolutionLowMiddleBits),
            static_cast<std::uint8_t>((n >> ResolutionMiddleShift) & ResolutionLowMiddleBits),
            static_cast<std::uint8_t>((reg17 & ~ResolutionHighBits) | ((n >> ResolutionHighShift) & ResolutionHighBits))};
}

std::uint8_t FastestRegisterSpeedBits(std::uint32_t n)
{
    if (n > 131071)
        return 0 << SpeedBitsShift;
    if (n > 65535)
        return 1 << SpeedBitsShift;
    return 2 << SpeedBitsShift;
}

std::int32_t WithLimitMargin(std::int64_t frequency) { return static_cast<std::int32_t>(frequency * 11 / 10); }

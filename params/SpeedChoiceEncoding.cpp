// The frequency limit behind each maximum-speed entry and its encodings.
#include "params/OutputParameters.h"
#include "link/EncoderMap.h"

#include <algorithm>

namespace {
constexpr std::int32_t LimitAt100kHz = 110000;
constexpr std::int32_t LimitAt300kHz = 330000;
constexpr std::int32_t LimitAt500kHz = 550000;
constexpr std::int32_t DividerClock = 6250000;
// The divider is one byte at 0x8055: slower limits are held at the slowest
// one the byte can express.
constexpr std::int32_t SlowestSpeedCode = 255;
} // namespace

std::int32_t SpeedChoiceLimit(int entryCount, int index, std::uint32_t lineResolution, std::int32_t currentLimit)
{
    // The output frequency at 12000 rpm, with the same margin as the fixed limits.
    const std::uint32_t topFrequency = ((lineResolution * 12000u) >> 2) / 60u;
    const std::int32_t topLimit = WithLimitMargin(topFrequency);
    switch (entryCount) {
    case 1:
        if (index == 0)
            return std::min(topLimit, LimitAt100kHz);
        break;
    case 2:
        if (index == 0)
            return LimitAt100kHz;
        if (index == 1)
            return std::min(topLimit, LimitAt300kHz);
        break;
    case 3:
        if (index == 0)
            return LimitAt100kHz;
        if (index == 1)
            return LimitAt300kHz;
        if (index == 2)
            return std::min(topLimit, LimitAt500kHz);
        break;
    default:
        break;
    }
    return currentLimit;
}

std::int32_t SpeedCodeForLimit(std::int32_t limit)
{
    return std::clamp(DividerClock / limit - 1, 0, SlowestSpeedCode);
}

std::uint8_t ComposeRegisterSpeed(std::uint8_t reg14, int index)
{
    // Entries 1 and 2 have a code of their own; entry 0 and any other are 0.
    std::uint8_t speedBits = 0;
    if (index == 1 || index == 2)
        speedBits = static_cast<std::uint8_t>(index << SpeedBitsShift);
    return static_cast<std::uint8_t>(speedBits | (reg14 & ~(ParityBit | SpeedBits)));
}

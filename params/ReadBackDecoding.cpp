// What the read-backs make of the encoder's bytes, apart from the window.
#include "params/Params.h"
#include "link/EncoderMap.h"

#include <cstdlib>

int LineDirectionIndex(std::uint16_t indexLengthByte, std::uint16_t directionCode)
{
    // The direction byte's code for "Standard" depends on the index length.
    if (indexLengthByte == IndexLength90Byte && directionCode == StandardDirectionWith90Code)
        return 0;
    if (indexLengthByte == IndexLength180Byte && directionCode == StandardDirectionWith180Code)
        return 0;
    if ((indexLengthByte == IndexLength90Byte || indexLengthByte == IndexLength180Byte) &&
        directionCode == InvertedDirectionCode)
        return 1;
    return -1;
}

int LineSpeedEntryFor(int entryCount, std::int32_t dividerCode, std::int32_t maxFrequencyLimit)
{
    // 1.1 times the entries' nominal limits of 100 and 300 kHz.
    constexpr std::int64_t FirstLimit = 110000;
    constexpr std::int64_t SecondLimit = 330000;
    const std::int64_t frequency = 6250000 / (std::int64_t{dividerCode} + 1);
    const std::int64_t toFirst = std::llabs(frequency - FirstLimit);
    const std::int64_t toSecond = std::llabs(frequency - SecondLimit);
    const std::int64_t toTop = std::llabs(frequency - maxFrequencyLimit);
    switch (entryCount) {
    case 1:
        return 0;
    case 2:
        return toFirst < toTop ? 0 : 1;
    case 3:
        if (toFirst < toSecond && toFirst < toTop)
            return 0;
        return toSecond < toTop ? 1 : 2;
    default:
        return -1;
    }
}

int RegisterSpeedEntryFor(std::uint8_t register14, int entryCount)
{
    switch ((register14 & SpeedBits) >> SpeedBitsShift) {
    case 0:
        return entryCount > 0 ? 0 : -1;
    case 1:
        return entryCount > 1 ? 1 : -1;
    case 2:
        return entryCount > 2 ? 2 : -1;
    default:
        return -1;
    }
}

std::int32_t RegisterResolutionOf(std::uint8_t register15, std::uint8_t register16, std::uint8_t register17)
{
    // 18 bits holding 4 x pulses - 1, seven bits per register below bit 14.
    const std::int32_t raw = (register15 & ResolutionLowMiddleBits) |
                             (register16 & ResolutionLowMiddleBits) << ResolutionMiddleShift |
                             (register17 & ResolutionHighBits) << ResolutionHighShift;
    return (raw + 1) / 4;
}

void ComputeRegisterPositionScale(std::uint32_t count)
{
    // No count range to place (the resolution decoded to 0): keep the scale.
    if (count == 0 || count > PositionRange)
        return;
    std::int32_t shift = 0;
    std::uint32_t scaled = count;
    while (scaled * 2 <= PositionRange) {
        scaled *= 2;
        ++shift;
    }
    RegisterPositionShift = shift;
    RegisterPositionOffset = (PositionRange - scaled) / 2;
}

// The position display's arithmetic, apart from the window.
#include "window/Runtime.h"
#include "link/EncoderMap.h"
#include "params/Params.h"

std::uint32_t GrayToBinary(std::uint32_t x)
{
    x ^= x >> 16;
    x ^= x >> 8;
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    return x;
}

std::uint32_t CorrectLinePositionSign(std::uint32_t position, std::uint32_t lineResolution)
{
    // A negative count keeps its value modulo the resolution once it is
    // reduced as an unsigned number.
    if ((position & 0x80000000u) == 0 || lineResolution == 0)
        return position;
    const std::uint64_t wrap = (std::uint64_t{1} << 32) % lineResolution;
    return position - static_cast<std::uint32_t>(wrap);
}

std::uint32_t LinePositionPulses(std::uint32_t position, std::uint32_t lineResolution, bool standard)
{
    if (lineResolution != 0)
        position %= lineResolution;
    // Four counts per pulse.
    if (standard)
        return position >> 2;
    return (lineResolution - position - 1) >> 2;
}

QString PositionWordText(std::uint32_t position)
{
    return QStringLiteral("0x") + IntToHex(position >> 16, 4) + QStringLiteral("   ") + IntToHex(position & 0xFFFF, 4);
}

std::uint32_t RegisterGrayPosition(std::uint8_t register19, std::uint8_t register20, std::uint8_t register21)
{
    return (std::uint32_t{register19} << PositionHighShift) | (std::uint32_t{register20} << PositionMiddleShift) |
           (std::uint32_t{register21} >> PositionLowBitsAt);
}

std::uint32_t ScaleRegisterPosition(std::uint32_t position, std::uint32_t offset, std::int32_t shift)
{
    // Below the offset the difference wraps to a value too large to be shown.
    return (position - offset) >> shift;
}

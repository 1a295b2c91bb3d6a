// How the output parameters are stored on either family.
#include "params/OutputParameters.h"
#include "link/EncoderMap.h"

std::uint8_t LineDirectionCode(std::uint16_t indexLengthByte, bool standard)
{
    // The inverted direction has a single code; the standard direction's code depends on whether
    // the index length byte is the 90-degree one.
    if (!standard)
        return InvertedDirectionCode;
    return indexLengthByte == IndexLength90Byte ? StandardDirectionWith90Code : StandardDirectionWith180Code;
}

std::uint8_t ComposeRegisterDirection(std::uint8_t reg7, bool standard)
{
    // Only the DirectionKeptBits of the held byte survive; the direction bit is added for the
    // standard direction.
    return static_cast<std::uint8_t>((standard ? StandardDirectionBit : 0x00) | (reg7 & DirectionKeptBits));
}

std::uint8_t ComposeRegisterIndexLength(std::uint8_t reg14, bool ninetyDegrees)
{
    // Clears the parity bit and the old 90-degree bit and keeps the rest of register 14, including
    // the speed bits, so the caller can add a fresh parity bit.
    return static_cast<std::uint8_t>((ninetyDegrees ? NinetyDegreesIndexBit : 0x00) |
                                     (reg14 & ~(ParityBit | NinetyDegreesIndexBit)));
}

std::uint8_t OutputCircuitByte(int itemIndex) { return itemIndex == 1 ? 1 : 0; }

std::uint32_t PositionWithinRevolution(std::uint32_t positionRaw, std::uint32_t heldResolution,
                                       std::uint32_t resolution)
{
    // A negative count keeps its residue once it is reduced as an unsigned number.
    if (positionRaw & 0x80000000u)
        positionRaw -= static_cast<std::uint32_t>((std::uint64_t{1} << 32) % heldResolution);
    // With a raw value of 0xFFFFFFFF (a count of -1) and a held resolution of 1000: 2^32 mod 1000
    // is 296, which gives 4294966999, and mod 1000 that is 999, the residue of -1.
    return positionRaw % resolution;
}

std::uint16_t IndexOffsetFor(std::uint32_t positionWithinRevolution, std::uint32_t resolution)
{
    // Widened to 64 bits so that the product with 16384 cannot overflow; position 250 of 1000, for
    // example, gives 4096, a quarter turn.
    return static_cast<std::uint16_t>(std::uint64_t{positionWithinRevolution} * 16384 / resolution);
}

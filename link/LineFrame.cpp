#include "link/Line.h"

std::uint8_t LineFrame[LineFrameSize];
int LineFrameLength = 0;

namespace {
constexpr int LeadInBytes = 42;   // 336 bus clocks low before the first cell
constexpr int CellBytes = 3;      // high third, data third, low third
constexpr std::uint8_t High = 0xFF;
constexpr std::uint8_t Low = 0x00;
constexpr std::uint8_t ReadFlag = 0x40;
// A write frame is the longest: command, address and data cells plus the end marker.
static_assert(LeadInBytes + CellBytes * (8 + 16 + 16) + 1 <= LineFrameSize);

int AppendBits(int position, std::uint32_t value, int bitCount)
{
    for (int bit = bitCount - 1; bit >= 0; --bit) {
        LineFrame[position++] = High;
        LineFrame[position++] = ((value >> bit) & 1U) ? High : Low;
        LineFrame[position++] = Low;
    }
    return position;
}
} // namespace

int BuildLineFrame(std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    int position = 0;
    while (position < LeadInBytes)
        LineFrame[position++] = Low;
    position = AppendBits(position, command, 8);
    position = AppendBits(position, address, 16);
    if ((command & ReadFlag) == 0)
        position = AppendBits(position, data, 16);
    LineFrame[position++] = High;  // end marker: the last cell's fall stays visible
    LineFrameLength = position;
    return position;
}

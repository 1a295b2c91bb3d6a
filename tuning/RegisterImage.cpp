// The interpolator register set the configuration writes and verifies.
#include "tuning/Tuning.h"

#include "window/Runtime.h"
#include "link/EncoderMap.h"

#include <algorithm>

// Holds the register values the configuration writes and verifies, with the window base in the
// extra last word. FillRegisterImage zeroes everything, sets the listed non-zero registers, then
// stores the base, which the sequencer subtracts from a line address to index the image.
std::uint32_t RegisterImage[RegisterImageSize + 1];
std::uint32_t RegisterWindowBase = RegisterWindowAddress;

namespace {
struct RegisterValue {
    int reg;
    std::uint32_t value;
};

// Only the non-zero entries; everything else in the image is 0.
constexpr RegisterValue ConfiguredRegisters[] = {
    {0x02, 0x9C}, {0x03, 0xE4},
    {0x04, 0x01}, {0x07, 0x10}, {0x08, 0x08}, {0x0A, 0x6C}, {0x0B, 0x05}, {0x0C, 0x87},
    {0x10, 0x20}, {0x12, 0x26}, {0x15, 0x1A}, {0x1B, 0x24}, {0x1F, 0x0A}, {0x20, 0x0A},
    {0x21, 0x0A}, {0x22, 0x10},
    {0x34, 0x02}, {0x42, 0x02}, {0x50, 0x02},
};
} // namespace

void FillRegisterImage()
{
    RegisterWindowBase = RegisterWindowAddress;
    std::fill(std::begin(RegisterImage), std::end(RegisterImage), 0u);
    for (const RegisterValue &entry : ConfiguredRegisters)
        RegisterImage[entry.reg] = entry.value;
    // Written after the fill, which zeroes this word too.
    RegisterImage[RegisterImageSize] = RegisterWindowBase;
}

QString RegisterLineText(std::uint16_t lineAddress, std::uint16_t reply)
{
    // Only the reply's low byte is shown, as two hex digits.
    return QStringLiteral("reg.0x") + IntToHex(lineAddress, 4) + QStringLiteral(" -> ") + IntToHex(reply & 0xFFu, 2);
}

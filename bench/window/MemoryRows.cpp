/*
 * Turns an encoder's state into text rows for the bench window's memory table: location, name,
 * current value and stored value. A line-family encoder yields its named locations, a computed
 * position count, the calibration results and the interpolator register window. A register-family
 * encoder yields one row per register. Values are shown in upper-case hex, zero-padded to the
 * field width.
 */
#include "bench/window/MemoryRows.h"

#include "bench/encoders/InterpolatorCalibration.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <array>
#include <cstdio>

namespace bench {

namespace {
// Zero-padded upper-case hex with a 0x prefix; for example, Hex(0x1a, 4) gives "0x001A".
std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

struct NamedLocation {
    std::uint16_t address;
    const char *name;
    // Selects a 16-bit read shown with four digits rather than an 8-bit read shown with two.
    bool word;
};

constexpr std::array<NamedLocation, 8> kNamedLineLocations{{
    {line_address::kResolution, "Resolution, 4 x pulses", true},
    {line_address::kIndexPosition, "Index position", true},
    {line_address::kDirection, "Direction", false},
    {line_address::kIndexLength, "Index length", false},
    {line_address::kDivider, "Frequency divider", false},
    {line_address::kSpErrors, "SP error word", true},
    {line_address::kEeErrors, "EE error word", true},
    {line_address::kCommand, "Command byte", false},
}};

constexpr std::array<const char *, InterpolatorCalibration::kResults> kCalibrationNames{
    "DGAIN", "DOFFS", "DOFFC", "DPH", "AGAIN", "AOFFS", "AOFFC"};

constexpr int kInterpolatorRegisters = 0x28;  // 0x8040 to 0x8067

// Numbers 0..17 are named as configuration registers. The rest are named through the wire_register
// constants, and any number not listed there is called spare.
std::string RegisterName(int reg)
{
    if (reg <= 17)
        return "Configuration " + std::to_string(reg);
    switch (reg) {
    case wire_register::kStatus: return "ic_st";
    case wire_register::kPositionHigh: return "Position, Gray 17..10";
    case wire_register::kPositionMiddle: return "Position, Gray 9..2";
    case wire_register::kPositionLow: return "Position, Gray 1..0";
    case wire_register::kOutputCircuit: return "Output circuit";
    case wire_register::kControllerErrors: return "Controller errors";
    case wire_register::kControllerStatus: return "Controller status";
    case wire_register::kIdentification: return "Identification";
    case wire_register::kControl: return "Control";
    default: return "Spare " + std::to_string(reg);
    }
}
} // namespace

std::vector<MemoryRow> LineMemoryRows(const LineEncoder &encoder, Nanos now)
{
    const MicrocontrollerMemory &memory = encoder.memory();
    std::vector<MemoryRow> rows;
    // Reserves the exact count: the named locations, one count row, the calibration results and
    // the register window.
    rows.reserve(kNamedLineLocations.size() + 1 + kCalibrationNames.size() + kInterpolatorRegisters);
    auto addLocation = [&](std::uint16_t address, const std::string &name, bool word) {
        if (word)
            rows.push_back({Hex(address, 4), name, Hex(memory.word(address), 4), Hex(memory.storedWord(address), 4)});
        else
            rows.push_back({Hex(address, 4), name, Hex(memory.byte(address), 2), Hex(memory.storedByte(address), 2)});
    };
    for (const NamedLocation &location : kNamedLineLocations)
        addLocation(location.address, location.name, location.word);
    // The count is what the position words answer, not memory content.
    rows.push_back({Hex(line_address::kPositionLow, 4), "Position count", Hex(encoder.count(now), 8), ""});
    for (int i = 0; i < InterpolatorCalibration::kResults; ++i)
        addLocation(InterpolatorCalibration::resultAddress(i), kCalibrationNames[static_cast<std::size_t>(i)],
                    InterpolatorCalibration::resultIsWord(i));
    // One byte row per interpolator register, addressed upward from kRegisterWindow.
    for (int n = 0; n < kInterpolatorRegisters; ++n)
        addLocation(static_cast<std::uint16_t>(line_address::kRegisterWindow + n), "ic-TW8 register " + std::to_string(n),
                    false);
    return rows;
}

std::vector<MemoryRow> RegisterRows(const RegisterEncoder &encoder)
{
    std::vector<MemoryRow> rows;
    // Registers are listed from 0 to kCount-1 in number order, so each row's index equals its
    // register number.
    rows.reserve(wire_register::kCount);
    for (int reg = 0; reg < wire_register::kCount; ++reg) {
        const auto index = static_cast<std::uint8_t>(reg);
        rows.push_back({"reg " + std::to_string(reg), RegisterName(reg), Hex(encoder.peek(index), 2),
                        Hex(encoder.storedRegister(index), 2)});
    }
    return rows;
}

} // namespace bench

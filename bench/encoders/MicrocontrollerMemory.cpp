#include "bench/encoders/MicrocontrollerMemory.h"

#include <utility>

namespace bench {

namespace {

constexpr std::size_t kMemorySize = 0x10000;

// Interpolator registers 0x02 to 0x27 as delivered. Close to a service
// configuration but not equal to it (registers 0x0A, 0x1B and 0x22 differ),
// so a configuration run has something to write.
constexpr std::pair<std::uint8_t, std::uint8_t> kFactoryRegisters[] = {
    {0x02, 0x9C}, {0x03, 0xE4}, {0x04, 0x01}, {0x07, 0x10}, {0x08, 0x08},
    {0x0A, 0x68}, {0x0B, 0x05}, {0x0C, 0x87}, {0x10, 0x20}, {0x12, 0x26},
    {0x15, 0x1A}, {0x1B, 0x20}, {0x1F, 0x0A}, {0x20, 0x0A}, {0x21, 0x0A},
    {0x22, 0x0C},
};

// Calibration results as delivered: DGAIN, DOFFS, DOFFC, DPH words, then
// AGAIN, AOFFS, AOFFC bytes.
constexpr std::uint16_t kFactoryResultWords[] = {0x2000, 0x0000, 0x0000, 0x0000};
constexpr std::uint8_t kFactoryResultBytes[] = {0x80, 0x00, 0x00};

} // namespace

MicrocontrollerMemory::MicrocontrollerMemory()
    : working_(kMemorySize, 0), stored_(kMemorySize, 0)
{
    restoreFactory();
}

void MicrocontrollerMemory::restoreFactory()
{
    working_.assign(kMemorySize, 0);
    for (const auto &[reg, value] : kFactoryRegisters)
        working_[line_address::kRegisterWindow + reg] = value;
    for (int i = 0; i < 4; ++i)
        setWord(std::uint16_t(line_address::kCalibrationResults + 2 * i), kFactoryResultWords[i]);
    for (int i = 0; i < 3; ++i)
        working_[line_address::kCalibrationResults + 8 + i] = kFactoryResultBytes[i];
    stored_ = working_;
    apply();
}

std::uint16_t MicrocontrollerMemory::word(std::uint16_t address) const
{
    return std::uint16_t(working_[address] | (working_[std::uint16_t(address + 1)] << 8));
}

void MicrocontrollerMemory::setWord(std::uint16_t address, std::uint16_t value)
{
    working_[address] = std::uint8_t(value);
    working_[std::uint16_t(address + 1)] = std::uint8_t(value >> 8);
}

std::uint16_t MicrocontrollerMemory::storedWord(std::uint16_t address) const
{
    return std::uint16_t(stored_[address] | (stored_[std::uint16_t(address + 1)] << 8));
}

void MicrocontrollerMemory::apply()
{
    applied_.resolutionWord = word(line_address::kResolution);
    applied_.direction = working_[line_address::kDirection];
    applied_.indexPosition = word(line_address::kIndexPosition);
}

void MicrocontrollerMemory::store()
{
    stored_ = working_;
    // A command in progress is not part of the configuration.
    stored_[line_address::kCommand] = 0;
}

void MicrocontrollerMemory::reload()
{
    working_ = stored_;
    apply();
}

} // namespace bench

#pragma once
// The line-family microcontroller's byte memory, addressed by line address:
// the working copy the line reads and writes, the stored copy that survives a
// power cycle, and the settings the count logic actually uses (they change
// only when the firmware is told to apply the working copy).
// Words are little-endian here (low byte at the lower address).
#include <cstdint>
#include <vector>

namespace bench {

namespace line_address {
constexpr std::uint16_t kRegisterWindow = 0x8040;  // interpolator register n at +n
constexpr std::uint16_t kResolution = 0x8046;      // word: 4 x pulses, 0 = 65536
constexpr std::uint16_t kIndexPosition = 0x804E;   // word: 1/16384 revolution
constexpr std::uint16_t kDirection = 0x8052;       // byte: 0x27 = inverted
constexpr std::uint16_t kIndexLength = 0x8054;     // byte
constexpr std::uint16_t kDivider = 0x8055;         // byte
constexpr std::uint16_t kCalibrationResults = 0x806C;  // 4 words then 3 bytes
constexpr std::uint16_t kSpErrors = 0x809A;        // word
constexpr std::uint16_t kEeErrors = 0x809C;        // word
constexpr std::uint16_t kCommand = 0x80B0;         // byte: 2 apply, 4 store
constexpr std::uint16_t kPositionLow = 0xA18E;     // word: count bits 15..0
constexpr std::uint16_t kPositionHigh = 0xA190;    // word: count bits 31..16
} // namespace line_address

// What the count logic runs on.
struct AppliedSettings {
    std::uint16_t resolutionWord = 0x1000;
    std::uint8_t direction = 0x26;
    std::uint16_t indexPosition = 0;

    std::uint32_t countsPerRevolution() const { return resolutionWord ? resolutionWord : 65536u; }
    bool inverted() const { return direction == 0x27; }
};

class MicrocontrollerMemory {
public:
    MicrocontrollerMemory();

    // Working and stored memory, the applied settings: all as delivered.
    void restoreFactory();

    std::uint8_t byte(std::uint16_t address) const { return working_[address]; }
    void setByte(std::uint16_t address, std::uint8_t value) { working_[address] = value; }
    std::uint16_t word(std::uint16_t address) const;
    void setWord(std::uint16_t address, std::uint16_t value);

    std::uint8_t storedByte(std::uint16_t address) const { return stored_[address]; }
    void setStoredByte(std::uint16_t address, std::uint8_t value) { stored_[address] = value; }
    std::uint16_t storedWord(std::uint16_t address) const;

    // The working values of resolution, direction and index take effect.
    void apply();
    // The working memory becomes the stored one.
    void store();
    // Power lost and back: working memory reloaded from the stored one, and
    // applied.
    void reload();

    const AppliedSettings &applied() const { return applied_; }

private:
    std::vector<std::uint8_t> working_;
    std::vector<std::uint8_t> stored_;
    AppliedSettings applied_;
};

} // namespace bench

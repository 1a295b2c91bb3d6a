#pragma once
// Encoder parameters: the connection and read-back, the position display and
// the parameter rows of the main page. State shared with other subsystems.
#include <QObject>
#include <QStringList>

#include <cstdint>

// Encoder family, set by the encoder connection (at most one true).
extern bool FamilyLineRotary;  // family list index 0, pulse-width line
extern bool FamilyRegister;    // family list index 1, two-wire bus
extern bool EncoderAnswered;

extern bool ReadBackActive;
extern std::uint32_t LineResolution;  // 4 x pulses; a word of 0 stands for 65536
extern std::uint16_t IndexLengthByte;
extern std::uint16_t DirectionCode;
extern bool DirectionStandard;
extern std::int32_t MaxFrequencyLimit;
extern std::int32_t MaxSpeedCode;
extern std::int32_t SpeedListRate;
extern std::int32_t RegisterResolution;
extern std::int32_t RegisterPositionShift;
extern std::uint32_t RegisterPositionOffset;
extern std::uint32_t PositionRaw;
extern std::uint16_t IndexOffset;

// Read-backs of the encoder's configuration into the main page.
void ReadLineConfiguration(QObject *Sender);
void ReadRegisterConfiguration(QObject *Sender);
void ComputeRegisterPositionScale(std::uint32_t count);

// The maximum-speed list of the line family for `a` pulses per revolution:
// refills ComboBox6 and returns its top frequency; selects nothing.
std::int32_t BuildSpeedList(std::int32_t a);
// The entries of that list, without touching the window (a = 0 gives none).
QStringList LineSpeedEntries(std::int32_t a, std::int32_t *topRate);
// The register family's list for R pulses per revolution (R = 0: none).
QStringList RegisterSpeedEntries(std::uint32_t pulses);

// Position display.
std::uint32_t GrayToBinary(std::uint32_t x);
void HideParameterMarks();

void ApplyResolution(QObject *Sender);

#pragma once
// Encoder parameters: the connection and read-back, the position display and
// the parameter rows of the main page. State shared with other subsystems.
#include <QObject>
#include <QStringList>

#include "link/EncoderFamily.h"
#include "link/RegisterPresence.h"
#include "window/PositionDisplayPause.h"

#include <cstdint>

// Whether the encoder answered its connection.
extern bool EncoderAnswered;

// Set while a read-back fills the page: it sets the combo boxes by code, which
// raises their change events, and every parameter handler returns at once
// while it is set, so a read-back never writes to the encoder.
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
// The line divider code of the last read that succeeded: a failed read
// chooses the speed entry from it.
extern std::int32_t ReadBackDividerCode;

// Whether the register-family encoder answers: its identification register
// reads 16 to 96. StillAnswers takes the last byte of a run of reads and asks
// the encoder only when that byte is 0xFF, what an absent or silent encoder
// gives for every byte.
// The byte just read into WireReadBuffer[reg] is 0xFF: reads the register once
// more (for a register the encoder is known not to hold 0xFF in). False when
// that read fails; the buffer then holds nothing of the encoder's.
// The last register read-back found the encoder gone: it set no control.

// The last line read-back got an answer to every read, its status read's too.
extern bool LineReadBackComplete;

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

// --- pure pieces of the read-backs and the position display ---------------
// ComboBox3's index for a direction byte under an index-length byte; -1 when
// the pair means no known direction.
int LineDirectionIndex(std::uint16_t indexLengthByte, std::uint16_t directionCode);
// The line speed-list entry nearest to the divider code's limit frequency;
// -1 when the list's size offers no choice.
int LineSpeedEntryFor(int entryCount, std::int32_t dividerCode, std::int32_t maxFrequencyLimit);
// The register speed-list entry that bits 5 and 6 of register 14 choose; -1
// when the list has no such entry.
int RegisterSpeedEntryFor(std::uint8_t register14, int entryCount);
// Pulses per revolution held by registers 15 to 17 (parity bits masked off).
std::int32_t RegisterResolutionOf(std::uint8_t register15, std::uint8_t register16, std::uint8_t register17);
// The line position word after the sign correction for a resolution.
std::uint32_t CorrectLinePositionSign(std::uint32_t position, std::uint32_t lineResolution);
// The pulses shown for a corrected position word.
std::uint32_t LinePositionPulses(std::uint32_t position, std::uint32_t lineResolution, bool standard);
// "0xHHHH   LLLL": the high and the low word of a position.
QString PositionWordText(std::uint32_t position);
// The 18-bit Gray-coded position held by registers 19 to 21.
std::uint32_t RegisterGrayPosition(std::uint8_t register19, std::uint8_t register20, std::uint8_t register21);
// A binary register position moved into the resolution's count range.
std::uint32_t ScaleRegisterPosition(std::uint32_t position, std::uint32_t offset, std::int32_t shift);
// A scaled register position this large or larger is not shown.
constexpr std::uint32_t RegisterPositionShownBelow = 262200;

void ApplyResolution(QObject *Sender);

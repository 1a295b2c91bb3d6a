#pragma once
// The encoder as the tool addresses it: every line-family memory address and
// register-family register number and bit the tool uses, named once here. The
// virtual bench keeps a map of its own (bench/encoders/), so that one mistake
// cannot hide on both sides of the wire.
#include <array>
#include <cstdint>

// --- line family: the microcontroller's memory (LineRead / LineWrite) ---------

constexpr std::uint16_t RegisterWindowAddress = 0x8040;  // the interpolator's registers start here
constexpr std::uint16_t ReadOutFirstAddress = 0x8042;    // the configuration read-out's range
constexpr std::uint16_t ReadOutLastAddress = 0x8067;
constexpr std::uint16_t ResolutionAddress = 0x8046;      // word: low 16 bits of 4 x pulses (65536 is 0)
constexpr std::uint16_t IndexOffsetAddress = 0x804E;     // word: index position, 1/16384 of a turn
constexpr std::uint16_t DirectionAddress = 0x8052;       // byte: count direction code
constexpr std::uint16_t IndexLengthAddress = 0x8054;     // byte: index length code
constexpr std::uint16_t DividerAddress = 0x8055;         // byte: output frequency divider
constexpr std::uint16_t DigitalGainAddress = 0x806C;     // calibration words DGAIN, DOFFS, DOFFC, DPH
constexpr std::uint16_t DigitalSineOffsetAddress = 0x806E;
constexpr std::uint16_t DigitalCosineOffsetAddress = 0x8070;
constexpr std::uint16_t DigitalPhaseAddress = 0x8072;
constexpr std::uint16_t AnalogGainAddress = 0x8074;      // calibration bytes AGAIN, AOFFS, AOFFC
constexpr std::uint16_t AnalogSineOffsetAddress = 0x8075;
constexpr std::uint16_t AnalogCosineOffsetAddress = 0x8076;
constexpr std::uint16_t SpStatusAddress = 0x809A;        // word: SP status and error bits
constexpr std::uint16_t EeStatusAddress = 0x809C;        // word: EE status and error bits
constexpr std::uint16_t CommandByteAddress = 0x80B0;     // byte: the microcontroller's command byte
constexpr std::uint16_t PositionLowAddress = 0xA18E;     // word: position, low half
constexpr std::uint16_t PositionHighAddress = 0xA190;    // word: position, high half

// Line bytes carry their value in bits 0 to 6.
constexpr std::uint8_t LineByteValueBits = 0x7F;

// Index length byte (IndexLengthAddress): 0 = 90 degrees el., 1 = 180 degrees el.
constexpr std::uint8_t IndexLength90Byte = 0;
constexpr std::uint8_t IndexLength180Byte = 1;
// Count direction byte (DirectionAddress): "Standard" is coded after the index length.
constexpr std::uint8_t StandardDirectionWith90Code = 0x26;
constexpr std::uint8_t StandardDirectionWith180Code = 0x23;
constexpr std::uint8_t InvertedDirectionCode = 0x27;

// SP and EE status words: the bits that count as errors (SP 8 to 10 and 12 to
// 15, EE 9 to 15 are no error).
constexpr std::uint16_t SpErrorBits = 0x08FF;
constexpr std::uint16_t EeErrorBits = 0x01FF;

// --- register family: two-wire registers ---------------------------------------

constexpr std::uint8_t FirstRegister = 0;               // where a read-back or clearing selects first
// Registers 0 to 17 carry a parity bit (the clearing rewrites them as a block);
// a read-back reads registers 0 to 18.
constexpr int ParityRegisterCount = 18;
constexpr int ReadBackRegisterCount = 19;
constexpr std::uint8_t DirectionRegister = 7;
constexpr std::uint8_t IndexAndSpeedRegister = 14;
constexpr std::uint8_t ResolutionLowRegister = 15;      // 4 x pulses - 1: bits 0 to 6
constexpr std::uint8_t ResolutionMiddleRegister = 16;   // bits 7 to 13
constexpr std::uint8_t ResolutionHighRegister = 17;     // bits 14 to 17 in bits 0 to 3, and the write bits
constexpr std::uint8_t InterpolatorStatusRegister = 18;
constexpr std::uint8_t PositionHighRegister = 19;       // Gray-coded position in 19 to 21
constexpr std::uint8_t PositionMiddleRegister = 20;
constexpr std::uint8_t PositionLowRegister = 21;
// The position's 18 bits: register 19 holds bits 10 to 17, register 20 bits 2
// to 9, register 21 bits 0 and 1 in its top two bits.
constexpr int PositionHighShift = 10;
constexpr int PositionMiddleShift = 2;
constexpr int PositionLowBitsAt = 6;
constexpr std::uint32_t PositionRange = 262144;  // 2 to the 18th
constexpr std::uint8_t OutputCircuitRegister = 22;      // whole byte, no parity bit
constexpr std::uint8_t ControllerErrorRegister = 23;
constexpr std::uint8_t ControllerStatusRegister = 24;
constexpr std::uint8_t IdentificationRegister = 25;  // holds 16 to 96, never 0xFF
constexpr std::uint8_t ControlRegister = 32;            // control codes (SendControlCode)

// The status read's registers and the position's, each in the order read.
constexpr std::array<std::uint8_t, 3> StatusRegisters{InterpolatorStatusRegister, ControllerErrorRegister,
                                                      ControllerStatusRegister};
constexpr std::array<std::uint8_t, 3> PositionRegisters{PositionHighRegister, PositionMiddleRegister,
                                                        PositionLowRegister};

// Bits of the configuration registers (0 to 17 carry an even-parity bit 7).
constexpr std::uint8_t ParityBit = 0x80;
constexpr std::uint8_t StandardDirectionBit = 0x20;     // register 7: 1 = "Standard"
constexpr std::uint8_t NinetyDegreesIndexBit = 0x10;    // register 14: 1 = 90 degrees el.
constexpr std::uint8_t SpeedBits = 0x60;                // register 14, bits 5 and 6
constexpr std::uint8_t ResolutionWriteBit = 0x20;       // register 17: set while 15 to 17 or 7 are written
constexpr std::uint8_t SpeedHoldBit = 0x10;             // register 17: cleared while 14 is written
constexpr std::uint8_t DirectionKeptBits = 0x4F;        // register 7: kept when the direction is written
constexpr int SpeedBitsShift = 5;                       // register 14: speed entry 0 to 2 in bits 5 and 6

// The resolution field, 4 x pulses - 1 in 18 bits: seven in each of registers
// 15 and 16, the top four in register 17's low bits (its high bits are kept).
constexpr std::uint8_t ResolutionLowMiddleBits = 0x7F;
constexpr std::uint8_t ResolutionHighBits = 0x0F;
constexpr int ResolutionMiddleShift = 7;
constexpr int ResolutionHighShift = 14;

// What the identification register of a register-family encoder holds.
constexpr std::uint8_t LowestIdentification = 16;
constexpr std::uint8_t HighestIdentification = 96;
constexpr bool IsRegisterEncoderIdentification(std::uint8_t value)
{
    return value >= LowestIdentification && value <= HighestIdentification;
}

// Register 18, the interpolator's status: bits 0 to 2 count, healthy at exactly
// "position ok" with no error bit.
constexpr std::uint8_t InterpolatorStatusCountedBits = 0x07;
constexpr std::uint8_t PositionOkStatusBit = 0x01;  // "ic_st_0 - posok", reported when clear
constexpr std::uint8_t ErrsStatusBit = 0x02;        // "ic_st_1 - errs"
constexpr std::uint8_t ErrpStatusBit = 0x04;        // "ic_st_2 - errp"
// Register 24, the microcontroller's status: bits 0 to 2 count (busy, error,
// error pin); the clearing writes back only these.
constexpr std::uint8_t ControllerStatusCountedBits = 0x07;

// Codes written to the control register.
constexpr std::uint8_t StoreSettingsCode = 1;     // makes the registers' settings permanent (SendControlCode)
constexpr std::uint8_t SetIndexHereCode = 4;      // puts the index at the shaft's position (SendControlCode)
constexpr std::uint8_t PositionOutputOnCode = 2;  // the position display's stream, written directly
constexpr std::uint8_t PositionOutputOffCode = 0;

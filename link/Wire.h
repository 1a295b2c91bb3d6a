#pragma once
// Register access over the two-wire bus (device 0xA0 / 0xA1).
#include "link/EncoderMap.h"

#include <cstdint>

constexpr int WireBufferSize = 256;
constexpr std::uint8_t WireDeviceWrite = 0xA0;
constexpr std::uint8_t WireDeviceRead = 0xA1;
// What a read gets from a device that does not drive the data line: the bus
// never samples the acknowledge, so a silent or absent device reads this.
constexpr std::uint8_t ReleasedLineByte = 0xFF;

// After a write to register 32 (a control code, its closing 0, the position
// output on or off) the encoder stores or settles: nothing goes on the bus
// for this long.
constexpr std::uint32_t ControlCodeSettleMs = 300;

extern std::uint8_t WireReadBuffer[WireBufferSize];
extern std::uint8_t WireWriteBuffer[WireBufferSize];
extern bool WireStepOk;  // success of the running chain of two-wire steps

bool WireSelect(std::uint8_t reg);
bool WireReadByte(std::uint8_t reg);
// Selects `reg`, then reads it into WireReadBuffer: the one way a register is
// read. A select that did not go out is not followed by the read (the encoder
// would answer from whichever register it was last told); true when both went.
bool WireReadRegister(std::uint8_t reg);
bool WireWrite(std::uint8_t reg, std::uint8_t value);
bool WireWriteStop(std::uint8_t reg, std::uint8_t value);
bool SendControlCode(std::uint8_t code);
std::uint8_t SetParityBit(std::uint8_t value);

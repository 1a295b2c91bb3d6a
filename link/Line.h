#pragma once
// The pulse-width line to the encoder's microcontroller: frames shifted out of
// the data pin, replies sampled at the bus clock and decoded by run lengths.
#include <cstdint>

constexpr std::uint8_t WriteWord = 0x80;
constexpr std::uint8_t WriteByte = 0xA0;
constexpr std::uint8_t ReadWord = 0xC0;
constexpr std::uint8_t ReadByte = 0xE0;

constexpr int LineFrameSize = 200;
constexpr int LineReplyByteCount = 5;

extern std::uint8_t LineFrame[LineFrameSize];
extern int LineFrameLength;
extern std::uint8_t LineReplyBytes[LineReplyByteCount];
extern std::uint16_t LineReply;  // valid only after a LineRead that returned true

// Builds the frame for a command, address and (writes only) data into
// LineFrame; returns its length (115 for a read, 163 for a write).
int BuildLineFrame(std::uint8_t command, std::uint16_t address, std::uint16_t data);
// Decodes 400 samples (50 bytes, MSB first) into LineReplyBytes, which the
// transaction clears beforehand (bits are only ever set), and LineReply; true
// when a complete reply was decoded.
bool DecodeLineReply(std::uint8_t command, const std::uint8_t *samples);

bool LineRead(std::uint8_t command, std::uint16_t address);
bool LineReceive(std::uint8_t command);
bool LineWrite(std::uint8_t command, std::uint16_t address, std::uint16_t data);

#pragma once
// Whether a register-family encoder is on the bus. The bus never samples the
// encoder's acknowledge, so an encoder that is absent or silent makes no step
// fail: every byte read from it is the released data line, 0xFF.
#include <cstdint>

// Reads the identification register; true when it holds an identification.
bool RegisterEncoderAnswers();
// After a run of reads whose last byte was `lastByteRead`: whether the
// encoder is still there (reads the identification only for a 0xFF).
bool RegisterEncoderStillAnswers(std::uint8_t lastByteRead);
// A register that read 0xFF is read once more (a power dip during the read
// leaves the released line for that byte alone); false when that read failed.
bool ReadAgainIfReleasedLine(std::uint8_t reg);
// Set by a register read-back that found the encoder gone.
extern bool RegisterEncoderLost;

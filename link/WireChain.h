#pragma once
// Register reads and writes as a chain: each step runs only while WireStepOk
// holds and replaces it with its own result, so a handler writes its steps
// one after the other and looks at the outcome once.
#include <cstdint>

// Selects `reg` and reads it into WireReadBuffer; a byte a read cut short
// could have left (0xFF, or a parity bit that does not match) is read again
// and counts only when both reads agree and the encoder answers. False on a
// failed step or when the byte is not the encoder's, which is then logged.
bool ReadRegisterConfirmed(std::uint8_t reg);
// After a read of `reg` into WireReadBuffer: a byte a read cut short could have
// left is read once more; true when the two agree (or the first was beyond
// doubt), false with a log line when they differ or the second read failed.
bool SecondReadAgrees(std::uint8_t reg);

void ChainReadRegister(std::uint8_t reg);              // ReadRegisterConfirmed into WireReadBuffer
void ChainReadRegisterOnce(std::uint8_t reg);          // one WireReadRegister, the byte taken as read
void ChainWrite(std::uint8_t reg, std::uint8_t value); // value kept in WireWriteBuffer
void ChainControlCode(std::uint8_t code);
// A chain's read of a register it has just written: the chain holds only when
// the register reads back what was written (WireWriteBuffer).
void ChainReadBackWritten(std::uint8_t reg);
// A chain stopped after changing a hold bit of `reg`: writes back the byte
// it read first, so the working copy is the stored one again; logged.
void RestoreAfterFailedChain(std::uint8_t reg, std::uint8_t original);

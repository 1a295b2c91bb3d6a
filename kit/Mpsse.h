#pragma once
// The bridge's MPSSE engine: set-up with synchronisation, and the primitives
// both encoder links rest on. Every primitive builds its whole stream in
// CommandBuffer and sends it with one driver write.
#include "kit/Driver.h"
#include "kit/MpsseStream.h"

#include <cstdint>

constexpr std::uint32_t CommandBufferSize = 69632;
constexpr std::uint32_t SyncBufferSize = 512;
constexpr std::uint32_t SampleBufferSize = 152;

extern std::uint8_t CommandBuffer[CommandBufferSize];
extern std::uint32_t CommandLength;
extern std::uint32_t ClockDivisor;          // 299 (grade 1) or 936 (grade 2); 0 at start
extern std::uint8_t SyncBuffer[SyncBufferSize];
extern std::uint8_t SampleBuffer[SampleBufferSize];
extern std::uint32_t SampleCount;
extern FtStatus TransferStatus;
extern std::uint8_t HighGpioValue;          // 0x04 at start; bit 2 is the kit control line
extern std::uint8_t HighGpioDirection;      // 0xFF at start
// A write that failed or came back short may have left part of a command in
// the kit. A purge of the transmit side drops what the chip holds, but also
// every command it has not run yet (the previous transaction's stream may
// still be running), so transactions purge that side only after such a failure.
extern bool KitMayHoldPartialCommand;
// The engine itself may have begun the cut command and wait for the rest of
// its bytes, which the next stream would complete: set by the same failures,
// cleared once the engine echoes a bad command again.
extern bool EngineMayAwaitArguments;

// The purge a transaction starts with: the receive side always, the transmit
// side after a failed write (forgotten once that purge succeeds).
FtStatus PurgeForTransaction(FtHandle handle);
// After a failed or short write: bad commands (0xAA) until the engine answers
// with their echo (0xFA 0xAA), as the set-up synchronises, so that no command
// cut in half swallows the next stream's first bytes. True when in step (at
// once when nothing was cut); otherwise one log line and false.
bool ResynchroniseAfterCutWrite(FtHandle handle);
// The set-up's first steps, for the kit check: reset, transfer sizes, time-outs,
// latency 1 ms, bit mode reset and MPSSE with every pin an input. No bus byte.
FtStatus PrepareBridgeForMpsse(FtHandle handle);
// The set-up's synchronisation step: one bad command, true when the engine
// answers 0xFA and the command (TransferStatus holds the driver's status).
bool EchoesBadCommand(FtHandle handle, std::uint8_t command);

// Returns 1 on success, 0 on failure (one log line).
int InitMpsse(FtHandle handle, int clockGrade);
// Shifts the bytes out as one stream shaped by the named options.
FtStatus ShiftOut(FtHandle handle, const std::uint8_t *bytes, std::uint32_t count, const ShiftOptions &options);
FtStatus ShiftInBytes(FtHandle handle, std::uint32_t count, bool ackEachByte, bool holdAtEnd);
FtStatus ReleaseLines(FtHandle handle);
FtStatus WriteGpioHigh(FtHandle handle, std::uint8_t direction, std::uint8_t value);
// Raise or drop the kit control line on the active kit; false (one log line) on failure.
bool SetGpioBit2();
bool ClearGpioBit2();

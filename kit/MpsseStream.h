#pragma once
// Building MPSSE command streams in CommandBuffer: the pin-state runs of the
// two-wire waveforms, byte shifts out and in, and the search for the engine's
// answer to a bad command. Pure: nothing here touches the driver.
#include <cstdint>

struct ShiftOptions {
    bool withStart = false;
    bool withStop = false;
    bool ackEachByte = false;
    bool holdAtEnd = false;
    bool lowBetweenBytes = false;
};

// Appends to CommandBuffer. A stream that would not fit is cut off and marked
// as overflowed, so that the sender refuses it instead of sending half of it.
void AppendCommandByte(std::uint8_t byte);
// `times` copies of the pin-state command 0x80 value direction.
void AppendPinState(std::uint8_t value, std::uint8_t direction, std::uint32_t times);
bool MpsseStreamOverflowed();
void ClearMpsseStreamOverflow();

// The whole ShiftOut stream for these bytes, waveform phases scaled by the divisor.
void AppendShiftOutStream(const std::uint8_t *bytes, std::uint32_t count, std::uint32_t divisor,
                          const ShiftOptions &options);
// The ShiftInBytes stream: `count` byte reads, each optionally acknowledged, then the hold.
void AppendShiftInStream(std::uint32_t count, std::uint32_t divisor, bool ackEachByte, bool holdAtEnd);

// Whether 0xFA followed by `command` occurs in the first `length` bytes.
bool ContainsBadCommandEcho(const std::uint8_t *bytes, std::uint32_t length, std::uint8_t command);

/*
 * Builds MPSSE command streams in the shared CommandBuffer, appending at CommandLength. The
 * two-wire waveform is made of runs of repeated low-byte pin-state commands, and each run's length
 * is scaled from the clock divisor, so a slower grade gets longer phases. Byte transfers use the
 * engine's one-byte clock commands. Every append first checks the room left; when it runs short it
 * sets a file-local overflow flag instead of writing past the buffer, and that flag stays set
 * until ClearMpsseStreamOverflow.
 */
#include "kit/MpsseStream.h"

#include "kit/Mpsse.h"
#include "kit/MpsseCommands.h"

namespace {

// Sticky: set by any append that lacked room, cleared only by ClearMpsseStreamOverflow, so a whole
// stream can be checked once after it is built.
bool StreamOverflowed = false;

void AppendRun(PinState state, std::uint32_t times)
{
    AppendPinState(state.value, state.direction, times);
}

// The ninth clock of a byte; the acknowledge bit itself is not sampled.
void AppendAcknowledgeClock(std::uint32_t divisor)
{
    // Each phase is divisor / 12 pin-state commands; with divisor 936 that is 78 commands (234
    // bytes) per phase, with 299 it is 24.
    AppendRun(ClockLowDataReleased, divisor / 12);
    AppendRun(ClockHighDataReleased, divisor / 12);
    AppendRun(ClockLowDataReleased, divisor / 12);
}

void AppendEndHold(std::uint32_t divisor)
{
    AppendRun(ClockLowDataReleased, divisor);
}

} // namespace

void AppendCommandByte(std::uint8_t byte)
{
    // A full buffer drops the byte and marks the stream, never wrapping or writing past the end.
    if (CommandLength >= CommandBufferSize) {
        StreamOverflowed = true;
        return;
    }
    CommandBuffer[CommandLength++] = byte;
}

void AppendPinState(std::uint8_t value, std::uint8_t direction, std::uint32_t times)
{
    // The division counts the whole 3-byte commands still fitting, so a run is clipped to complete
    // commands: with 7 bytes left, times 5 becomes 2 and one byte stays unused.
    if (times > (CommandBufferSize - CommandLength) / 3) {
        StreamOverflowed = true;
        times = (CommandBufferSize - CommandLength) / 3;
    }
    std::uint8_t *out = CommandBuffer + CommandLength;
    for (std::uint32_t i = 0; i < times; ++i) {
        *out++ = SET_BITS_LOW;
        *out++ = value;
        *out++ = direction;
    }
    CommandLength += 3 * times;
}

bool MpsseStreamOverflowed()
{
    return StreamOverflowed;
}

void ClearMpsseStreamOverflow()
{
    StreamOverflowed = false;
}

void AppendShiftOutStream(const std::uint8_t *bytes, std::uint32_t count, std::uint32_t divisor,
                          const ShiftOptions &options)
{
    // One command first puts clock and data high, whatever state the previous stream left them in.
    AppendRun(BothHigh, 1);
    if (options.withStart) {
        // Start condition: data falls while clock stays high, then clock falls; with divisor 936
        // these phases are 78, 39 and 39 commands.
        AppendRun(BothHigh, divisor / 12);
        AppendRun(DataLowClockHigh, divisor / 24);
        AppendRun(BothLow, divisor / 24);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0 && options.lowBetweenBytes)
            AppendRun(BothLow, 1);
        // A length field of 0x0000 means one byte, because the engine takes length minus one.
        AppendCommandByte(ClockByteOut);
        AppendCommandByte(0x00);  // length - 1, low byte
        AppendCommandByte(0x00);  // length - 1, high byte
        AppendCommandByte(bytes[i]);
        if (options.ackEachByte)
            AppendAcknowledgeClock(divisor);
    }
    if (options.withStop) {
        // Stop condition mirrors the start: data rises while clock is high.
        AppendRun(BothLow, divisor / 24);
        AppendRun(DataLowClockHigh, divisor / 24);
        AppendRun(BothHigh, divisor / 24);
        // Ends by releasing all three pins to their pull-ups (direction 0x00).
        AppendRun(AllReleasedEndOfStop, 1);
    }
    if (options.holdAtEnd)
        AppendEndHold(divisor);
}

void AppendShiftInStream(std::uint32_t count, std::uint32_t divisor, bool ackEachByte, bool holdAtEnd)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each read is its own one-byte command, so an acknowledge clock can sit between bytes;
        // the engine returns one byte per read command.
        AppendCommandByte(ClockByteIn);
        AppendCommandByte(0x00);
        AppendCommandByte(0x00);
        if (ackEachByte)
            AppendAcknowledgeClock(divisor);
    }
    if (holdAtEnd)
        AppendEndHold(divisor);
}

bool ContainsBadCommandEcho(const std::uint8_t *bytes, std::uint32_t length, std::uint8_t command)
{
    // Keeping i + 1 below length keeps the pair inside the buffer and makes lengths 0 and 1 return
    // false.
    for (std::uint32_t i = 0; i + 1 < length; ++i) {
        if (bytes[i] == 0xFA && bytes[i + 1] == command)
            return true;
    }
    return false;
}

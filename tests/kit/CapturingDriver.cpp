/*
 * Records every driver call as a text line in calls and can make one named call fail, optionally
 * after some passes. Write and Read also act out enough of the bridge engine to answer two kinds
 * of command. A lone 0xAA or 0xAB gets 0xFA followed by an echo of the opcode, and each 0x20 0x00
 * 0x00 gets one clocked-in byte. Answers queue in received, Read drains them in order, and
 * GetQueueStatus reports how many are waiting, so a test writes commands and then reads the
 * replies.
 */
#include "tests/kit/CapturingDriver.h"

#include <algorithm>

// Builds the log line from the arguments, e.g. ("SetTimeouts", {500, 100}) gives "SetTimeouts(500,
// 100)". A call named failingCall passes while failingCallPasses counts down; every matching call
// after that returns failingStatus.
FtStatus CapturingDriver::Record(const std::string &name, std::initializer_list<std::uint32_t> args)
{
    std::string text = name + "(";
    bool first = true;
    for (std::uint32_t arg : args) {
        text += (first ? "" : ", ") + std::to_string(arg);
        first = false;
    }
    calls.push_back(text + ")");
    if (name != failingCall)
        return ft::Ok;
    if (failingCallPasses > 0) {
        --failingCallPasses;
        return ft::Ok;
    }
    return failingStatus;
}

// Reports an empty device list whatever is asked.
FtStatus CapturingDriver::CreateDeviceInfoList(std::uint32_t *count)
{
    *count = 0;
    return Record("CreateDeviceInfoList", {});
}

FtStatus CapturingDriver::GetDeviceInfoList(FtDeviceListInfoNode *, std::uint32_t *count)
{
    *count = 0;
    return Record("GetDeviceInfoList", {});
}

// Every open succeeds with handle 1 unless failingCall is OpenEx.
FtStatus CapturingDriver::OpenEx(const char *, std::uint32_t flags, FtHandle *handle)
{
    *handle = 1;
    return Record("OpenEx", {flags});
}

FtStatus CapturingDriver::Close(FtHandle handle)
{
    return Record("Close", {handle});
}

FtStatus CapturingDriver::ResetDevice(FtHandle)
{
    return Record("ResetDevice", {});
}

FtStatus CapturingDriver::GetQueueStatus(FtHandle, std::uint32_t *bytesWaiting)
{
    *bytesWaiting = static_cast<std::uint32_t>(received.size());
    const FtStatus status = Record("GetQueueStatus", {});
    // Drops the line that Record just logged, but a failure set for this call still comes back.
    calls.pop_back();  // polled often: not worth a line each
    return status;
}

FtStatus CapturingDriver::Read(FtHandle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead)
{
    // The requested size is kept even when the read then fails.
    readSizes.push_back(count);
    const FtStatus status = Record("Read", {count});
    if (status != ft::Ok) {
        *bytesRead = 0;
        return status;
    }
    // A short queue gives a short read that still succeeds: asking for 4 bytes with 2 queued reads
    // 2.
    const auto got = static_cast<std::uint32_t>(std::min<std::size_t>(count, received.size()));
    std::copy_n(received.begin(), got, static_cast<std::uint8_t *>(buffer));
    received.erase(received.begin(), received.begin() + got);
    *bytesRead = got;
    return ft::Ok;
}

FtStatus CapturingDriver::Write(FtHandle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten)
{
    const FtStatus status = Record("Write", {count});
    if (status != ft::Ok) {
        *bytesWritten = 0;
        return status;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    // Only the first writeLimit bytes are logged, counted and scanned for commands, so a test can
    // force partial writes.
    const std::uint32_t accepted = std::min(count, writeLimit);
    writes.emplace_back(bytes, bytes + accepted);
    *bytesWritten = accepted;
    // A lone unknown opcode is a bad command: the engine answers it.
    if (accepted == 1 && (bytes[0] == 0xAA || bytes[0] == 0xAB) && answerBadCommands &&
        bytes[0] != unansweredCommand) {
        // The bytes in bytesBeforeEcho come before 0xFA, echoWithoutCommand leaves out the echoed
        // opcode, and unansweredCommand makes one of the two opcodes go unanswered.
        received.insert(received.end(), bytesBeforeEcho.begin(), bytesBeforeEcho.end());
        received.push_back(0xFA);
        if (!echoWithoutCommand)
            received.push_back(bytes[0]);
    }
    // Every clock-in command (0x20 0x00 0x00) yields one byte.
    for (std::uint32_t i = 0; i + 2 < accepted; ++i) {
        // Skips the two matched bytes, so 20 00 00 00 00 yields one byte; a command split across
        // two writes is never matched.
        if (bytes[i] == 0x20 && bytes[i + 1] == 0x00 && bytes[i + 2] == 0x00) {
            received.push_back(clockedInValue);
            i += 2;
        }
    }
    return ft::Ok;
}

FtStatus CapturingDriver::Purge(FtHandle, std::uint32_t mask)
{
    return Record("Purge", {mask});
}

// The four byte values are logged widened to numbers.
FtStatus CapturingDriver::SetChars(FtHandle, std::uint8_t eventChar, std::uint8_t eventEnable, std::uint8_t errorChar,
                                   std::uint8_t errorEnable)
{
    return Record("SetChars", {eventChar, eventEnable, errorChar, errorEnable});
}

FtStatus CapturingDriver::SetUSBParameters(FtHandle, std::uint32_t inSize, std::uint32_t outSize)
{
    return Record("SetUSBParameters", {inSize, outSize});
}

FtStatus CapturingDriver::SetTimeouts(FtHandle, std::uint32_t readMs, std::uint32_t writeMs)
{
    return Record("SetTimeouts", {readMs, writeMs});
}

FtStatus CapturingDriver::SetLatencyTimer(FtHandle, std::uint8_t milliseconds)
{
    return Record("SetLatencyTimer", {milliseconds});
}

FtStatus CapturingDriver::SetBitMode(FtHandle, std::uint8_t mask, std::uint8_t mode)
{
    return Record("SetBitMode", {mask, mode});
}

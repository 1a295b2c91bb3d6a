#pragma once
// A driver that records what the tool sends and answers bad commands the way
// an MPSSE engine does (0xFA, then the command). Enough to check byte streams
// and the set-up's synchronisation without the bench.
#include "kit/Driver.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CapturingDriver : public UsbBridgeDriver {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Every call by name, e.g. "SetTimeouts(300, 300)".
    std::vector<std::string> calls;
    std::vector<Bytes> writes;
    std::vector<std::uint32_t> readSizes;

    // How a bad command is answered: these bytes before the echo, the echo
    // itself, or only its first byte.
    Bytes bytesBeforeEcho;
    bool answerBadCommands = true;
    bool echoWithoutCommand = false;
    std::uint8_t unansweredCommand = 0;  // this bad command gets no answer
    // Bytes waiting in the receive queue before the set-up.
    std::deque<std::uint8_t> received;
    // Replies queued for each ShiftIn-style read (what the engine clocks in).
    std::uint8_t clockedInValue = 0x5A;
    // Failures on demand: the call of this name (e.g. "SetLatencyTimer") fails.
    std::string failingCall;
    FtStatus failingStatus = ft::IoError;
    std::uint32_t failingCallPasses = 0;  // calls of that name that still succeed first
    // Writes accept at most this many bytes (a short write).
    std::uint32_t writeLimit = UINT32_MAX;

    FtStatus CreateDeviceInfoList(std::uint32_t *count) override;
    FtStatus GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count) override;
    FtStatus OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle) override;
    FtStatus Close(FtHandle handle) override;
    FtStatus ResetDevice(FtHandle handle) override;
    FtStatus GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting) override;
    FtStatus Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead) override;
    FtStatus Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten) override;
    FtStatus Purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable, std::uint8_t errorChar,
                      std::uint8_t errorEnable) override;
    FtStatus SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize) override;
    FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds) override;
    FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;

private:
    FtStatus Record(const std::string &name, std::initializer_list<std::uint32_t> args);
};

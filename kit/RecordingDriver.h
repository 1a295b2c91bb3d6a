#pragma once
// Traffic recording for support (--record FILE): a driver that passes every
// operation to the driver in use and writes it, with its time, its fields and
// its status, as one line of the recording (kit/RecordingFormat.h). The
// recording shows what really went over USB to a kit and can be replayed into
// a pin trace (--replay).
#include "kit/Driver.h"
#include "kit/RecordingFormat.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

class TrafficRecordingDriver final : public UsbBridgeDriver {
public:
    // Nanoseconds on some steady clock; the recording counts from the first reading.
    using Clock = std::function<std::uint64_t()>;

    // Told once, with the reason, when the recording can no longer be written.
    using FailureHandler = std::function<void(const std::string &reason)>;

    TrafficRecordingDriver(UsbBridgeDriver &inner, std::ostream &out, Clock clock = SteadyNanos,
                           FailureHandler onFailure = {});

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
    const char *OpenFailureHint() const override { return inner_.OpenFailureHint(); }
    bool WatchesArrivals() override { return inner_.WatchesArrivals(); }
    bool ArrivalSeen() override { return inner_.ArrivalSeen(); }

    static std::uint64_t SteadyNanos();
    // False once a line could not be written; the operations still pass on.
    bool writing() const { return !failed_; }

private:
    std::uint64_t Elapsed() const { return clock_() - start_; }
    // Writes the line and hands the status back.
    FtStatus Log(std::uint64_t nanos, const char *operation, std::vector<std::string> fields, FtStatus status);
    void WriteLine(const RecordLine &line);
    // After a batch of lines: flushed, and the stream's state checked.
    void Flush();

    UsbBridgeDriver &inner_;
    std::ostream &out_;
    Clock clock_;
    std::uint64_t start_;
    FailureHandler onFailure_;
    bool failed_ = false;
};

// Wraps the driver in use for the rest of the run, recording into the file
// at `path` (created or emptied). False with a message when it cannot be
// written; a later write failure is told to `onFailure` once, with a message.
bool StartTrafficRecording(const std::string &path, std::string *error,
                           TrafficRecordingDriver::FailureHandler onFailure = {});
// Puts the recorded driver back and closes the file. False when the recording
// could not be written in full; `error` gets a message only if that was not
// told to the failure handler already.
bool StopTrafficRecording(std::string *error = nullptr);

/*
 * Records each driver operation while passing it through. Every TrafficRecordingDriver method
 * takes its time stamp, calls the inner driver, then writes one line with the operation, its
 * fields and the status, and flushes so the file is complete up to the last call. A write failure
 * stops further lines but never the operations, and it is reported once through the failure
 * handler. StartTrafficRecording opens the file, wraps the driver in use and installs the wrapper.
 * StopTrafficRecording reinstalls the wrapped driver before closing the file and destroying the
 * wrapper, which only holds references to the stream and the inner driver.
 */
#include "kit/RecordingDriver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

std::string Number(std::uint32_t value)
{
    return std::to_string(value);
}

std::string Handle(FtHandle handle)
{
    return std::to_string(handle);
}

// Keeps one recording's pieces alive together: the file the wrapper writes into, the driver to
// restore and the wrapper itself. The started flag tells the failure callback whether the
// constructor's header write or a later line broke.
struct ActiveRecording {
    std::string path;
    std::ofstream file;
    bool started = false;
    std::string startFailure;
    bool failureTold = false;
    UsbBridgeDriver *recorded = nullptr;
    // Declared after file, so it is destroyed before the stream it holds a reference to.
    std::unique_ptr<TrafficRecordingDriver> driver;
};

// Holds at most one recording; StartTrafficRecording stops the previous one before creating a new
// one.
std::unique_ptr<ActiveRecording> Recording;

} // namespace

// The class declares clock_ before start_, so start_ reads the moved-in clock. The header line is
// flushed at once so that a file which cannot be written is known before the recording is started.
TrafficRecordingDriver::TrafficRecordingDriver(UsbBridgeDriver &inner, std::ostream &out, Clock clock,
                                               FailureHandler onFailure)
    : inner_(inner), out_(out), clock_(std::move(clock)), start_(clock_()), onFailure_(std::move(onFailure))
{
    out_ << "# encoder-setup driver recording: <ms since start> <operation> <fields> <status>\n";
    Flush();
}

void TrafficRecordingDriver::WriteLine(const RecordLine &line)
{
    if (!failed_)
        out_ << FormatRecordLine(line) << '\n';
}

void TrafficRecordingDriver::Flush()
{
    // After a failure nothing more is flushed and the handler is not called again, so it hears of
    // at most one failure.
    if (failed_)
        return;
    // errno is cleared so that a stale value is not reported as this flush's cause; a failure that
    // sets no errno is reported as "write failed".
    errno = 0;
    out_.flush();
    if (out_)
        return;
    // Reported once; the tool goes on without the recording.
    failed_ = true;
    const std::string reason = errno != 0 ? std::strerror(errno) : "write failed";
    if (onFailure_)
        onFailure_(reason);
}

// Only differences from start_ reach the recording, so the steady clock's unspecified epoch does
// not matter.
std::uint64_t TrafficRecordingDriver::SteadyNanos()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

FtStatus TrafficRecordingDriver::Log(std::uint64_t nanos, const char *operation, std::vector<std::string> fields,
                                     FtStatus status)
{
    // The status is always the last field, after the operation's own fields.
    fields.push_back(Number(status));
    // Flushed line by line: a recording matters most when the program does not end well.
    WriteLine(RecordLine{nanos, operation, std::move(fields)});
    Flush();
    return status;
}

FtStatus TrafficRecordingDriver::CreateDeviceInfoList(std::uint32_t *count)
{
    // The time is taken before the call, so a line shows when an operation began; a slow call
    // shows as the gap to the next line.
    const std::uint64_t at = Elapsed();
    const FtStatus status = inner_.CreateDeviceInfoList(count);
    // The count is read only when the call succeeded and the pointer is set; otherwise 0 is
    // recorded.
    return Log(at, "list", {Number(count != nullptr && status == ft::Ok ? *count : 0)}, status);
}

FtStatus TrafficRecordingDriver::GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count)
{
    const std::uint64_t at = Elapsed();
    // room is the capacity offered, read before the call overwrites *count with the number filled;
    // both go into the line.
    const std::uint32_t room = count != nullptr ? *count : 0;
    const FtStatus status = inner_.GetDeviceInfoList(list, count);
    const std::uint32_t filled = count != nullptr && status == ft::Ok ? *count : 0;
    Log(at, "getlist", {Number(room), Number(filled)}, status);
    // Each device gets one "entry" line with the getlist time, and one flush follows them all. The
    // strnlen bounds (16, 64) stop at the field sizes even when a string is not terminated.
    for (std::uint32_t i = 0; i < filled; ++i) {
        const FtDeviceListInfoNode &node = list[i];
        WriteLine(RecordLine{at,
                             "entry",
                             {Number(i), Number(node.Flags), Number(node.Type), Number(node.ID), Number(node.LocId),
                              Handle(node.ftHandle), std::string(node.SerialNumber, strnlen(node.SerialNumber, 16)),
                              std::string(node.Description, strnlen(node.Description, 64))}});
    }
    Flush();
    return status;
}

FtStatus TrafficRecordingDriver::OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle)
{
    const std::uint64_t at = Elapsed();
    const FtStatus status = inner_.OpenEx(serialNumber, flags, handle);
    return Log(at, "open",
               {serialNumber != nullptr ? serialNumber : "", Number(flags),
                Handle(handle != nullptr && status == ft::Ok ? *handle : 0)},
               status);
}

FtStatus TrafficRecordingDriver::Close(FtHandle handle)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "close", {Handle(handle)}, inner_.Close(handle));
}

FtStatus TrafficRecordingDriver::ResetDevice(FtHandle handle)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "reset", {Handle(handle)}, inner_.ResetDevice(handle));
}

FtStatus TrafficRecordingDriver::GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting)
{
    const std::uint64_t at = Elapsed();
    const FtStatus status = inner_.GetQueueStatus(handle, bytesWaiting);
    return Log(at, "queue", {Handle(handle), Number(bytesWaiting != nullptr ? *bytesWaiting : 0)}, status);
}

FtStatus TrafficRecordingDriver::Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead)
{
    const std::uint64_t at = Elapsed();
    const FtStatus status = inner_.Read(handle, buffer, count, bytesRead);
    // Only the bytes read are recorded, clipped to count in case the driver reports more than
    // asked; none gives "-" through HexBytes.
    const std::uint32_t got = bytesRead != nullptr && buffer != nullptr ? std::min(*bytesRead, count) : 0;
    return Log(at, "R", {Handle(handle), Number(count), HexBytes(static_cast<const std::uint8_t *>(buffer), got)},
               status);
}

FtStatus TrafficRecordingDriver::Write(FtHandle handle, const void *buffer, std::uint32_t count,
                                       std::uint32_t *bytesWritten)
{
    const std::uint64_t at = Elapsed();
    const FtStatus status = inner_.Write(handle, buffer, count, bytesWritten);
    // The whole buffer offered is recorded, and bytesWritten is logged after it, so a short write
    // shows as a count smaller than the hex length.
    const std::uint32_t sent = buffer != nullptr ? count : 0;
    return Log(at, "W",
               {Handle(handle), HexBytes(static_cast<const std::uint8_t *>(buffer), sent),
                Number(bytesWritten != nullptr ? *bytesWritten : 0)},
               status);
}

FtStatus TrafficRecordingDriver::Purge(FtHandle handle, std::uint32_t mask)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "purge", {Handle(handle), Number(mask)}, inner_.Purge(handle, mask));
}

FtStatus TrafficRecordingDriver::SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                                          std::uint8_t errorChar, std::uint8_t errorEnable)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "chars",
               {Handle(handle), Number(eventChar), Number(eventEnable), Number(errorChar), Number(errorEnable)},
               inner_.SetChars(handle, eventChar, eventEnable, errorChar, errorEnable));
}

FtStatus TrafficRecordingDriver::SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "usb", {Handle(handle), Number(inSize), Number(outSize)},
               inner_.SetUSBParameters(handle, inSize, outSize));
}

FtStatus TrafficRecordingDriver::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "timeouts", {Handle(handle), Number(readMs), Number(writeMs)},
               inner_.SetTimeouts(handle, readMs, writeMs));
}

FtStatus TrafficRecordingDriver::SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "latency", {Handle(handle), Number(milliseconds)}, inner_.SetLatencyTimer(handle, milliseconds));
}

FtStatus TrafficRecordingDriver::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode)
{
    const std::uint64_t at = Elapsed();
    return Log(at, "bitmode", {Handle(handle), Number(mask), Number(mode)}, inner_.SetBitMode(handle, mask, mode));
}

namespace {
std::string CannotWrite(const std::string &path, const std::string &reason)
{
    return "Cannot write the driver recording to \"" + path + "\": " + reason + ".";
}
} // namespace

bool StartTrafficRecording(const std::string &path, std::string *error,
                           TrafficRecordingDriver::FailureHandler onFailure)
{
    // Any earlier recording ends first, restoring its driver, so recordings do not nest.
    StopTrafficRecording();
    auto recording = std::make_unique<ActiveRecording>();
    recording->path = path;
    recording->file.open(path, std::ios::out | std::ios::trunc);
    if (!recording->file) {
        if (error != nullptr)
            *error = "Cannot write the driver recording to \"" + path + "\".";
        return false;
    }
    // The raw pointer lets the callback reach the ActiveRecording after the unique_ptr moves into
    // Recording; the object itself stays put.
    ActiveRecording *const active = recording.get();
    auto told = [active, onFailure = std::move(onFailure)](const std::string &reason) {
        // Closed at once: what the stream still buffers must not land later,
        // once there is room again, after the point where the recording broke off.
        active->file.close();
        // A recording that cannot even begin is refused instead.
        if (!active->started) {
            // While the constructor's header write is under way, the message is kept for
            // StartTrafficRecording to return as its error, instead of going to the handler.
            active->startFailure = CannotWrite(active->path, reason);
            return;
        }
        active->failureTold = true;
        if (onFailure)
            onFailure(CannotWrite(active->path, reason));
    };
    // Read before the wrapper is installed, so this is the driver in use now; StopTrafficRecording
    // puts this same one back.
    recording->recorded = &Driver();
    recording->driver = std::make_unique<TrafficRecordingDriver>(*recording->recorded, recording->file,
                                                                 TrafficRecordingDriver::SteadyNanos, told);
    // The constructor already wrote and flushed the header. If that failed, the callback stored
    // the message in startFailure and closed the file, so the recording is dropped here without
    // being installed.
    if (!recording->driver->writing()) {
        if (error != nullptr)
            *error = recording->startFailure;
        return false;
    }
    recording->started = true;
    InstallDriver(recording->driver.get());
    Recording = std::move(recording);
    return true;
}

bool StopTrafficRecording(std::string *error)
{
    if (!Recording)
        return true;
    // The driver is restored before the wrapper is destroyed below, so the installed driver never
    // refers to a deleted wrapper.
    InstallDriver(Recording->recorded);
    errno = 0;
    Recording->file.close();
    // If the failure callback already closed the file, this second close fails and closed is
    // false; failureTold then keeps the message from being given twice.
    const bool closed = static_cast<bool>(Recording->file);
    const bool untold = !closed && !Recording->failureTold;
    if (untold && error != nullptr)
        *error = CannotWrite(Recording->path, errno != 0 ? std::strerror(errno) : "close failed");
    // True only when both the close and every line succeeded.
    const bool written = closed && Recording->driver->writing();
    Recording.reset();
    return written;
}

#pragma once
// The driver operations made on the bench, in order, for tests to assert on
// (for example the exact set-up sequence of a kit, or the bytes of a stream).
#include "bench/UsbStatus.h"
#include "bench/VirtualClock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

enum class DriverOp : std::uint8_t {
    CreateDeviceInfoList,
    GetDeviceInfoList,
    OpenEx,
    Close,
    ResetDevice,
    GetQueueStatus,
    Read,
    Write,
    Purge,
    SetChars,
    SetUSBParameters,
    SetTimeouts,
    SetLatencyTimer,
    SetBitMode,
};
constexpr std::size_t kDriverOpCount = 14;

const char *DriverOpName(DriverOp op);

struct DriverCall {
    DriverOp op{};
    Nanos time = 0;
    std::uint32_t handle = 0;           // 0 for the list operations
    std::array<std::uint32_t, 4> args{}; // the numeric arguments, in call order
    std::uint8_t argCount = 0;
    std::string serial;                  // OpenEx: the text passed
    std::vector<std::uint8_t> bytes;     // Write: bytes passed; Read: bytes returned
    UsbStatus status = usb::Ok;

    // "SetBitMode(0, 2)", "OpenEx(\"BENCH0001B\", 1)", "Write(3)"; a failing
    // call ends with " -> <status>".
    std::string text() const;
};

class DriverCallLog {
public:
    void add(DriverCall &&call)
    {
        if (enabled_)
            calls_.push_back(std::move(call));
    }
    const std::vector<DriverCall> &calls() const { return calls_; }
    // The text of every call, optionally only those of one operation.
    std::vector<std::string> texts() const;
    // The bytes of every successful write, in order (one entry per write).
    std::vector<std::vector<std::uint8_t>> writes() const;
    void clear() { calls_.clear(); }
    // Recording can be switched off for long runs (benchmarks, the bench window).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

private:
    std::vector<DriverCall> calls_;
    bool enabled_ = true;
};

} // namespace bench

#pragma once
// The USB driver's view of the bench: the operations a D2XX-style driver
// offers, on handles, with injected failures and a log of every call. An
// adapter on the tool's side only translates types.
//
// - The device list is a snapshot taken by createDeviceInfoList(); the list
//   operation returns that snapshot.
// - Handles are small numbers, never reused: a closed or unknown handle gets
//   InvalidHandle; a handle whose bridge was unplugged or removed gets IoError
//   (closing it releases it).
// - Opening needs a plugged bridge with that serial (DeviceNotFound otherwise)
//   that is not already open (DeviceNotOpened).
// - A failure injected for an operation is answered before anything happens.
#include "bench/Bridge.h"
#include "bench/DriverCallLog.h"
#include "bench/FaultPlan.h"
#include "bench/UsbStatus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class Bench;

struct DeviceListEntry {
    std::uint32_t flags = 0;   // bit 0: opened, bit 1: high-speed
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t location = 0;
    std::string serial;
    std::string description;
    std::uint32_t handle = 0;
};

class UsbHost {
public:
    explicit UsbHost(Bench &bench) : bench_(bench) {}
    UsbHost(const UsbHost &) = delete;
    UsbHost &operator=(const UsbHost &) = delete;

    UsbStatus createDeviceInfoList(std::uint32_t &count);
    // `room` entries at most; `filled` receives how many were written to `out`.
    UsbStatus getDeviceInfoList(DeviceListEntry *out, std::uint32_t room, std::uint32_t &filled);
    UsbStatus openEx(const std::string &serialOrDescription, std::uint32_t flags, std::uint32_t &handle);
    UsbStatus close(std::uint32_t handle);
    UsbStatus resetDevice(std::uint32_t handle);
    UsbStatus getQueueStatus(std::uint32_t handle, std::uint32_t &waiting);
    UsbStatus read(std::uint32_t handle, std::uint8_t *buffer, std::uint32_t count, std::uint32_t &got);
    UsbStatus write(std::uint32_t handle, const std::uint8_t *bytes, std::uint32_t count, std::uint32_t &written);
    UsbStatus purge(std::uint32_t handle, std::uint32_t mask);
    UsbStatus setChars(std::uint32_t handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                       std::uint8_t errorChar, std::uint8_t errorEnable);
    UsbStatus setUsbParameters(std::uint32_t handle, std::uint32_t inSize, std::uint32_t outSize);
    UsbStatus setTimeouts(std::uint32_t handle, std::uint32_t readMs, std::uint32_t writeMs);
    UsbStatus setLatencyTimer(std::uint32_t handle, std::uint8_t ms);
    UsbStatus setBitMode(std::uint32_t handle, std::uint8_t mask, std::uint8_t mode);

    FaultPlan &faults() { return faults_; }
    DriverCallLog &callLog() { return log_; }
    // The bridge behind an open handle, or nullptr.
    Bridge *bridgeOf(std::uint32_t handle);
    // A bridge leaves the bench: its handles turn stale.
    void forget(const Bridge &bridge);

private:
    struct OpenHandle {
        std::uint32_t handle;
        Bridge *bridge; // nullptr once the bridge has been removed
        std::uint32_t plugCount;
    };
    // Finds the handle's bridge and checks it can be used; the status says why not.
    UsbStatus usable(std::uint32_t handle, Bridge *&bridge);
    UsbStatus finish(DriverCall &&call);
    template <class Action>
    UsbStatus onOpenHandle(DriverCall call, Action &&action);
    // A call begins: an act the bench operator timed comes first, if due.
    DriverCall begin(DriverOp op, std::uint32_t handle, std::initializer_list<std::uint32_t> args);

    Bench &bench_;
    FaultPlan faults_;
    DriverCallLog log_;
    std::vector<OpenHandle> handles_;
    std::vector<DeviceListEntry> snapshot_;
    std::uint32_t nextHandle_ = 1;
};

} // namespace bench

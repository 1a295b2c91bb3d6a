/*
 * Emulates a D2XX-style driver over the bench's bridges. Each operation starts with begin(), which
 * lets a due timed act run and then records the op, time, handle and arguments in a DriverCall.
 * The operation then asks the fault plan for an injected failure, does its work and sets the
 * status. finish() logs the call and returns that status. Open handles remember the bridge's plug
 * count at open, so an unplug and replug makes them stale; onOpenHandle gives every per-handle
 * operation the same sequence of checks.
 */
#include "bench/UsbHost.h"

#include "bench/Bench.h"

#include <algorithm>

namespace bench {

namespace {
constexpr std::uint32_t kOpenedFlag = 1;
constexpr std::uint32_t kHighSpeedFlag = 2;
} // namespace

DriverCall UsbHost::begin(DriverOp op, std::uint32_t handle, std::initializer_list<std::uint32_t> args)
{
    // The timed act comes before the time stamp and the work, so this operation already sees
    // whatever the act changed on the bench.
    faults_.takeTimedAct(bench_.now());
    DriverCall call;
    call.op = op;
    call.time = bench_.now();
    call.handle = handle;
    // The longest argument list passed in this file is four values (setChars).
    for (std::uint32_t arg : args)
        call.args[call.argCount++] = arg;
    return call;
}

UsbStatus UsbHost::finish(DriverCall &&call)
{
    const UsbStatus status = call.status;
    log_.add(std::move(call));
    return status;
}

Bridge *UsbHost::bridgeOf(std::uint32_t handle)
{
    Bridge *bridge = nullptr;
    // usable's reason is dropped: any handle that cannot be used gives nullptr.
    return usable(handle, bridge) == usb::Ok ? bridge : nullptr;
}

UsbStatus UsbHost::usable(std::uint32_t handle, Bridge *&bridge)
{
    auto it = std::find_if(handles_.begin(), handles_.end(),
                           [&](const OpenHandle &open) { return open.handle == handle; });
    if (it == handles_.end())
        return usb::InvalidHandle;
    // A null bridge means it was forgotten. A plug count differing from the one recorded at open
    // means the bridge was unplugged since, so the handle stays stale even after a replug.
    if (it->bridge == nullptr || !it->bridge->plugged() || it->bridge->plugCount() != it->plugCount)
        return usb::IoError;
    bridge = it->bridge;
    return usb::Ok;
}

// The handle entries stay: with a null bridge they answer IoError until closed, and close removes
// them.
void UsbHost::forget(const Bridge &bridge)
{
    for (OpenHandle &open : handles_)
        if (open.bridge == &bridge)
            open.bridge = nullptr;
}

UsbStatus UsbHost::createDeviceInfoList(std::uint32_t &count)
{
    DriverCall call = begin(DriverOp::CreateDeviceInfoList, 0, {});
    if (auto failure = faults_.takeFailure(call.op)) {
        call.status = *failure;
        return finish(std::move(call));
    }
    // The snapshot is rebuilt on each call from plugged bridges only; getDeviceInfoList copies
    // from it, so a bridge plugged later is not listed until the next create.
    snapshot_.clear();
    for (auto &bridge : bench_.kits()) {
        if (!bridge->plugged())
            continue;
        const BridgeIdentity &identity = bridge->identity();
        DeviceListEntry entry;
        entry.flags = kHighSpeedFlag | (bridge->opened() ? kOpenedFlag : 0);
        entry.type = identity.type;
        entry.id = identity.id;
        entry.location = identity.location;
        entry.serial = identity.serial;
        entry.description = identity.description;
        // A handle is reported only if it was opened during the bridge's current plug; otherwise
        // handle stays 0.
        for (const OpenHandle &open : handles_)
            if (open.bridge == bridge.get() && open.plugCount == bridge->plugCount())
                entry.handle = open.handle;
        snapshot_.push_back(std::move(entry));
    }
    count = static_cast<std::uint32_t>(snapshot_.size());
    return finish(std::move(call));
}

UsbStatus UsbHost::getDeviceInfoList(DeviceListEntry *out, std::uint32_t room, std::uint32_t &filled)
{
    DriverCall call = begin(DriverOp::GetDeviceInfoList, 0, {room});
    if (auto failure = faults_.takeFailure(call.op)) {
        call.status = *failure;
        return finish(std::move(call));
    }
    // Copies min(room, snapshot size): with 3 entries and room 2, filled is 2 and the rest is left
    // out without an error.
    filled = static_cast<std::uint32_t>(std::min<std::size_t>(room, snapshot_.size()));
    std::copy_n(snapshot_.begin(), filled, out);
    return finish(std::move(call));
}

UsbStatus UsbHost::openEx(const std::string &serialOrDescription, std::uint32_t flags, std::uint32_t &handle)
{
    DriverCall call = begin(DriverOp::OpenEx, 0, {flags});
    call.serial = serialOrDescription;
    if (auto failure = faults_.takeFailure(call.op)) {
        call.status = *failure;
        return finish(std::move(call));
    }
    // Only the two open-by flags pass; an injected failure is answered before this check.
    if (flags != usb::OpenBySerialNumber && flags != usb::OpenByDescription) {
        call.status = usb::InvalidParameter;
        return finish(std::move(call));
    }
    Bridge *found = nullptr;
    for (auto &bridge : bench_.kits()) {
        const BridgeIdentity &identity = bridge->identity();
        // The first plugged bridge whose serial or description matches is taken.
        const std::string &key = flags == usb::OpenBySerialNumber ? identity.serial : identity.description;
        if (bridge->plugged() && key == serialOrDescription) {
            found = bridge.get();
            break;
        }
    }
    if (found == nullptr) {
        call.status = usb::DeviceNotFound;
    } else if (found->opened()) {
        call.status = usb::DeviceNotOpened;
    } else {
        found->open();
        // nextHandle_ only grows, so a closed handle's number is never handed out again.
        handle = nextHandle_++;
        handles_.push_back(OpenHandle{handle, found, found->plugCount()});
        call.handle = handle;
    }
    return finish(std::move(call));
}

UsbStatus UsbHost::close(std::uint32_t handle)
{
    DriverCall call = begin(DriverOp::Close, handle, {});
    if (auto failure = faults_.takeFailure(call.op)) {
        call.status = *failure;
        return finish(std::move(call));
    }
    auto it = std::find_if(handles_.begin(), handles_.end(),
                           [&](const OpenHandle &open) { return open.handle == handle; });
    // A stale handle is still found here; only a number never opened, or already closed, gives
    // InvalidHandle.
    if (it == handles_.end()) {
        call.status = usb::InvalidHandle;
        return finish(std::move(call));
    }
    Bridge *bridge = nullptr;
    // The bridge is closed only for a usable handle; a stale entry is just erased and still
    // answers Ok.
    if (usable(handle, bridge) == usb::Ok)
        bridge->close();
    handles_.erase(it);
    return finish(std::move(call));
}

// The common shape of the operations on an open handle: injected failure,
// handle check, then the action, which may set the call's status.
template <class Action>
UsbStatus UsbHost::onOpenHandle(DriverCall call, Action &&action)
{
    if (auto failure = faults_.takeFailure(call.op)) {
        call.status = *failure;
        return finish(std::move(call));
    }
    Bridge *bridge = nullptr;
    // usable's status becomes the call's, so the action runs only on a live bridge and may replace
    // Ok with its own status.
    call.status = usable(call.handle, bridge);
    if (call.status == usb::Ok)
        action(*bridge, call);
    return finish(std::move(call));
}

UsbStatus UsbHost::resetDevice(std::uint32_t handle)
{
    return onOpenHandle(begin(DriverOp::ResetDevice, handle, {}),
                        [](Bridge &bridge, DriverCall &) { bridge.reset(); });
}

UsbStatus UsbHost::getQueueStatus(std::uint32_t handle, std::uint32_t &waiting)
{
    return onOpenHandle(begin(DriverOp::GetQueueStatus, handle, {}),
                        [&](Bridge &bridge, DriverCall &) { waiting = bridge.bytesWaiting(); });
}

UsbStatus UsbHost::read(std::uint32_t handle, std::uint8_t *buffer, std::uint32_t count, std::uint32_t &got)
{
    got = 0;
    return onOpenHandle(begin(DriverOp::Read, handle, {count}), [&](Bridge &bridge, DriverCall &call) {
        // takeReadLimit consumes a planned limit, if one is set, which is passed to the bridge
        // alongside count; without one the limit equals count.
        const std::uint32_t limit = faults_.takeReadLimit().value_or(count);
        got = bridge.read(buffer, count, limit);
        // Bytes are copied into the call only when logging is on, sparing the copy otherwise.
        if (log_.enabled())
            call.bytes.assign(buffer, buffer + got);
    });
}

UsbStatus UsbHost::write(std::uint32_t handle, const std::uint8_t *bytes, std::uint32_t count, std::uint32_t &written)
{
    written = 0;
    return onOpenHandle(begin(DriverOp::Write, handle, {count}), [&](Bridge &bridge, DriverCall &call) {
        if (log_.enabled())
            call.bytes.assign(bytes, bytes + count);
        // A planned pause moves the virtual clock on before any byte reaches the bridge.
        if (const Nanos pause = faults_.takeWritePause(); pause > 0)
            bench_.clock().advanceBy(pause);
        // A planned cut writes only the kept bytes and answers the cut's status. For example,
        // count 10 with keepBytes 4 gives written 4.
        if (const std::optional<FaultPlan::WriteCut> cut = faults_.takeWriteCut()) {
            written = std::min(cut->keepBytes, count);
            bridge.write(bytes, written);
            call.status = cut->status;
            return;
        }
        bridge.write(bytes, count);
        written = count;
    });
}

UsbStatus UsbHost::purge(std::uint32_t handle, std::uint32_t mask)
{
    return onOpenHandle(begin(DriverOp::Purge, handle, {mask}), [&](Bridge &bridge, DriverCall &call) {
        // mask must be non-zero and use only the Rx and Tx bits: 1, 2 and 3 pass, while 0 or 4
        // give InvalidParameter.
        if (mask == 0 || (mask & ~(usb::PurgeRx | usb::PurgeTx)) != 0)
            call.status = usb::InvalidParameter;
        else
            bridge.purge(mask);
    });
}

UsbStatus UsbHost::setChars(std::uint32_t handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                            std::uint8_t errorChar, std::uint8_t errorEnable)
{
    // No serial side: the characters have nothing to act on.
    return onOpenHandle(begin(DriverOp::SetChars, handle, {eventChar, eventEnable, errorChar, errorEnable}),
                        [](Bridge &, DriverCall &) {});
}

UsbStatus UsbHost::setUsbParameters(std::uint32_t handle, std::uint32_t inSize, std::uint32_t outSize)
{
    return onOpenHandle(begin(DriverOp::SetUSBParameters, handle, {inSize, outSize}),
                        [&](Bridge &bridge, DriverCall &call) {
                            // inSize must be a multiple of 64 from 64 to 65536; for example, 4096
                            // passes and 100 fails. outSize is passed on unchecked.
                            if (inSize < 64 || inSize > 65536 || inSize % 64 != 0)
                                call.status = usb::InvalidParameter;
                            else
                                bridge.setUsbParameters(inSize, outSize);
                        });
}

UsbStatus UsbHost::setTimeouts(std::uint32_t handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    return onOpenHandle(begin(DriverOp::SetTimeouts, handle, {readMs, writeMs}),
                        [&](Bridge &bridge, DriverCall &) { bridge.setTimeouts(readMs, writeMs); });
}

UsbStatus UsbHost::setLatencyTimer(std::uint32_t handle, std::uint8_t ms)
{
    return onOpenHandle(begin(DriverOp::SetLatencyTimer, handle, {ms}),
                        [&](Bridge &bridge, DriverCall &) { bridge.setLatency(ms); });
}

UsbStatus UsbHost::setBitMode(std::uint32_t handle, std::uint8_t mask, std::uint8_t mode)
{
    return onOpenHandle(begin(DriverOp::SetBitMode, handle, {mask, mode}),
                        [&](Bridge &bridge, DriverCall &) { bridge.setBitMode(mask, mode); });
}

} // namespace bench

#include "bench/Wires.h"

#include <algorithm>

namespace bench {

void Wires::attach(WireDevice &device, Nanos t)
{
    devices_.push_back(&device);
    t = std::max(t, lastEvent_);
    if (!lines_.clock || !lines_.data)
        device.bridgeChanged(t, lines_);
    if (!control_)
        device.controlLineChanged(t, control_);
    touch(t);
}

WireDevice &Wires::attach(std::unique_ptr<WireDevice> device, Nanos t)
{
    WireDevice &ref = *device;
    owned_.push_back(std::move(device));
    attach(ref, t);
    return ref;
}

void Wires::detach(WireDevice &device)
{
    devices_.erase(std::remove(devices_.begin(), devices_.end(), &device), devices_.end());
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [&](const std::unique_ptr<WireDevice> &p) { return p.get() == &device; }),
                 owned_.end());
}

void Wires::driveControl(Nanos t, bool high)
{
    if (high == control_)
        return;
    control_ = high;
    touch(t);
    for (WireDevice *device : devices_)
        device->controlLineChanged(t, high);
}

void Wires::checkConflictsUntil(Nanos t)
{
    if (!drivingHigh_ || conflictSeen_ || t <= checkedFrom_)
        return;
    for (WireDevice *device : devices_) {
        std::optional<Nanos> pullFrom;
        if (device->pullsDataLow(checkedFrom_))
            pullFrom = checkedFrom_;
        else if (std::optional<Nanos> change = device->nextPullChange(checkedFrom_); change && *change < t)
            pullFrom = change;
        if (pullFrom) {
            conflicts_.push_back(*pullFrom);
            conflictSeen_ = true;
            return;
        }
    }
    checkedFrom_ = t;
}

bool Wires::dataLineAt(Nanos t)
{
    if (!lines_.data)
        return false;
    for (WireDevice *device : devices_)
        if (device->pullsDataLow(t))
            return false;
    return true;
}

std::optional<Nanos> Wires::nextPullChange(Nanos after)
{
    std::optional<Nanos> next;
    for (WireDevice *device : devices_) {
        std::optional<Nanos> t = device->nextPullChange(after);
        if (t && *t > after && (!next || *t < *next))
            next = t;
    }
    return next;
}

void Wires::powerCycleDevices(Nanos t)
{
    t = std::max(t, lastEvent_);
    touch(t);
    for (WireDevice *device : devices_)
        device->powerCycle(t);
}

} // namespace bench

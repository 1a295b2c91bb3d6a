/*
 * Passes the bridge's side of the wires to each attached device and combines the devices' pulls
 * into what the line shows. A device attached while the lines are not idle is told the present
 * levels. clockByte either hands a byte to the sole device in one step or drives each bit's
 * falling and rising edge, sampling the line at each rise. While the data pin drives high, pulls
 * since checkedFrom_ are checked, and one conflict is recorded per stretch of driving.
 */
#include "bench/Wires.h"

#include <algorithm>
#include <cstdint>

namespace bench {

void Wires::attach(WireDevice &device, Nanos t)
{
    devices_.push_back(&device);
    device.setBacklog(backlog_);
    // An operator's act comes no earlier than what the devices have already seen.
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
    // Only a device found attached loses its backlog. Erasing from owned_ destroys a device the
    // wires keep, so its reference is dead afterwards.
    if (std::find(devices_.begin(), devices_.end(), &device) != devices_.end())
        device.setBacklog(nullptr);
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
    // Checks only while driving high, before a conflict is seen in this stretch, and when t lies
    // past checkedFrom_.
    if (!drivingHigh_ || conflictSeen_ || t <= checkedFrom_)
        return;
    for (WireDevice *device : devices_) {
        std::optional<Nanos> pullFrom;
        // A pull already present at checkedFrom_ counts from there; otherwise a known pull change
        // before t counts from that moment.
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
    // No pull was found, so the checked span advances to t.
    checkedFrom_ = t;
}

std::uint8_t Wires::clockByte(ClockedByte byte)
{
    if (!dataOutDirect_)
        byte.drivenHigh = 0;  // through the series resistor: never a hard high
    std::uint8_t sampled = 0;
    const bool oneDevice = devices_.size() <= 1;
    // The one-step path needs at most one device. With the clock already low, bit 0 can go too;
    // otherwise bit 0 goes edge by edge and the step is tried from bit 1.
    if (oneDevice && !lines_.clock && clockBitsInOneStep(byte, 0, sampled))
        return sampled;
    for (int k = 0; k < 8; ++k) {
        if (k == 1 && oneDevice && clockBitsInOneStep(byte, 1, sampled))
            return sampled;
        drive(byte.fall(k), BridgeLines::Of(false, byte.data(k)), byte.drivesHigh(k));
        const Nanos rise = byte.rise(k);
        if (dataLineAt(rise))
            sampled = static_cast<std::uint8_t>(sampled | (0x80u >> k));
        drive(rise, BridgeLines::Of(true, byte.data(k)), byte.drivesHigh(k));
    }
    return sampled;
}

bool Wires::clockBitsInOneStep(const ClockedByte &byte, int first, std::uint8_t &sampled)
{
    if (drivingHigh_)
        checkConflictsUntil(byte.fall(first)); // up to the first bit taken
    std::uint8_t pulled = 0;
    if (!devices_.empty() && !devices_.front()->takeClockedBits(byte, first, pulled))
        return false;
    // first 1 gives taken 0x7F, so bit 0, sampled edge by edge, is left as it is.
    const std::uint8_t taken = static_cast<std::uint8_t>(0xFFu >> first);
    sampled = static_cast<std::uint8_t>(sampled | (byte.dataLevels & ~pulled & taken));
    // A change of driving starts a new stretch in which a conflict counts again.
    const std::uint8_t sameAsBefore = drivingHigh_ ? taken : 0x00;
    // conflictSeen_ resets unless the taken bits all keep the earlier driving: all driven high
    // while driving, none while not.
    if ((byte.drivenHigh & taken) != sameAsBefore)
        conflictSeen_ = false;
    drivingHigh_ = byte.drivesHigh(7);
    const Nanos last = byte.rise(7);
    lines_ = BridgeLines::Of(true, byte.data(7));
    touch(last);
    checkedFrom_ = last;
    return true;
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
        // Only times strictly after `after` count, and the earliest over all devices wins.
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

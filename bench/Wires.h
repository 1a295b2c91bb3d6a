#pragma once
// The kit's two open-drain wires with their pull-ups, the kit control line,
// and the encoders attached to them.
//
// The bridge reports its side (drive(), driveControl()); every change reaches
// each attached device in time order. A wire is low when the bridge drives it
// low or a device pulls it low; the bridge never fights a device. Only the
// data line can be pulled by a device.
//
// Conflicts: a data pin driving the line high while a device pulls it low
// is a short circuit on the real kit; the wire shows low (the device wins
// here) and the moment is recorded in conflicts().
//
// Time order: the engine runs ahead of the virtual clock (a written stream is
// executed at once, its edges stamped with the moments they happen), so the
// times devices see may lie after VirtualClock::now(). They never go back.
#include "bench/VirtualClock.h"
#include "bench/WireDevice.h"

#include <memory>
#include <optional>
#include <vector>

namespace bench {

class Wires {
public:
    Wires() = default;
    Wires(const Wires &) = delete;
    Wires &operator=(const Wires &) = delete;

    // Attaches a device the caller keeps alive until it is detached. If the
    // lines are not in their idle state (both high, control high), the device
    // is told the present levels at time t.
    void attach(WireDevice &device, Nanos t);
    // Attaches a device the wires keep; returns it.
    WireDevice &attach(std::unique_ptr<WireDevice> device, Nanos t);
    // Takes the device off the wires (one the wires keep is destroyed).
    void detach(WireDevice &device);
    std::size_t deviceCount() const { return devices_.size(); }
    // The backlog of the bridge these wires belong to; attached devices get it.
    void setBacklog(CommandBacklogLink link) { backlog_ = std::move(link); }

    // The bridge side changed at time t (no-op when nothing changed);
    // `dataDrivenHigh` says whether the data pin drives the line high (rather
    // than leaving it to the pull-up). Inline: it runs for every clock edge.
    void drive(Nanos t, BridgeLines lines, bool dataDrivenHigh = false)
    {
        if (drivingHigh_)
            checkConflictsUntil(t);
        if (lines.clock != lines_.clock || lines.data != lines_.data) {
            lines_ = lines;
            touch(t);
            for (WireDevice *device : devices_)
                device->bridgeChanged(t, lines);
        }
        if (dataDrivenHigh != drivingHigh_) {
            drivingHigh_ = dataDrivenHigh;
            conflictSeen_ = false;
        }
        checkedFrom_ = t;
    }
    // The bridge clocks a whole byte (see ClockedByte); returns what it
    // sampled at the rising edges. Bit 0 goes edge by edge, bits 1 to 7 in one
    // step when the only device takes them, otherwise edge by edge too; with
    // the clock low before the byte, bit 0 may go in that step as well.
    std::uint8_t clockByte(const ClockedByte &byte);
    // Looks for device pulls from the last change up to t while the data pin
    // drives high (the tests' last look before they end).
    void checkConflictsUntil(Nanos t);
    // The moments at which a device began pulling against the driven data
    // pin, one per stretch of driving.
    const std::vector<Nanos> &conflicts() const { return conflicts_; }
    void clearConflicts() { conflicts_.clear(); }
    void driveControl(Nanos t, bool high);

    // The data line as the wire shows it at time t (bridge and device pulls).
    bool dataLineAt(Nanos t);
    // The next moment after `after` at which a device changes its pull, if known.
    std::optional<Nanos> nextPullChange(Nanos after);

    // The bench operator cycles the encoders' supply.
    void powerCycleDevices(Nanos t);

    BridgeLines bridgeLines() const { return lines_; }
    bool controlLine() const { return control_; }
    // The time of the last change delivered; devices have seen nothing later.
    Nanos lastEventTime() const { return lastEvent_; }

private:
    void touch(Nanos t) { if (t > lastEvent_) lastEvent_ = t; }
    bool clockBitsInOneStep(const ClockedByte &byte, int first, std::uint8_t &sampled);

    std::vector<WireDevice *> devices_;
    std::vector<std::unique_ptr<WireDevice>> owned_;
    BridgeLines lines_{};
    bool control_ = true;
    Nanos lastEvent_ = 0;
    bool drivingHigh_ = false;
    bool conflictSeen_ = false;
    Nanos checkedFrom_ = 0;
    std::vector<Nanos> conflicts_;
    CommandBacklogLink backlog_;
};

} // namespace bench

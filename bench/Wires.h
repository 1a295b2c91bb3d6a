#pragma once
// The kit's two open-drain wires with their pull-ups, the kit control line,
// and the encoders attached to them.
//
// The bridge reports its side (drive(), driveControl()); every change reaches
// each attached device in time order. A wire is low when the bridge drives it
// low or a device pulls it low; the bridge never fights a device. Only the
// data line can be pulled by a device.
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

    // The bridge side changed at time t (no-op when nothing changed). Inline:
    // it runs for every clock edge of every stream.
    void drive(Nanos t, BridgeLines lines)
    {
        if (lines.clock == lines_.clock && lines.data == lines_.data)
            return;
        lines_ = lines;
        touch(t);
        for (WireDevice *device : devices_)
            device->bridgeChanged(t, lines);
    }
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

    std::vector<WireDevice *> devices_;
    std::vector<std::unique_ptr<WireDevice>> owned_;
    BridgeLines lines_{};
    bool control_ = true;
    Nanos lastEvent_ = 0;
};

} // namespace bench

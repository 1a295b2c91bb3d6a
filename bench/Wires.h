#pragma once
// The kit's two wires with their pull-ups, the kit control line, and the
// encoders attached to them.
//
// How the kit reaches the data line, as single-wire kits of this kind are
// built: the bridge's data-out pin (low byte, pin 1) through a series
// resistor, data-in (pin 2) straight on the line, so the kit can talk and
// listen on one wire. An encoder answers by pulling the line low with its
// open-drain output, which overrides data-out through the resistor: the line
// frame's end marker leaves data-out driven high while the encoder replies,
// and the kit reads the reply on data-in. Pin 3 does not reach the line (it
// is the kit's own output, high after the set-up). The clock pin drives the
// clock line directly; no encoder drives it.
//
// A wire is low when the bridge drives it low or a device pulls it low.
//
// Conflicts are two hard drivers at once: a device pulling the data line low
// while the bridge drives it high with nothing in between. On the kit as
// built that cannot happen; a kit wired with data-out straight on the line
// (setDataOutDirect) records the moment in conflicts(), and the wire shows low
// (the device wins here).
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
        dataDrivenHigh = dataDrivenHigh && dataOutDirect_;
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
    std::uint8_t clockByte(ClockedByte byte);
    // Looks for device pulls from the last change up to t while the data pin
    // drives high (the tests' last look before they end).
    void checkConflictsUntil(Nanos t);
    // The moments at which a device began pulling against the driven data
    // pin, one per stretch of driving.
    const std::vector<Nanos> &conflicts() const { return conflicts_; }
    // Data-out straight on the data line, without the kit's series resistor:
    // driving it high is then a hard driver that a device's pull fights.
    void setDataOutDirect(bool direct) { dataOutDirect_ = direct; }
    bool dataOutDirect() const { return dataOutDirect_; }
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
    bool dataOutDirect_ = false;
    bool drivingHigh_ = false;
    bool conflictSeen_ = false;
    Nanos checkedFrom_ = 0;
    std::vector<Nanos> conflicts_;
    CommandBacklogLink backlog_;
};

} // namespace bench

#pragma once
// What a device attached to the kit's wires sees and does.
//
// The bridge's low byte drives two open-drain wires with pull-ups: the clock
// (pin 0) and the data line (pin 1 drives it, pin 2 samples it). A wire is low
// when the bridge drives it low or a device pulls it low. Devices never see the
// bridge's command bytes, only levels over virtual time, so they decode what the
// tool sends the way the real encoder would.
#include "bench/VirtualClock.h"

#include <optional>

namespace bench {

// The levels the bridge alone leaves on the two wires: true = high (driven high,
// or released and pulled up).
struct BridgeLines {
    bool clock = true;
    bool data = true;
};

class WireDevice {
public:
    virtual ~WireDevice() = default;

    // Every change of the bridge's side of the wires, in time order. Between two
    // calls the bridge side is constant. Calls never go back in time.
    virtual void bridgeChanged(Nanos t, BridgeLines lines) = 0;

    // Whether the device holds the data line low at time t. t is never earlier
    // than the last bridgeChanged() call. Used when the bridge samples the data
    // line (rising clock edges of a clock-in) and for the pin trace.
    virtual bool pullsDataLow(Nanos t) = 0;

    // The next moment after `after` at which pullsDataLow() changes, if the
    // device already knows it (a scheduled reply); lets the trace record the
    // device's own edges. Assumes no further bridge change in between.
    virtual std::optional<Nanos> nextPullChange(Nanos after) { (void)after; return std::nullopt; }

    // The kit control line (high byte, pin 2) changed level.
    virtual void controlLineChanged(Nanos t, bool high) { (void)t; (void)high; }

    // The encoder lost and regained its supply (bench operator's power cycle).
    virtual void powerCycle(Nanos t) { (void)t; }
};

} // namespace bench

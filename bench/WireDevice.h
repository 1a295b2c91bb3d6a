#pragma once
// What a device attached to the kit's wires sees and does.
//
// The bridge's low byte drives two open-drain wires with pull-ups: the clock
// (pin 0) and the data line (pin 1 drives it, pin 2 samples it). A wire is low
// when the bridge drives it low or a device pulls it low. Devices never see the
// bridge's command bytes, only levels over virtual time, so they decode what the
// tool sends the way the real encoder would.
#include "bench/CommandBacklog.h"
#include "bench/VirtualClock.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>

namespace bench {

// The levels the bridge alone leaves on the two wires: true = high (driven high,
// or released and pulled up).
struct BridgeLines {
    bool clock = true;
    bool data = true;

    // Built as one 16-bit value: made field by field, the pair is stored
    // byte by byte and read back whole for every call that takes it, a
    // store-forwarding stall on each clock edge.
    static BridgeLines Of(bool clock, bool data)
    {
        return std::bit_cast<BridgeLines>(static_cast<std::uint16_t>(
            (static_cast<unsigned>(clock) << kClockShift) | (static_cast<unsigned>(data) << kDataShift)));
    }

private:
    static constexpr unsigned kClockShift = std::endian::native == std::endian::little ? 0 : 8;
    static constexpr unsigned kDataShift = 8 - kClockShift;
};
static_assert(sizeof(BridgeLines) == 2);

// A byte the bridge clocks in one go, MSB first: in bit k (0 to 7) the clock
// falls at fall(k) with the data wire at data(k), and rises at rise(k), where
// the bridge samples the data line. Times are kept in thirds of a nanosecond,
// as the bridge counts them, so each edge lands on the nanosecond it would
// land on delivered alone.
struct ClockedByte {
    std::uint64_t startThirds = 0;
    std::uint64_t halfThirds = 0;
    std::uint64_t bitThirds = 0;
    std::uint8_t dataLevels = 0xFF; // bit 7 - k: the bridge's level on the data wire in bit k
    std::uint8_t drivenHigh = 0;    // bit 7 - k: the data pin drives the wire high in bit k

    Nanos fall(int k) const { return static_cast<Nanos>((startThirds + static_cast<std::uint64_t>(k) * bitThirds) / 3); }
    Nanos rise(int k) const
    {
        return static_cast<Nanos>((startThirds + static_cast<std::uint64_t>(k) * bitThirds + halfThirds) / 3);
    }
    bool data(int k) const { return ((dataLevels >> (7 - k)) & 1) != 0; }
    bool drivesHigh(int k) const { return ((drivenHigh >> (7 - k)) & 1) != 0; }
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

    // Bits `first` (0 or 1) to 7 of a clocked byte in one step. With first 0
    // the clock is low before the byte, so its first edge only sets the data
    // wire; with first 1 bit 0's edges came through bridgeChanged() just
    // before. A device that takes them sets `pulledLow` bit 7 - k for each
    // bit k during which it holds the data line low. It returns false, having
    // changed nothing, when it needs them edge by edge, among others when it
    // would pull in a bit the bridge drives high (a conflict, recorded edge
    // by edge). Whole bytes are how the bridge shifts: taking them at once
    // keeps long streams cheap.
    virtual bool takeClockedBits(const ClockedByte &byte, int first, std::uint8_t &pulledLow)
    {
        (void)byte;
        (void)first;
        (void)pulledLow;
        return false;
    }

    // The kit control line (high byte, pin 2) changed level.
    virtual void controlLineChanged(Nanos t, bool high) { (void)t; (void)high; }

    // The encoder lost and regained its supply (bench operator's power cycle).
    virtual void powerCycle(Nanos t) { (void)t; }

    // Set by the wires when the device is attached (and cleared when it is
    // detached): the bridge whose written commands the device must have seen
    // before its state is read or changed from outside. A device that logs
    // into a decoded log passes it on.
    virtual void setBacklog(CommandBacklogLink link) { backlog_ = std::move(link); }
    const CommandBacklogLink &backlog() const { return backlog_; }

protected:
    // Every public look at or change of the device's state from outside starts here.
    void catchUp() const { CatchUp(backlog_); }

private:
    CommandBacklogLink backlog_;
};

} // namespace bench

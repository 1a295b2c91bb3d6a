#pragma once
// The virtual bench: the world the tool runs in when no hardware is attached.
// It holds the virtual clock, the kits (emulated bridges) in device-list order,
// the wires of each kit for attaching encoders, the USB driver's view with
// injected failures and the call log, and the pin trace on demand.
//
//     bench::Bench bench;
//     bench::Bridge &kit = bench.addKit();            // "KIT_RM/RN40 B", made-up serial
//     kit.wires().attach(myEncoder, bench.clock().now());
//     bench.usb().faults().failNext(bench::DriverOp::Write, bench::usb::IoError);
//     ... run the tool through an adapter on bench.usb() ...
//     bench.usb().callLog().texts();                  // "ResetDevice()", "SetBitMode(0, 2)", ...
#include "bench/Bridge.h"
#include "bench/UsbHost.h"
#include "bench/VirtualClock.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char *kDefaultKitDescription = "KIT_RM/RN40 B";

class Bench {
public:
    Bench();
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    VirtualClock &clock() { return clock_; }
    Nanos now() const { return clock_.now(); }

    // Adds a plugged-in kit at the end of the device list. An empty serial gets
    // a made-up one ("BENCH0001B", "BENCH0002B", ...).
    Bridge &addKit(const std::string &description = kDefaultKitDescription, const std::string &serial = {});
    Bridge &addKit(BridgeIdentity identity);
    // Removes the kit at this list position (its open handles turn stale).
    void removeKit(std::size_t index);
    std::size_t kitCount() const { return kits_.size(); }
    Bridge &kit(std::size_t index) { return *kits_.at(index); }
    Bridge *findKit(const std::string &serial);
    void unplug(std::size_t index) { kit(index).unplug(); }
    void plug(std::size_t index) { kit(index).plug(); }
    // The wires of a kit, where encoders are attached.
    Wires &wires(std::size_t index = 0) { return kit(index).wires(); }
    void powerCycleEncoders(std::size_t index = 0) { kit(index).powerCycleEncoders(); }

    UsbHost &usb() { return usb_; }
    FaultPlan &faults() { return usb_.faults(); }
    DriverCallLog &callLog() { return usb_.callLog(); }

    // Pin trace of a kit to a VCD file; false when it cannot be created.
    bool openTrace(const std::string &path, std::size_t index = 0) { return kit(index).openTrace(path); }
    // Closes every kit's trace; false when a write to one of them failed.
    bool closeTrace();

    // Whether the bench follows the wall clock (the bench window); the clock
    // stays virtual for now, the flag only records the wish.
    void setRealTime(bool on) { realTime_ = on; }
    bool realTime() const { return realTime_; }

private:
    friend class UsbHost;
    std::vector<std::unique_ptr<Bridge>> &kits() { return kits_; }

    VirtualClock clock_;
    std::vector<std::unique_ptr<Bridge>> kits_;
    UsbHost usb_;
    std::uint32_t serialCounter_ = 0;
    std::uint32_t locationCounter_ = 0;
    bool realTime_ = false;
};

} // namespace bench

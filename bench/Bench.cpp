/*
 * Manages the bench's kits. Kits added without a serial or location get made-up ones. A removed
 * kit first has its trace closed and is forgotten by the USB view before it leaves the list. Kits
 * can be looked up by serial.
 */
#include "bench/Bench.h"

#include <cstdio>

namespace bench {

Bench::Bench() : usb_(*this) {}

Bridge &Bench::addKit(const std::string &description, const std::string &serial)
{
    BridgeIdentity identity;
    identity.description = description;
    identity.serial = serial;
    return addKit(std::move(identity));
}

Bridge &Bench::addKit(BridgeIdentity identity)
{
    if (identity.serial.empty()) {
        char text[16];
        // The counter is incremented first, so the first made-up serial is BENCH0001B; after 9999
        // it wraps to BENCH0000B, so serials can repeat.
        std::snprintf(text, sizeof text, "BENCH%04uB", static_cast<unsigned>(++serialCounter_ % 10000));
        identity.serial = text;
    }
    if (identity.location == 0)
        identity.location = 0x1021 + 0x10 * locationCounter_++;
    kits_.push_back(std::make_unique<Bridge>(clock_, std::move(identity)));
    return *kits_.back();
}

void Bench::removeKit(std::size_t index)
{
    Bridge &bridge = kit(index);
    bridge.closeTrace();
    usb_.forget(bridge);
    kits_.erase(kits_.begin() + static_cast<std::ptrdiff_t>(index));
}

Bridge *Bench::findKit(const std::string &serial)
{
    for (auto &bridge : kits_)
        if (bridge->identity().serial == serial)
            return bridge.get();
    return nullptr;
}

bool Bench::closeTrace()
{
    bool written = true;
    for (auto &bridge : kits_)
        written = bridge->closeTrace() && written;
    return written;
}

} // namespace bench

#pragma once
// The kit: finding it among the driver's devices, opening it by serial number,
// and the table of device slots every bus operation draws its handle from.
#include "kit/Driver.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int KitInfoListSize = 20;
constexpr int KitSlotCount = 10;

struct KitDeviceSlot {
    FtHandle handle = 0;      // kept after closing
    bool open = false;        // open and its MPSSE engine set up
    bool handleHeld = false;  // opened by this program and not closed since
};

extern FtDeviceListInfoNode KitInfoList[KitInfoListSize];
extern std::uint32_t KitInfoCount;
extern KitDeviceSlot KitDeviceTable[KitSlotCount];
extern std::int32_t ActiveKitIndex;
extern bool KitConnected;
extern FtStatus DriverStatus;  // status of the last reported kit or bus step
// The kit the user chose by its serial number (empty: none chosen, the
// connection takes the kits as it finds them). With a choice, the kit's
// connection opens that kit alone, and no other when it is not plugged in.
extern std::string ChosenKitSerial;

struct ListedKit {
    std::string serial;
    std::string description;
};
// The kits the driver lists now, in its order (empty when the list cannot be had). Reports nothing.
std::vector<ListedKit> ListPluggedKits();

// Whether a device description names a kit (case-insensitive prefix match).
bool IsKitDescription(const char *description);

bool OpenKitDevice(int slot);
// Closes the slot's handle. The close of a handle this program does not hold
// (never opened, or closed already) still goes to the driver, which refuses
// it, but is no failure to report: nothing was left open.
bool CloseKitDevice(int slot);
void CloseAllKitDevices();

// Whether the active kit's serial number is still in the driver's device list
// (true when the list cannot be had). Reports nothing.
bool ActiveKitIsListed();

// The handle of the active kit's slot.
FtHandle ActiveKitHandle();

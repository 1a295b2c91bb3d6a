#pragma once
// The USB bridge driver as the tool uses it: FTDI's D2XX operations, declared
// here in our own words. Back-ends: libftdi1 for real kits (DriverLibftdi), the
// virtual bench (BenchDriver). Every operation returns a status code; 0 is
// success. Handles are opaque 32-bit numbers handed out by the back-end, so a
// stale or invalid handle can always be answered with a status, never a crash.
#include <cstdint>

using FtStatus = std::uint32_t;
using FtHandle = std::uint32_t;

namespace ft {
// Status codes 0 to 18 (their texts live in the message log).
constexpr FtStatus Ok = 0;
constexpr FtStatus InvalidHandle = 1;
constexpr FtStatus DeviceNotFound = 2;
constexpr FtStatus DeviceNotOpened = 3;
constexpr FtStatus IoError = 4;
constexpr FtStatus InsufficientResources = 5;
constexpr FtStatus InvalidParameter = 6;
constexpr FtStatus InvalidBaudRate = 7;
constexpr FtStatus DeviceNotOpenedForErase = 8;
constexpr FtStatus DeviceNotOpenedForWrite = 9;
constexpr FtStatus FailedToWriteDevice = 10;
constexpr FtStatus EepromReadFailed = 11;
constexpr FtStatus EepromWriteFailed = 12;
constexpr FtStatus EepromEraseFailed = 13;
constexpr FtStatus EepromNotPresent = 14;
constexpr FtStatus EepromNotProgrammed = 15;
constexpr FtStatus InvalidArgs = 16;
constexpr FtStatus NotSupported = 17;
constexpr FtStatus OtherError = 18;

constexpr std::uint32_t OpenBySerialNumber = 1;
constexpr std::uint32_t PurgeRx = 1;
constexpr std::uint32_t PurgeTx = 2;
constexpr std::uint8_t BitModeReset = 0;
constexpr std::uint8_t BitModeMpsse = 2;
} // namespace ft

// One entry of the driver's device information list (100 bytes).
struct FtDeviceListInfoNode {
    std::uint32_t Flags;
    std::uint32_t Type;
    std::uint32_t ID;
    std::uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    std::uint32_t ftHandle;
};
static_assert(sizeof(FtDeviceListInfoNode) == 100);

class UsbBridgeDriver {
public:
    virtual ~UsbBridgeDriver() = default;

    virtual FtStatus CreateDeviceInfoList(std::uint32_t *count) = 0;
    // `count` in: room in `list`; out: entries filled.
    virtual FtStatus GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count) = 0;
    virtual FtStatus OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle) = 0;
    virtual FtStatus Close(FtHandle handle) = 0;
    virtual FtStatus ResetDevice(FtHandle handle) = 0;
    virtual FtStatus GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting) = 0;
    virtual FtStatus Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead) = 0;
    virtual FtStatus Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten) = 0;
    virtual FtStatus Purge(FtHandle handle, std::uint32_t mask) = 0;
    virtual FtStatus SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                              std::uint8_t errorChar, std::uint8_t errorEnable) = 0;
    virtual FtStatus SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize) = 0;
    virtual FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FtStatus SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds) = 0;
    virtual FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) = 0;

    // Advice for the technician after the last OpenEx failed (no permission,
    // interface held by a kernel driver or another program), or nullptr when
    // the back-end has none. The status code itself stays as the driver gave it.
    virtual const char *OpenFailureHint() const { return nullptr; }

    // Whether the back-end learns by itself of devices plugged in (libusb's
    // hot-plug, where the platform has it); otherwise whoever waits for a kit
    // looks at the device list now and then.
    virtual bool WatchesArrivals() { return false; }
    // Whether a device came since the last call. Never blocks.
    virtual bool ArrivalSeen() { return false; }
};

// The back-end in use. The entry chooses it once at start; tests install the
// bench's. Never null: until one is installed, the libftdi1 back-end serves.
UsbBridgeDriver &Driver();
void InstallDriver(UsbBridgeDriver *driver);

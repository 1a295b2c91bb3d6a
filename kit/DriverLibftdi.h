#pragma once
// The driver back-end for real kits on Linux: libftdi1 over libusb-1.0. It
// lists FTDI bridges with an MPSSE engine, one entry per interface channel as
// FTDI's own driver reports them, opens a channel by serial number and hands
// out opaque handles; every libftdi or libusb failure becomes a status code.
#include "kit/Driver.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ftdi_context;
struct libusb_device;

// The libftdi call whose result is mapped; the same negative number means
// different things for different calls.
enum class LibftdiStep {
    ListDevices,    // ftdi_usb_find_all
    Open,           // ftdi_usb_open_desc_index, ftdi_usb_open_bus_addr
    SelectChannel,  // ftdi_set_interface
    Close,          // ftdi_usb_close
    Reset,          // ftdi_usb_reset
    PurgeBoth,      // ftdi_tcioflush
    PurgeOne,       // ftdi_tciflush, ftdi_tcoflush
    Read,           // ftdi_read_data (libusb codes, -666)
    Write,          // ftdi_write_data (libusb codes, -666)
    SetChars,       // ftdi_set_event_char, ftdi_set_error_char
    SetChunkSize,   // ftdi_read_data_set_chunksize, ftdi_write_data_set_chunksize
    SetLatency,     // ftdi_set_latency_timer
    SetBitMode,     // ftdi_set_bitmode
};

// The status code for a libftdi result: 0 and above is success.
FtStatus LibftdiStatus(LibftdiStep step, int result);

// How FTDI's driver names the channels of its dual and quad bridges.
int ChannelCountOfProduct(std::uint16_t productId);
std::string ChannelDescription(const std::string &description, int channel, int channelCount);
std::string ChannelSerial(const std::string &serial, int channel, int channelCount);
// The driver's device type for a bridge's release number (bcdDevice).
std::uint32_t DeviceTypeOfRelease(std::uint16_t release);

// Advice for an open that libusb refused: `libusbError` is what opening the
// device or claiming its interface answered, `kernelDriverBound` whether a
// kernel driver held the interface. nullptr where there is nothing to advise.
const char *OpenFailureHintFor(int libusbError, bool kernelDriverBound);

class LibftdiDriver final : public UsbBridgeDriver {
public:
    // A monotonic clock for the read time-out: the steady clock, or in tests
    // the clock of the emulated USB device.
    using Clock = std::function<std::chrono::nanoseconds()>;
    static std::chrono::nanoseconds SteadyClock();

    // `usbDevicesDirectory`: where the kernel shows each USB device's strings
    // (sysfs), read for a bridge that libusb may not open.
    explicit LibftdiDriver(std::string usbDevicesDirectory = "/sys/bus/usb/devices", Clock clock = SteadyClock);
    ~LibftdiDriver() override;
    LibftdiDriver(const LibftdiDriver &) = delete;
    LibftdiDriver &operator=(const LibftdiDriver &) = delete;

    FtStatus CreateDeviceInfoList(std::uint32_t *count) override;
    FtStatus GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count) override;
    FtStatus OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle) override;
    FtStatus Close(FtHandle handle) override;
    FtStatus ResetDevice(FtHandle handle) override;
    FtStatus GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting) override;
    FtStatus Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead) override;
    FtStatus Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten) override;
    FtStatus Purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable, std::uint8_t errorChar,
                      std::uint8_t errorEnable) override;
    FtStatus SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize) override;
    FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds) override;
    FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
    const char *OpenFailureHint() const override { return openFailureHint_; }
    // libusb's hot-plug for FTDI devices, registered on first use where the
    // platform has it.
    bool WatchesArrivals() override;
    bool ArrivalSeen() override;

private:
    // One interface channel found by the last listing.
    struct ListedChannel {
        std::uint16_t productId = 0;
        int channel = 0;            // 0 for A, 1 for B, ...
        std::string usbSerial;      // as the bridge reports it, shared by its channels
        std::string serial;         // as listed: with the channel letter on dual/quad bridges
        std::string description;    // as listed: with " A", " B", ... on dual/quad bridges
        std::uint8_t bus = 0;
        std::uint8_t address = 0;
        int serialIndex = 0;        // among listed bridges of this product with this USB serial
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        std::uint32_t location = 0;
    };
    struct OpenChannel {
        ftdi_context *context = nullptr;
        std::uint8_t bus = 0;
        std::uint8_t address = 0;
        int channel = 0;
        std::deque<std::uint8_t> readAhead;  // bytes fetched by a queue query, not yet read
        std::uint32_t readTimeoutMs = 5000;
    };

    FtStatus ListChannels();
    // The listed channel with this serial (or description); of several, the
    // first one not open here already.
    const ListedChannel *FindListed(const char *text, std::uint32_t flags) const;
    bool IsOpenHere(const ListedChannel &listed) const;
    OpenChannel *Find(FtHandle handle);
    // Moves what the bridge has sent so far into the read-ahead buffer.
    FtStatus FetchAvailable(OpenChannel &channel);
    // Why libusb refuses the channel, asked again directly: libftdi's result
    // does not tell a permission problem from an interface held elsewhere.
    static const char *DiagnoseRefusedOpen(ftdi_context *context, const ListedChannel &listed);

    // The product and serial strings the kernel read from the device at plug-in.
    bool ReadStringsFromKernel(libusb_device *device, std::string &description, std::string &serial) const;

    std::string usbDevicesDirectory_;
    Clock clock_;
    ftdi_context *listContext_ = nullptr;
    std::vector<ListedChannel> listed_;
    std::map<FtHandle, std::unique_ptr<OpenChannel>> open_;
    FtHandle nextHandle_ = 1;
    const char *openFailureHint_ = nullptr;
    bool hotplugTried_ = false;
    bool hotplugRegistered_ = false;
    int hotplugHandle_ = 0;
    bool arrived_ = false;
};

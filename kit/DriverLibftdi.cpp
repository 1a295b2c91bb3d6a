/*
 * Serves the UsbBridgeDriver operations through libftdi1 and libusb. ListChannels enumerates FTDI
 * bridges with an MPSSE engine into listed_, one entry per channel, adding the channel letter to
 * the serial and description where a bridge has several channels. CreateDeviceInfoList and
 * GetDeviceInfoList report that list, and OpenEx finds its target there, listing once more if the
 * target is absent. Each open channel owns its own ftdi_context, kept in open_ under a handle
 * number taken from nextHandle_. GetQueueStatus fills a per-channel read-ahead buffer, and the
 * next Read hands those bytes out before fetching more; LibftdiStatus turns libftdi's negative
 * results into FTDI status codes according to the step that produced them.
 */
#include "kit/DriverLibftdi.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace {

// The vendor matched when listing and opening, and the only filter on the hot-plug callback.
constexpr int FtdiVendorId = 0x0403;
// Bridges with an MPSSE engine: FT2232C/D/H, FT4232H, FT232H.
constexpr std::array<std::uint16_t, 3> MpsseProductIds = {0x6010, 0x6011, 0x6014};
// ftdi_read_data and ftdi_write_data: the context has no open device.
constexpr int LibftdiDeviceUnavailable = -666;
// The most FetchAvailable takes in one ftdi_read_data call.
constexpr std::uint32_t FetchChunkSize = 4096;

// The driver's device types (FT_DEVICE_...) for the bridges listed here.
constexpr std::uint32_t DeviceType2232C = 4;
constexpr std::uint32_t DeviceType2232H = 6;
constexpr std::uint32_t DeviceType4232H = 7;
constexpr std::uint32_t DeviceType232H = 8;
constexpr std::uint32_t DeviceTypeUnknown = 3;
// Bits of FtDeviceListInfoNode::Flags, set by ListChannels.
constexpr std::uint32_t ListFlagOpened = 1;
constexpr std::uint32_t ListFlagHighSpeed = 2;
// The OpenEx flag value that matches on description instead of serial. OpenEx refuses any flag
// other than this one and ft::OpenBySerialNumber.
constexpr std::uint32_t OpenByDescription = 2;

// Turns a failed read or write into a status. Apart from libftdi's own no-device code the results
// are libusb error codes, and any code not named falls to IoError.
FtStatus UsbTransferStatus(int result)
{
    switch (result) {
    case LibftdiDeviceUnavailable:
        return ft::DeviceNotOpened;
    case LIBUSB_ERROR_INVALID_PARAM:
        return ft::InvalidParameter;
    case LIBUSB_ERROR_NO_MEM:
        return ft::InsufficientResources;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return ft::NotSupported;
    case LIBUSB_ERROR_OTHER:
        return ft::OtherError;
    default:  // I/O, gone device, time-out, stall, overflow, busy, ...
        return ft::IoError;
    }
}

// size must be at least 1. Example: size 16 and a 20-character text give 15 characters followed by
// a zero.
void CopyText(char *target, std::size_t size, const std::string &text)
{
    // Always terminated: at most size - 1 characters, the rest zeros.
    const std::size_t length = std::min(text.size(), size - 1);
    std::fill_n(target, size, '\0');
    std::copy_n(text.data(), length, target);
}

} // namespace

// The same negative number means different things for different libftdi calls, so the step chooses
// the table. Any non-negative result is success. Every SetChunkSize failure becomes
// InsufficientResources, and a step outside the switch ends as OtherError.
FtStatus LibftdiStatus(LibftdiStep step, int result)
{
    if (result >= 0)
        return ft::Ok;
    switch (step) {
    case LibftdiStep::ListDevices:
        return result == -3 ? ft::InsufficientResources : ft::IoError;
    case LibftdiStep::Open:
        switch (result) {
        case -3:  // no such device
            return ft::DeviceNotFound;
        case -4:  // libusb_open failed
        case -5:  // interface claimed by another driver or program
        case -8:  // no permission, or its strings could not be read
            return ft::DeviceNotOpened;
        case -11:  // no usable context
            return ft::InsufficientResources;
        default:  // reset, baud rate, descriptors, device list
            return ft::IoError;
        }
    case LibftdiStep::SelectChannel:
        return result == -1 ? ft::InvalidParameter : ft::OtherError;
    case LibftdiStep::Close:
        return result == -3 ? ft::InvalidHandle : ft::IoError;
    case LibftdiStep::Reset:
    case LibftdiStep::SetChars:
    case LibftdiStep::SetBitMode:
    case LibftdiStep::PurgeOne:
        return result == -2 ? ft::DeviceNotOpened : ft::IoError;
    case LibftdiStep::PurgeBoth:
        return result == -3 ? ft::DeviceNotOpened : ft::IoError;
    case LibftdiStep::Read:
    case LibftdiStep::Write:
        return UsbTransferStatus(result);
    case LibftdiStep::SetChunkSize:
        return ft::InsufficientResources;
    case LibftdiStep::SetLatency:
        switch (result) {
        case -1:
            return ft::InvalidParameter;
        case -3:
            return ft::DeviceNotOpened;
        default:
            return ft::IoError;
        }
    }
    return ft::OtherError;
}

// Every other product in MpsseProductIds has a single channel.
int ChannelCountOfProduct(std::uint16_t productId)
{
    switch (productId) {
    case 0x6010:
        return 2;
    case 0x6011:
        return 4;
    default:
        return 1;
    }
}

// Example: "Kit" on channel 1 of 2 gives "Kit B". A single-channel bridge keeps its text
// unchanged.
std::string ChannelDescription(const std::string &description, int channel, int channelCount)
{
    if (channelCount <= 1)
        return description;
    return description + ' ' + static_cast<char>('A' + channel);
}

// No space is added, unlike the description: "AB12" on channel 0 of 2 gives "AB12A".
std::string ChannelSerial(const std::string &serial, int channel, int channelCount)
{
    if (channelCount <= 1)
        return serial;
    return serial + static_cast<char>('A' + channel);
}

// Reads the device descriptor's release number. Any release not in the table is DeviceTypeUnknown,
// which also leaves the high-speed flag unset in ListChannels.
std::uint32_t DeviceTypeOfRelease(std::uint16_t release)
{
    switch (release) {
    case 0x0500:
        return DeviceType2232C;
    case 0x0700:
        return DeviceType2232H;
    case 0x0800:
        return DeviceType4232H;
    case 0x0900:
        return DeviceType232H;
    default:
        return DeviceTypeUnknown;
    }
}

// Chooses advice from the libusb result that DiagnoseRefusedOpen got from its own open and claim.
// A busy interface is blamed on the kernel driver only when that driver was seen bound; any other
// result, success included, gives no hint.
const char *OpenFailureHintFor(int libusbError, bool kernelDriverBound)
{
    if (libusbError == LIBUSB_ERROR_ACCESS)
        return "Hint: no permission to use the kit's USB device. Install the udev rule "
               "packaging/udev/60-encoder-kit.rules (README, \"Running with a real kit\"), "
               "then unplug and replug the kit.";
    if (libusbError == LIBUSB_ERROR_BUSY && kernelDriverBound)
        return "Hint: the kernel driver ftdi_sio holds the kit's interface and could not be detached. "
               "Install the udev rule packaging/udev/60-encoder-kit.rules or unload the driver "
               "(sudo rmmod ftdi_sio), then unplug and replug the kit.";
    if (libusbError == LIBUSB_ERROR_BUSY)
        return "Hint: another program holds the kit's interface. Close it (another copy of this tool "
               "or a serial terminal), then connect again.";
    return nullptr;
}

// Monotonic time, used as clock_ for Read's deadline, so changes to the wall clock do not move
// that deadline.
std::chrono::nanoseconds LibftdiDriver::SteadyClock()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

// usbDevicesDirectory_ is where ReadStringsFromKernel looks for each device's attribute files.
// clock_ is what Read measures its deadline with.
LibftdiDriver::LibftdiDriver(std::string usbDevicesDirectory, Clock clock)
    : usbDevicesDirectory_(std::move(usbDevicesDirectory)), clock_(std::move(clock))
{
}

// Example: bus 3 with the single port 1 gives "3-1". A port path of depth 0, or an error from
// libusb, fails. A missing product file fails too, while a missing serial only leaves the serial
// empty.
bool LibftdiDriver::ReadStringsFromKernel(libusb_device *device, std::string &description, std::string &serial) const
{
    // The kernel names a device by bus and port path: "1-2.4".
    std::array<std::uint8_t, 8> ports{};
    const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    if (depth <= 0)
        return false;
    std::string name = std::to_string(libusb_get_bus_number(device)) + '-';
    for (int i = 0; i < depth; ++i)
        name += (i == 0 ? "" : ".") + std::to_string(ports[static_cast<std::size_t>(i)]);
    const auto firstLine = [&](const char *attribute, std::string &text) {
        std::ifstream file(usbDevicesDirectory_ + '/' + name + '/' + attribute);
        return static_cast<bool>(std::getline(file, text));
    };
    if (!firstLine("product", description))
        return false;
    if (!firstLine("serial", serial))
        serial.clear();
    return true;
}

namespace {
// Runs inside libusb's event handling, which ArrivalSeen drives. All it does is set the flag whose
// address was registered, arrived_.
int NoteArrival(libusb_context *, libusb_device *, libusb_hotplug_event, void *arrived)
{
    *static_cast<bool *>(arrived) = true;
    return 0; // stay registered
}
} // namespace

// Registration is tried only once, and the result is cached in hotplugRegistered_. It shares
// listContext_ with ListChannels and creates that context if needed. Flags 0 means devices already
// present are not reported, only later arrivals. The match is on FTDI's vendor with any product
// and class, so any FTDI device arriving sets arrived_.
bool LibftdiDriver::WatchesArrivals()
{
    if (hotplugTried_)
        return hotplugRegistered_;
    hotplugTried_ = true;
    if (listContext_ == nullptr)
        listContext_ = ftdi_new();
    if (listContext_ == nullptr || libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0)
        return false;
    hotplugRegistered_ = libusb_hotplug_register_callback(listContext_->usb_ctx, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED,
                                                          static_cast<libusb_hotplug_flag>(0), FtdiVendorId,
                                                          LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                                          NoteArrival, &arrived_, &hotplugHandle_) == LIBUSB_SUCCESS;
    return hotplugRegistered_;
}

// Handles pending libusb events with a zero time-out so the callback can run, then returns the
// flag and clears it. Several arrivals between two calls show as a single true.
bool LibftdiDriver::ArrivalSeen()
{
    if (!hotplugRegistered_)
        return false;
    timeval noWait{};
    libusb_handle_events_timeout_completed(listContext_->usb_ctx, &noWait, nullptr);
    return std::exchange(arrived_, false);
}

// The callback is deregistered before listContext_ is freed, because it was registered on that
// context's libusb session. Each channel still open is closed and its context freed.
LibftdiDriver::~LibftdiDriver()
{
    if (hotplugRegistered_)
        libusb_hotplug_deregister_callback(listContext_->usb_ctx, hotplugHandle_);
    for (auto &[handle, channel] : open_) {
        ftdi_usb_close(channel->context);
        ftdi_free(channel->context);
    }
    if (listContext_ != nullptr)
        ftdi_free(listContext_);
}

// Rebuilds listed_ from nothing, one product ID after another. On a listing error listed_ is
// emptied and the error returned, so callers never see a partial list.
FtStatus LibftdiDriver::ListChannels()
{
    listed_.clear();
    if (listContext_ == nullptr)
        listContext_ = ftdi_new();
    if (listContext_ == nullptr)
        return ft::InsufficientResources;

    for (std::uint16_t productId : MpsseProductIds) {
        ftdi_device_list *devices = nullptr;
        const int found = ftdi_usb_find_all(listContext_, &devices, FtdiVendorId, productId);
        if (found < 0) {
            ftdi_list_free(&devices);
            listed_.clear();
            return LibftdiStatus(LibftdiStep::ListDevices, found);
        }
        for (ftdi_device_list *entry = devices; entry != nullptr; entry = entry->next) {
            std::array<char, 128> description{};
            std::array<char, 64> serial{};
            ListedChannel bridge;
            bridge.productId = productId;
            // A zero result means libusb could open the bridge and read its strings.
            if (ftdi_usb_get_strings2(listContext_, entry->dev, nullptr, 0, description.data(),
                                      static_cast<int>(description.size()), serial.data(),
                                      static_cast<int>(serial.size())) == 0) {
                bridge.description = description.data();
                bridge.usbSerial = serial.data();
            } else {
                // A bridge libusb may not open (no udev rule) still shows its strings
                // in sysfs, so the kit is recognised and its open failure explained.
                bridge.flags |= ListFlagOpened;
                // If sysfs fails too, both strings stay empty. FindListed skips empty names, so
                // such a channel can then be opened by neither serial nor description.
                if (!ReadStringsFromKernel(entry->dev, bridge.description, bridge.usbSerial)) {
                    bridge.description.clear();
                    bridge.usbSerial.clear();
                }
            }
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(entry->dev, &descriptor) == 0)
                bridge.type = DeviceTypeOfRelease(descriptor.bcdDevice);
            // Only the types named here get the high-speed bit; an unknown type does not.
            if (bridge.type == DeviceType2232H || bridge.type == DeviceType4232H || bridge.type == DeviceType232H)
                bridge.flags |= ListFlagHighSpeed;
            bridge.bus = libusb_get_bus_number(entry->dev);
            bridge.address = libusb_get_device_address(entry->dev);
            // Bridges whose EEPROMs were never given their own serial share one:
            // libftdi tells them apart by their order among the matches.
            bridge.serialIndex =
                static_cast<int>(std::count_if(listed_.begin(), listed_.end(), [&](const ListedChannel &other) {
                    return other.channel == 0 && other.productId == productId && other.usbSerial == bridge.usbSerial;
                }));

            const int channels = ChannelCountOfProduct(productId);
            // Each channel gets its own entry, a copy of the bridge's fields with the channel,
            // serial, description and location of its own.
            for (int channel = 0; channel < channels; ++channel) {
                ListedChannel listed = bridge;
                listed.channel = channel;
                listed.serial = bridge.usbSerial.empty() ? std::string() : ChannelSerial(bridge.usbSerial, channel, channels);
                listed.description =
                    bridge.description.empty() ? std::string() : ChannelDescription(bridge.description, channel, channels);
                // Bus in the high half, address in bits 4 to 10, channel in bits 0 to 3. Example:
                // bus 1, address 5, channel 1 gives 0x10051.
                listed.location = (static_cast<std::uint32_t>(bridge.bus) << 16) |
                                  (static_cast<std::uint32_t>(bridge.address) << 4) | static_cast<std::uint32_t>(channel);
                listed_.push_back(std::move(listed));
            }
        }
        ftdi_list_free(&devices);
    }
    return ft::Ok;
}

// The count is written even on failure; it is then 0, because ListChannels empties listed_ on
// error.
FtStatus LibftdiDriver::CreateDeviceInfoList(std::uint32_t *count)
{
    if (count == nullptr)
        return ft::InvalidParameter;
    const FtStatus status = ListChannels();
    *count = static_cast<std::uint32_t>(listed_.size());
    return status;
}

// Reports the last listing without listing again, so before any CreateDeviceInfoList, or after a
// failed one, it fills nothing. ftHandle is always 0 here.
FtStatus LibftdiDriver::GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count)
{
    if (list == nullptr || count == nullptr)
        return ft::InvalidParameter;
    const std::uint32_t filled = std::min<std::uint32_t>(*count, static_cast<std::uint32_t>(listed_.size()));
    for (std::uint32_t i = 0; i < filled; ++i) {
        const ListedChannel &listed = listed_[i];
        FtDeviceListInfoNode &node = list[i];
        node.Flags = listed.flags;
        node.Type = listed.type;
        // Example: vendor 0x0403 and product 0x6010 give 0x04036010.
        node.ID = (static_cast<std::uint32_t>(FtdiVendorId) << 16) | listed.productId;
        node.LocId = listed.location;
        CopyText(node.SerialNumber, sizeof node.SerialNumber, listed.serial);
        CopyText(node.Description, sizeof node.Description, listed.description);
        node.ftHandle = 0;
    }
    *count = filled;
    return ft::Ok;
}

// Matched by bus, address and channel rather than serial, so bridges sharing a serial are still
// told apart.
bool LibftdiDriver::IsOpenHere(const ListedChannel &listed) const
{
    return std::any_of(open_.begin(), open_.end(), [&listed](const auto &entry) {
        const OpenChannel &open = *entry.second;
        return open.bus == listed.bus && open.address == listed.address && open.channel == listed.channel;
    });
}

// Prefers a match not open through this driver. If every match is open here, the first one is
// returned, so the open fails and OpenEx gives no hint about other programs.
const LibftdiDriver::ListedChannel *LibftdiDriver::FindListed(const char *text, std::uint32_t flags) const
{
    const ListedChannel *first = nullptr;
    for (const ListedChannel &listed : listed_) {
        const std::string &name = flags == OpenByDescription ? listed.description : listed.serial;
        if (name.empty() || name != text)
            continue;
        if (!IsOpenHere(listed))
            return &listed;
        if (first == nullptr)
            first = &listed;
    }
    return first;
}

FtStatus LibftdiDriver::OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle)
{
    if (serialNumber == nullptr || handle == nullptr)
        return ft::InvalidParameter;
    // Cleared before any early return, so a hint from an earlier failure never outlives this call.
    openFailureHint_ = nullptr;
    if (flags != ft::OpenBySerialNumber && flags != OpenByDescription)
        return ft::InvalidParameter;
    const ListedChannel *listed = FindListed(serialNumber, flags);
    if (listed == nullptr) {
        // Not in the last listing (or none was made): look again before giving up.
        const FtStatus status = ListChannels();
        if (status != ft::Ok)
            return status;
        listed = FindListed(serialNumber, flags);
    }
    if (listed == nullptr)
        return ft::DeviceNotFound;

    ftdi_context *context = ftdi_new();
    if (context == nullptr)
        return ft::InsufficientResources;
    // The channel is selected on the fresh context before opening, so the open claims that
    // channel's interface; channel 0 is INTERFACE_A.
    int result = ftdi_set_interface(context, static_cast<ftdi_interface>(INTERFACE_A + listed->channel));
    if (result < 0) {
        ftdi_free(context);
        return LibftdiStatus(LibftdiStep::SelectChannel, result);
    }
    // With a serial, the bridge is opened by serial plus its index among bridges with that serial.
    // Without a serial, bus and address from the listing identify it.
    if (!listed->usbSerial.empty())
        result = ftdi_usb_open_desc_index(context, FtdiVendorId, listed->productId, nullptr, listed->usbSerial.c_str(),
                                          static_cast<unsigned int>(listed->serialIndex));
    else
        result = ftdi_usb_open_bus_addr(context, listed->bus, listed->address);
    if (result < 0) {
        const FtStatus status = LibftdiStatus(LibftdiStep::Open, result);
        // Held by this very driver: no advice about other programs or permissions.
        if (status == ft::DeviceNotOpened && !IsOpenHere(*listed))
            openFailureHint_ = DiagnoseRefusedOpen(context, *listed);
        ftdi_free(context);
        return status;
    }
    auto channel = std::make_unique<OpenChannel>();
    channel->context = context;
    channel->bus = listed->bus;
    channel->address = listed->address;
    channel->channel = listed->channel;
    // Seeded from the context's default USB read time-out, so Read has a deadline before
    // SetTimeouts is ever called.
    channel->readTimeoutMs = static_cast<std::uint32_t>(context->usb_read_timeout);
    *handle = nextHandle_++;
    open_.emplace(*handle, std::move(channel));
    return ft::Ok;
}

// Repeats the open with libusb directly on the same bus and address to learn libusb's own error,
// which libftdi's result does not carry. The interface numbered by the channel is claimed and
// released at once. If the list fails or the device is not found, refusal stays 0 and no hint
// follows.
const char *LibftdiDriver::DiagnoseRefusedOpen(ftdi_context *context, const ListedChannel &listed)
{
    libusb_device **devices = nullptr;
    const ssize_t count = libusb_get_device_list(context->usb_ctx, &devices);
    int refusal = 0;
    bool kernelDriverBound = false;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device *device = devices[i];
        if (libusb_get_bus_number(device) != listed.bus || libusb_get_device_address(device) != listed.address)
            continue;
        libusb_device_handle *handle = nullptr;
        refusal = libusb_open(device, &handle);
        if (refusal == 0) {
            kernelDriverBound = libusb_kernel_driver_active(handle, listed.channel) == 1;
            refusal = libusb_claim_interface(handle, listed.channel);
            if (refusal == 0)
                libusb_release_interface(handle, listed.channel);
            libusb_close(handle);
        }
        break;
    }
    if (count >= 0)
        libusb_free_device_list(devices, 1);
    return OpenFailureHintFor(refusal, kernelDriverBound);
}

// Null for a number that is not open; every per-handle operation below answers InvalidHandle then.
LibftdiDriver::OpenChannel *LibftdiDriver::Find(FtHandle handle)
{
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : found->second.get();
}

FtStatus LibftdiDriver::Close(FtHandle handle)
{
    const auto found = open_.find(handle);
    if (found == open_.end())
        return ft::InvalidHandle;
    ftdi_context *context = found->second->context;
    // Erased before the close, as the comment below explains.
    open_.erase(found);
    // The handle is gone whatever the close says: the context is released either way.
    const int result = ftdi_usb_close(context);
    ftdi_free(context);
    return LibftdiStatus(LibftdiStep::Close, result);
}

FtStatus LibftdiDriver::ResetDevice(FtHandle handle)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // Bytes fetched before the reset are dropped with it, so none reach a later Read.
    channel->readAhead.clear();
    return LibftdiStatus(LibftdiStep::Reset, ftdi_usb_reset(channel->context));
}

// Makes one read of at most FetchChunkSize bytes and appends what arrived to readAhead, where it
// stays until Read, Purge or ResetDevice takes it. A time-out counts as nothing arrived, not as an
// error.
FtStatus LibftdiDriver::FetchAvailable(OpenChannel &channel)
{
    std::array<std::uint8_t, FetchChunkSize> chunk{};
    const int got = ftdi_read_data(channel.context, chunk.data(), static_cast<int>(chunk.size()));
    if (got == LIBUSB_ERROR_TIMEOUT)
        return ft::Ok;  // nothing arrived
    if (got < 0)
        return LibftdiStatus(LibftdiStep::Read, got);
    channel.readAhead.insert(channel.readAhead.end(), chunk.begin(), chunk.begin() + got);
    return ft::Ok;
}

FtStatus LibftdiDriver::GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting)
{
    if (bytesWaiting == nullptr)
        return ft::InvalidParameter;
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // The count is reported even when the fetch failed; it is then whatever was already buffered.
    const FtStatus status = FetchAvailable(*channel);
    *bytesWaiting = static_cast<std::uint32_t>(channel->readAhead.size());
    return status;
}

FtStatus LibftdiDriver::Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead)
{
    if (bytesRead == nullptr || (buffer == nullptr && count > 0))
        return ft::InvalidParameter;
    *bytesRead = 0;
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // The read-ahead is served first. Example: 10 bytes asked for with 4 buffered gives 4 copied
    // and removed, then the loop asks USB for the other 6.
    auto *target = static_cast<std::uint8_t *>(buffer);
    const std::uint32_t ahead = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(channel->readAhead.size()));
    std::copy_n(channel->readAhead.begin(), ahead, target);
    channel->readAhead.erase(channel->readAhead.begin(), channel->readAhead.begin() + ahead);
    std::uint32_t got = ahead;

    // A packet holding only modem status reads as 0 bytes: keep asking until
    // the count is there or the read time-out has passed. Each attempt itself
    // waits at most the latency timer or the context's USB time-out.
    const auto deadline = clock_() + std::chrono::milliseconds(channel->readTimeoutMs);
    while (got < count) {
        const int result = ftdi_read_data(channel->context, target + got, static_cast<int>(count - got));
        // As with FTDI's driver, a read that times out is not a failure: it is short.
        if (result == LIBUSB_ERROR_TIMEOUT)
            break;
        if (result < 0) {
            *bytesRead = got;
            return LibftdiStatus(LibftdiStep::Read, result);
        }
        got += static_cast<std::uint32_t>(result);
        // The deadline is checked only after an attempt, so whenever the read-ahead does not cover
        // the count, at least one USB read is made.
        if (got < count && clock_() >= deadline)
            break;
    }
    *bytesRead = got;
    return ft::Ok;
}

FtStatus LibftdiDriver::Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten)
{
    if (bytesWritten == nullptr || (buffer == nullptr && count > 0))
        return ft::InvalidParameter;
    *bytesWritten = 0;
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // A zero-length write returns before any USB transfer.
    if (count == 0)
        return ft::Ok;
    const int result =
        ftdi_write_data(channel->context, static_cast<const unsigned char *>(buffer), static_cast<int>(count));
    if (result < 0)
        return LibftdiStatus(LibftdiStep::Write, result);
    *bytesWritten = static_cast<std::uint32_t>(result);
    return ft::Ok;
}

FtStatus LibftdiDriver::Purge(FtHandle handle, std::uint32_t mask)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // Example: mask 3 flushes both directions through one call, and mask 0 does nothing at all.
    const bool receive = (mask & ft::PurgeRx) != 0;
    const bool transmit = (mask & ft::PurgeTx) != 0;
    // Bytes already moved into readAhead would otherwise survive a receive purge.
    if (receive)
        channel->readAhead.clear();
    // The tc*flush calls name the buffers from the host's side, unlike the
    // older purge calls, which had receive and transmit the wrong way round.
    if (receive && transmit)
        return LibftdiStatus(LibftdiStep::PurgeBoth, ftdi_tcioflush(channel->context));
    if (receive)
        return LibftdiStatus(LibftdiStep::PurgeOne, ftdi_tciflush(channel->context));
    if (transmit)
        return LibftdiStatus(LibftdiStep::PurgeOne, ftdi_tcoflush(channel->context));
    return ft::Ok;
}

FtStatus LibftdiDriver::SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                                 std::uint8_t errorChar, std::uint8_t errorEnable)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // Two separate calls. If setting the event character fails, the error character is not tried.
    const FtStatus status =
        LibftdiStatus(LibftdiStep::SetChars, ftdi_set_event_char(channel->context, eventChar, eventEnable));
    if (status != ft::Ok)
        return status;
    return LibftdiStatus(LibftdiStep::SetChars, ftdi_set_error_char(channel->context, errorChar, errorEnable));
}

FtStatus LibftdiDriver::SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // Transfer sizes are whole 64-byte packets, from 64 bytes to 64 KiB.
    const auto acceptable = [](std::uint32_t size) { return size >= 64 && size <= 65536 && size % 64 == 0; };
    // Example: 4096 is accepted, while 100 (not a multiple of 64) and 0 are refused before
    // anything is set.
    if (!acceptable(inSize) || !acceptable(outSize))
        return ft::InvalidParameter;
    const FtStatus status =
        LibftdiStatus(LibftdiStep::SetChunkSize, ftdi_read_data_set_chunksize(channel->context, inSize));
    if (status != ft::Ok)
        return status;
    return LibftdiStatus(LibftdiStep::SetChunkSize, ftdi_write_data_set_chunksize(channel->context, outSize));
}

FtStatus LibftdiDriver::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // libusb reads a zero time-out as "wait for ever": the shortest wait stands in for it.
    channel->readTimeoutMs = readMs;
    // Example: readMs 0 keeps readTimeoutMs at 0 for Read's deadline while libusb gets 1, and
    // 700000 is cut to 600000. The clamp also keeps the value within int for the cast.
    channel->context->usb_read_timeout = static_cast<int>(std::clamp<std::uint32_t>(readMs, 1, 600000));
    channel->context->usb_write_timeout = static_cast<int>(std::clamp<std::uint32_t>(writeMs, 1, 600000));
    return ft::Ok;
}

FtStatus LibftdiDriver::SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // The value is passed to libftdi unchecked; a refusal is mapped by the SetLatency table.
    return LibftdiStatus(LibftdiStep::SetLatency, ftdi_set_latency_timer(channel->context, milliseconds));
}

FtStatus LibftdiDriver::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode)
{
    OpenChannel *channel = Find(handle);
    if (channel == nullptr)
        return ft::InvalidHandle;
    // The mask and mode are passed to libftdi unchanged.
    return LibftdiStatus(LibftdiStep::SetBitMode, ftdi_set_bitmode(channel->context, mask, mode));
}

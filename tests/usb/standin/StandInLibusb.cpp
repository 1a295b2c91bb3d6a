// The libusb-1.0 entry points libftdi1 and the tool's libftdi back-end call,
// answered by emulated FTDI bridges. Set USB_STANDIN_TRACE=1 to see each call
// on standard error.
#include "tests/usb/UsbStandIn.h"
#include "tests/usb/standin/LibusbAbi.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace standin;

namespace standin {

// Opaque context object: only its address matters. libusb_init registers each one in the world's
// contexts, and libusb_exit deletes only registered pointers, so a second exit or a null context
// is ignored.
struct UsbContext {
    int unused = 0;
};

// The libusb_device handed to callers, one per device added by UsbStandInAddDevice. Device lists,
// libusb_ref_device and open handles raise references, and UsbStandInDeviceReferences sums them.
// Reaching zero frees nothing: the object lives until reset.
struct UsbDevice {
    EmulatedFtdiDevice *emulated = nullptr;
    int references = 0;
};

// One open device. claimed holds the interface numbers claimed through this handle. configuration
// starts at 1 on open and is per handle, so two handles on one device can report different values.
struct UsbDeviceHandle {
    UsbDevice *device = nullptr;
    std::set<int> claimed;
    int configuration = 0;
};

} // namespace standin

namespace {

// Every added device sits on bus FirstBus at FirstAddress plus its number: device number 2 gets
// address 6. libusb_get_port_numbers reports that address as the port too.
constexpr std::uint8_t FirstBus = 1;
constexpr std::uint8_t FirstAddress = 4;

struct World {
    std::unique_ptr<bench::Bench> bench = std::make_unique<bench::Bench>();
    std::vector<std::unique_ptr<EmulatedFtdiDevice>> emulated;
    std::vector<std::unique_ptr<UsbDevice>> devices;
    std::set<UsbContext *> contexts;
    std::set<UsbDeviceHandle *> handles;
    std::deque<Transfer *> pending;
    std::set<Transfer *> cancelled;
    // Counts every libusb_init. ForgetEverything leaves it alone, so the count runs across resets.
    int initCalls = 0;
    // Hot-plug callbacks: each sees arrivals and departures after its registration.
    struct Hotplug {
        // The number given back to the caller, taken from nextHotplugHandle. It starts at 1,
        // counts up, and is not reused before a reset.
        int handle = 0;
        UsbContext *context = nullptr;
        int events = 0;
        int vendor = HotplugMatchAny;
        HotplugCallback callback = nullptr;
        void *userData = nullptr;
        // The present devices as of registration or the last delivery. Its difference with the
        // current present set yields this callback's arrivals and departures.
        std::set<UsbDevice *> seen;
    };
    std::vector<Hotplug> hotplugs;
    int nextHotplugHandle = 1;
    // Read by libusb_has_capability and libusb_hotplug_register_callback only. Reset sets it back
    // to true.
    bool hotplugCapable = true;
};

// A function-local static, built on its first call, so the state exists whichever entry point runs
// first.
World &TheWorld()
{
    static World world;
    return world;
}

// The environment is read once, on the first call, and cached. Later changes to USB_STANDIN_TRACE
// have no effect, and only the exact value "1" turns tracing on.
bool Tracing()
{
    static const bool on = [] {
        const char *value = std::getenv("USB_STANDIN_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

// Hands result back unchanged, so each entry point can trace inside its return expression.
int Traced(const char *call, int result)
{
    if (Tracing())
        std::fprintf(stderr, "usb-standin: %s -> %d\n", call, result);
    return result;
}

// Tolerates a null handle or a handle without a device. Callers turn the null result into
// InvalidParam or NotFound.
EmulatedFtdiDevice *EmulatedOf(UsbDeviceHandle *handle)
{
    return handle == nullptr || handle->device == nullptr ? nullptr : handle->device->emulated;
}

// Handles and contexts are raw new'd objects, so they are deleted here. Pending and cancelled
// transfers are only forgotten: no callback runs and none is freed, even with the free flag set.
// Wrappers go before the emulated devices they point to, and the bench is replaced last, after the
// devices built from the old one are gone.
void ForgetEverything(World &world)
{
    for (UsbDeviceHandle *handle : world.handles)
        delete handle;
    for (UsbContext *context : world.contexts)
        delete context;
    world.handles.clear();
    world.contexts.clear();
    world.pending.clear();
    world.cancelled.clear();
    world.devices.clear();
    world.emulated.clear();
    world.hotplugs.clear();
    world.nextHotplugHandle = 1;
    world.hotplugCapable = true;
    world.bench = std::make_unique<bench::Bench>();
}

// A device that left the bus stays in world.devices and is only filtered out here. Pointers
// callers still hold therefore remain valid.
std::set<UsbDevice *> PresentDevices(const World &world)
{
    std::set<UsbDevice *> present;
    for (const auto &device : world.devices)
        if (device->emulated->present())
            present.insert(device.get());
    return present;
}

// Done while events are handled, as libusb does: the callbacks of the
// devices that came or went since a callback last saw the bus.
//
// The stand-in's callback type has the same layout as libusb's but names its
// own context and device types, so clang's check of a call's function type
// (the sanitized build) would take the product's callback for a mismatch.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
void DeliverHotplugEvents(World &world)
{
    struct Call {
        HotplugCallback callback;
        UsbContext *context;
        UsbDevice *device;
        int event;
        void *userData;
    };
    // Collected first: a callback may register or deregister callbacks.
    std::vector<Call> calls;
    // Taken once, so every callback in this round compares against the same bus.
    const std::set<UsbDevice *> present = PresentDevices(world);
    for (World::Hotplug &hotplug : world.hotplugs) {
        // Filters by the registered event mask and vendor. The product and class given at
        // registration play no part.
        const auto wanted = [&hotplug](UsbDevice *device, int event) {
            return (hotplug.events & event) != 0 &&
                   (hotplug.vendor == HotplugMatchAny || hotplug.vendor == device->emulated->deviceDescriptor().idVendor);
        };
        // Example: seen is {A} and present is {A, B}, so B is reported as arrived. If the next
        // round finds present as {B}, A is reported as left.
        for (UsbDevice *device : present)
            if (hotplug.seen.count(device) == 0 && wanted(device, HotplugEventDeviceArrived))
                calls.push_back({hotplug.callback, hotplug.context, device, HotplugEventDeviceArrived, hotplug.userData});
        for (UsbDevice *device : hotplug.seen)
            if (present.count(device) == 0 && wanted(device, HotplugEventDeviceLeft))
                calls.push_back({hotplug.callback, hotplug.context, device, HotplugEventDeviceLeft, hotplug.userData});
        // Updated even for devices the callback did not want, so a filtered-out event is never
        // reported later.
        hotplug.seen = present;
    }
    // Runs only after the loop over hotplugs, because a callback that registers one could
    // reallocate the vector under that loop. A callback deregistered during this round still
    // receives its collected calls.
    for (const Call &call : calls)
        call.callback(call.context, call.device, call.event, call.userData);
}

} // namespace

// ---- The test's side ----

extern "C" {

// Drops all devices, handles, contexts, transfers and callbacks, and starts a fresh bench.
void UsbStandInReset()
{
    ForgetEverything(TheWorld());
}

// The returned number is the device's index, as UsbStandInDevice expects. A null description or
// serial becomes an empty string. A device added while present is reported as an arrival at the
// next event handling to callbacks registered earlier.
int UsbStandInAddDevice(std::uint16_t product, const char *description, const char *serial)
{
    World &world = TheWorld();
    const auto number = static_cast<int>(world.emulated.size());
    world.emulated.push_back(std::make_unique<EmulatedFtdiDevice>(
        *world.bench, product, description == nullptr ? "" : description, serial == nullptr ? "" : serial, FirstBus,
        static_cast<std::uint8_t>(FirstAddress + number)));
    auto device = std::make_unique<UsbDevice>();
    device->emulated = world.emulated.back().get();
    world.devices.push_back(std::move(device));
    return number;
}

// Affects later registrations and capability queries only; callbacks already registered keep
// firing.
void UsbStandInSetHotplugCapable(bool capable)
{
    TheWorld().hotplugCapable = capable;
}

int UsbStandInHotplugCallbacks()
{
    return static_cast<int>(TheWorld().hotplugs.size());
}

// Out-of-range numbers, negative ones included, give nullptr.
EmulatedFtdiDevice *UsbStandInDevice(int number)
{
    World &world = TheWorld();
    if (number < 0 || number >= static_cast<int>(world.emulated.size()))
        return nullptr;
    return world.emulated[static_cast<std::size_t>(number)].get();
}

bench::Bench *UsbStandInBench()
{
    return TheWorld().bench.get();
}

int UsbStandInInitCalls()
{
    return TheWorld().initCalls;
}

int UsbStandInLiveContexts()
{
    return static_cast<int>(TheWorld().contexts.size());
}

int UsbStandInOpenHandles()
{
    return static_cast<int>(TheWorld().handles.size());
}

// Sums over every device, absent ones too, so it returns to zero once each list, ref and open is
// balanced.
int UsbStandInDeviceReferences()
{
    int references = 0;
    for (const auto &device : TheWorld().devices)
        references += device->references;
    return references;
}

} // extern "C"

// ---- libusb-1.0 ----

#define LIBUSB_EXPORT extern "C" __attribute__((visibility("default")))

// Each call creates a fresh context even if others are live. A null out-pointer is accepted and
// the context is still counted as live.
LIBUSB_EXPORT int libusb_init(UsbContext **context)
{
    World &world = TheWorld();
    ++world.initCalls;
    auto *created = new UsbContext;
    world.contexts.insert(created);
    if (context != nullptr)
        *context = created;
    return Traced("libusb_init", 0);
}

LIBUSB_EXPORT void libusb_exit(UsbContext *context)
{
    Traced("libusb_exit", 0);
    World &world = TheWorld();
    if (world.contexts.erase(context) != 0)
        delete context;
}

// The context is ignored. The list is null-terminated (calloc of count plus one), which
// libusb_free_device_list relies on, and each entry takes one reference. Example: three devices
// with one absent gives two entries, a null, and a result of 2.
LIBUSB_EXPORT ssize_t libusb_get_device_list(UsbContext *, UsbDevice ***list)
{
    World &world = TheWorld();
    std::vector<UsbDevice *> present;
    for (const auto &device : world.devices) {
        if (device->emulated->present())
            present.push_back(device.get());
    }
    auto **result = static_cast<UsbDevice **>(std::calloc(present.size() + 1, sizeof(UsbDevice *)));
    if (result == nullptr)
        return LibusbErrorNoMem;
    for (std::size_t i = 0; i < present.size(); ++i) {
        result[i] = present[i];
        ++present[i]->references;
    }
    *list = result;
    return Traced("libusb_get_device_list", static_cast<int>(present.size()));
}

// Walks to the null terminator and drops references only when unrefDevices is nonzero. The array
// itself is always freed.
LIBUSB_EXPORT void libusb_free_device_list(UsbDevice **list, int unrefDevices)
{
    Traced("libusb_free_device_list", unrefDevices);
    if (list == nullptr)
        return;
    if (unrefDevices != 0) {
        for (UsbDevice **entry = list; *entry != nullptr; ++entry)
            --(*entry)->references;
    }
    std::free(list);
}

LIBUSB_EXPORT UsbDevice *libusb_ref_device(UsbDevice *device)
{
    ++device->references;
    return device;
}

LIBUSB_EXPORT void libusb_unref_device(UsbDevice *device)
{
    if (device != nullptr)
        --device->references;
}

// Copies the emulated device's descriptor; no handle or presence is needed.
LIBUSB_EXPORT int libusb_get_device_descriptor(UsbDevice *device, DeviceDescriptor *descriptor)
{
    *descriptor = device->emulated->deviceDescriptor();
    return Traced("libusb_get_device_descriptor", 0);
}

// Only configuration index 0 exists; any other index is NotFound.
LIBUSB_EXPORT int libusb_get_config_descriptor(UsbDevice *device, std::uint8_t index, ConfigDescriptor **config)
{
    if (index != 0)
        return Traced("libusb_get_config_descriptor", LibusbErrorNotFound);
    // The caller frees it: hand out a copy whose interface table stays with the device.
    *config = new ConfigDescriptor(device->emulated->configDescriptor());
    return Traced("libusb_get_config_descriptor", 0);
}

// Uses delete, so it pairs only with the new in libusb_get_config_descriptor.
LIBUSB_EXPORT void libusb_free_config_descriptor(ConfigDescriptor *config)
{
    delete config;
}

LIBUSB_EXPORT std::uint8_t libusb_get_bus_number(UsbDevice *device)
{
    return device->emulated->bus();
}

LIBUSB_EXPORT std::uint8_t libusb_get_device_address(UsbDevice *device)
{
    return device->emulated->address();
}

// The kernel's port path of the device: one hub port, numbered as its address.
LIBUSB_EXPORT int libusb_get_port_numbers(UsbDevice *device, std::uint8_t *ports, int length)
{
    // A buffer with room for at least one entry is required; otherwise it returns Overflow.
    if (ports == nullptr || length < 1)
        return Traced("libusb_get_port_numbers", LibusbErrorOverflow);
    ports[0] = device->emulated->address();
    return Traced("libusb_get_port_numbers", 1);
}

// Order of checks: an absent device gives NoDevice, then a nonzero injected openError is returned
// as is. The new handle holds a device reference until libusb_close.
LIBUSB_EXPORT int libusb_open(UsbDevice *device, UsbDeviceHandle **handle)
{
    EmulatedFtdiDevice *emulated = device->emulated;
    if (!emulated->present())
        return Traced("libusb_open", LibusbErrorNoDevice);
    if (emulated->faults().openError != 0)
        return Traced("libusb_open", emulated->faults().openError);
    auto *opened = new UsbDeviceHandle;
    opened->device = device;
    opened->configuration = 1;
    ++device->references;
    TheWorld().handles.insert(opened);
    *handle = opened;
    return Traced("libusb_open", 0);
}

// A null, unknown or already closed handle is ignored, so closing twice never drops the reference
// twice. Its claims vanish with it.
LIBUSB_EXPORT void libusb_close(UsbDeviceHandle *handle)
{
    Traced("libusb_close", 0);
    World &world = TheWorld();
    if (handle == nullptr || world.handles.erase(handle) == 0)
        return;
    --handle->device->references;
    delete handle;
}

// Copies at most length - 1 bytes and always terminates. Example: a 10-character string with
// length 8 copies 7 bytes, writes 0 at data[7] and returns 7. An index with no string gives Pipe.
LIBUSB_EXPORT int libusb_get_string_descriptor_ascii(UsbDeviceHandle *handle, std::uint8_t index,
                                                     unsigned char *data, int length)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr || data == nullptr || length <= 0)
        return Traced("libusb_get_string_descriptor_ascii", LibusbErrorInvalidParam);
    if (!emulated->present())
        return Traced("libusb_get_string_descriptor_ascii", LibusbErrorNoDevice);
    std::string text;
    if (!emulated->stringDescriptor(index, text))
        return Traced("libusb_get_string_descriptor_ascii", LibusbErrorPipe);
    const int copied = std::min(static_cast<int>(text.size()), length - 1);
    std::memcpy(data, text.data(), static_cast<std::size_t>(copied));
    data[copied] = 0;
    return Traced("libusb_get_string_descriptor_ascii", copied);
}

// Reports 1 when a kernel driver is bound, whether or not it may be detached.
LIBUSB_EXPORT int libusb_kernel_driver_active(UsbDeviceHandle *handle, int interface)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr || interface < 0 || interface >= emulated->interfaceCount())
        return Traced("libusb_kernel_driver_active", LibusbErrorNotFound);
    if (!emulated->present())
        return Traced("libusb_kernel_driver_active", LibusbErrorNoDevice);
    const DeviceFaults &faults = emulated->faults();
    return Traced("libusb_kernel_driver_active", faults.kernelDriverBound || faults.kernelDriverDetachable ? 1 : 0);
}

// kernelDriverBound takes precedence over kernelDriverDetachable. A successful detach clears the
// detachable flag, so later active checks return 0 and claims are no longer refused as Busy. errno
// is set for callers that read it after the call.
LIBUSB_EXPORT int libusb_detach_kernel_driver(UsbDeviceHandle *handle, int interface)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr || interface < 0 || interface >= emulated->interfaceCount())
        return Traced("libusb_detach_kernel_driver", LibusbErrorInvalidParam);
    if (!emulated->present())
        return Traced("libusb_detach_kernel_driver", LibusbErrorNoDevice);
    // As on Linux: no driver bound is ENODATA; a bound driver we may not detach is EPERM.
    if (emulated->faults().kernelDriverBound) {
        errno = EPERM;
        return Traced("libusb_detach_kernel_driver", LibusbErrorAccess);
    }
    if (emulated->faults().kernelDriverDetachable) {
        emulated->faults().kernelDriverDetachable = false;
        return Traced("libusb_detach_kernel_driver", 0);
    }
    errno = ENODATA;
    return Traced("libusb_detach_kernel_driver", LibusbErrorNotFound);
}

// Accepted and ignored: a detachable driver still has to be detached explicitly before
// libusb_claim_interface succeeds.
LIBUSB_EXPORT int libusb_set_auto_detach_kernel_driver(UsbDeviceHandle *, int)
{
    return Traced("libusb_set_auto_detach_kernel_driver", 0);
}

LIBUSB_EXPORT int libusb_get_configuration(UsbDeviceHandle *handle, int *configuration)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr || configuration == nullptr)
        return Traced("libusb_get_configuration", LibusbErrorInvalidParam);
    if (!emulated->present())
        return Traced("libusb_get_configuration", LibusbErrorNoDevice);
    *configuration = handle->configuration;
    return Traced("libusb_get_configuration", 0);
}

// Accepts 1, or -1, which leaves the handle unconfigured (0). Any interface still claimed on this
// handle gives Busy.
LIBUSB_EXPORT int libusb_set_configuration(UsbDeviceHandle *handle, int configuration)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr)
        return Traced("libusb_set_configuration", LibusbErrorInvalidParam);
    if (!emulated->present())
        return Traced("libusb_set_configuration", LibusbErrorNoDevice);
    if (configuration != 1 && configuration != -1)
        return Traced("libusb_set_configuration", LibusbErrorNotFound);
    if (!handle->claimed.empty())
        return Traced("libusb_set_configuration", LibusbErrorBusy);
    handle->configuration = configuration == -1 ? 0 : configuration;
    return Traced("libusb_set_configuration", 0);
}

// Order of checks: range, presence, injected claimError, kernel driver, then claims by other
// handles on the same device. A repeated claim on the same handle succeeds, as the set ignores the
// duplicate.
LIBUSB_EXPORT int libusb_claim_interface(UsbDeviceHandle *handle, int interface)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr || interface < 0 || interface >= emulated->interfaceCount())
        return Traced("libusb_claim_interface", LibusbErrorNotFound);
    if (!emulated->present())
        return Traced("libusb_claim_interface", LibusbErrorNoDevice);
    if (emulated->faults().claimError != 0)
        return Traced("libusb_claim_interface", emulated->faults().claimError);
    if (emulated->faults().kernelDriverBound || emulated->faults().kernelDriverDetachable)
        return Traced("libusb_claim_interface", LibusbErrorBusy);
    // Another handle holding the interface keeps it.
    for (UsbDeviceHandle *other : TheWorld().handles) {
        if (other != handle && other->device == handle->device && other->claimed.count(interface) != 0)
            return Traced("libusb_claim_interface", LibusbErrorBusy);
    }
    handle->claimed.insert(interface);
    return Traced("libusb_claim_interface", 0);
}

// The claim is dropped before presence is checked, so releasing on a device that left still frees
// the interface but returns NoDevice. An interface not claimed here gives NotFound.
LIBUSB_EXPORT int libusb_release_interface(UsbDeviceHandle *handle, int interface)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr || handle->claimed.erase(interface) == 0)
        return Traced("libusb_release_interface", LibusbErrorNotFound);
    if (!emulated->present())
        return Traced("libusb_release_interface", LibusbErrorNoDevice);
    return Traced("libusb_release_interface", 0);
}

// The timeout is ignored, and the emulated device's result is returned unchanged.
LIBUSB_EXPORT int libusb_control_transfer(UsbDeviceHandle *handle, std::uint8_t requestType, std::uint8_t request,
                                          std::uint16_t value, std::uint16_t index, unsigned char *data,
                                          std::uint16_t length, unsigned int)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr)
        return Traced("libusb_control_transfer", LibusbErrorInvalidParam);
    if (Tracing())
        std::fprintf(stderr, "usb-standin: control 0x%02X 0x%02X value=0x%04X index=0x%04X length=%u\n", requestType,
                     request, value, index, length);
    return Traced("libusb_control_transfer", emulated->control(requestType, request, value, index, data, length));
}

namespace {

// A bulk transfer needs the interface of its endpoint claimed on this handle.
int Bulk(UsbDeviceHandle *handle, unsigned char endpoint, unsigned char *data, int length, int &actual)
{
    // Cleared first so every early return reports zero bytes moved.
    actual = 0;
    EmulatedFtdiDevice *emulated = EmulatedOf(handle);
    if (emulated == nullptr)
        return LibusbErrorInvalidParam;
    if (!emulated->present())
        return LibusbErrorNoDevice;
    // A negative result means the endpoint belongs to no interface, which gives NotFound, the same
    // as an unclaimed interface.
    const int interface = emulated->interfaceOfEndpoint(endpoint);
    if (interface < 0 || handle->claimed.count(interface) == 0)
        return LibusbErrorNotFound;
    return emulated->bulk(endpoint, data, length, actual);
}

} // namespace

// The timeout is ignored; *transferred is written even when the transfer fails.
LIBUSB_EXPORT int libusb_bulk_transfer(UsbDeviceHandle *handle, unsigned char endpoint, unsigned char *data,
                                       int length, int *transferred, unsigned int)
{
    int actual = 0;
    const int result = Bulk(handle, endpoint, data, length, actual);
    if (transferred != nullptr)
        *transferred = actual;
    if (Tracing())
        std::fprintf(stderr, "usb-standin: bulk 0x%02X length=%d actual=%d\n", endpoint, length, actual);
    return Traced("libusb_bulk_transfer", result);
}

// ---- Asynchronous transfers: submitted ones complete when events are handled ----

LIBUSB_EXPORT Transfer *libusb_alloc_transfer(int isoPackets)
{
    // Room beyond sizeof(Transfer) for isoPackets - 1 more descriptors: 4 packets add 3. calloc
    // leaves every field zero.
    const std::size_t extra = isoPackets > 1 ? static_cast<std::size_t>(isoPackets - 1) : 0;
    void *memory = std::calloc(1, sizeof(Transfer) + extra * sizeof(IsoPacketDescriptor));
    auto *transfer = static_cast<Transfer *>(memory);
    if (transfer != nullptr)
        transfer->num_iso_packets = isoPackets;
    return transfer;
}

// The buffer is freed only when the transfer carries TransferFlagFreeBuffer.
LIBUSB_EXPORT void libusb_free_transfer(Transfer *transfer)
{
    if (transfer == nullptr)
        return;
    if ((transfer->flags & TransferFlagFreeBuffer) != 0)
        std::free(transfer->buffer);
    std::free(transfer);
}

// Only bulk transfers are accepted. Nothing moves until events are handled, when CompletePending
// runs the queue.
LIBUSB_EXPORT int libusb_submit_transfer(Transfer *transfer)
{
    EmulatedFtdiDevice *emulated = EmulatedOf(transfer->dev_handle);
    if (emulated == nullptr || transfer->type != TransferTypeBulk)
        return Traced("libusb_submit_transfer", LibusbErrorNotSupported);
    if (!emulated->present())
        return Traced("libusb_submit_transfer", LibusbErrorNoDevice);
    TheWorld().pending.push_back(transfer);
    return Traced("libusb_submit_transfer", 0);
}

// Only marks the transfer: it still completes, with the cancelled status and its callback, at the
// next event handling. A transfer no longer queued gives NotFound.
LIBUSB_EXPORT int libusb_cancel_transfer(Transfer *transfer)
{
    World &world = TheWorld();
    for (Transfer *pending : world.pending) {
        if (pending == transfer) {
            world.cancelled.insert(transfer);
            return Traced("libusb_cancel_transfer", 0);
        }
    }
    return Traced("libusb_cancel_transfer", LibusbErrorNotFound);
}

namespace {

// Any other code, such as NotFound for an unclaimed interface, maps to TransferError.
LibusbTransferStatus TransferStatusOf(int result)
{
    switch (result) {
    case 0:
        return TransferCompleted;
    case LibusbErrorNoDevice:
        return TransferNoDevice;
    case LibusbErrorTimeout:
        return TransferTimedOut;
    case LibusbErrorPipe:
        return TransferStall;
    default:
        return TransferError;
    }
}

// Completes every submitted transfer, calling each callback once.
void CompletePending()
{
    World &world = TheWorld();
    // Loops until the queue is empty, so a transfer resubmitted from a callback is completed in
    // the same call.
    while (!world.pending.empty()) {
        Transfer *transfer = world.pending.front();
        world.pending.pop_front();
        // Erasing both tests the mark and keeps the cancelled set from holding the pointer
        // afterwards.
        if (world.cancelled.erase(transfer) != 0) {
            transfer->status = TransferCancelled;
            transfer->actual_length = 0;
        } else {
            int actual = 0;
            transfer->status = TransferStatusOf(
                Bulk(transfer->dev_handle, transfer->endpoint, transfer->buffer, transfer->length, actual));
            transfer->actual_length = actual;
        }
        // Read before the callback runs, since the callback may change the transfer's flags.
        const bool freeAfter = (transfer->flags & TransferFlagFreeTransfer) != 0;
        if (transfer->callback != nullptr)
            transfer->callback(transfer);
        if (freeAfter)
            libusb_free_transfer(transfer);
    }
}

} // namespace

// Timeouts and the completed flag are ignored: it never waits, completing queued transfers first
// and then delivering hotplug events.
LIBUSB_EXPORT int libusb_handle_events_timeout_completed(UsbContext *, struct timeval *, int *)
{
    CompletePending();
    DeliverHotplugEvents(TheWorld());
    return 0;
}

LIBUSB_EXPORT int libusb_handle_events_timeout(UsbContext *, struct timeval *)
{
    CompletePending();
    DeliverHotplugEvents(TheWorld());
    return 0;
}

LIBUSB_EXPORT int libusb_handle_events(UsbContext *)
{
    CompletePending();
    DeliverHotplugEvents(TheWorld());
    return 0;
}

// Hot-plug is the only capability reported, and only while hotplugCapable is set.
LIBUSB_EXPORT int libusb_has_capability(std::uint32_t capability)
{
    const bool has = capability == CapabilityHasHotplug ? TheWorld().hotplugCapable : false;
    return Traced("libusb_has_capability", has ? 1 : 0);
}

// Flags, product and class are ignored; only events and vendorId filter later deliveries.
LIBUSB_EXPORT int libusb_hotplug_register_callback(UsbContext *context, int events, int /*flags*/, int vendorId,
                                                   int /*productId*/, int /*deviceClass*/, HotplugCallback callback,
                                                   void *userData, int *callbackHandle)
{
    World &world = TheWorld();
    if (!world.hotplugCapable)
        return Traced("libusb_hotplug_register_callback", LibusbErrorNotSupported);
    if (callback == nullptr || (events & (HotplugEventDeviceArrived | HotplugEventDeviceLeft)) == 0)
        return Traced("libusb_hotplug_register_callback", LibusbErrorInvalidParam);
    World::Hotplug hotplug;
    hotplug.handle = world.nextHotplugHandle++;
    hotplug.context = context;
    hotplug.events = events;
    hotplug.vendor = vendorId;
    hotplug.callback = callback;
    hotplug.userData = userData;
    // Without the enumerate flag, the devices already there are no events.
    hotplug.seen = PresentDevices(world);
    world.hotplugs.push_back(std::move(hotplug));
    // A null callbackHandle is allowed; the callback is registered either way.
    if (callbackHandle != nullptr)
        *callbackHandle = world.hotplugs.back().handle;
    return Traced("libusb_hotplug_register_callback", LibusbSuccess);
}

// An unknown handle changes nothing.
LIBUSB_EXPORT void libusb_hotplug_deregister_callback(UsbContext *, int callbackHandle)
{
    Traced("libusb_hotplug_deregister_callback", callbackHandle);
    std::vector<World::Hotplug> &hotplugs = TheWorld().hotplugs;
    hotplugs.erase(std::remove_if(hotplugs.begin(), hotplugs.end(),
                                  [callbackHandle](const World::Hotplug &h) { return h.handle == callbackHandle; }),
                   hotplugs.end());
}

// Codes not listed here, including success-like positive counts, fall to LIBUSB_ERROR_OTHER.
LIBUSB_EXPORT const char *libusb_error_name(int code)
{
    switch (code) {
    case LibusbSuccess:
        return "LIBUSB_SUCCESS";
    case LibusbErrorIo:
        return "LIBUSB_ERROR_IO";
    case LibusbErrorInvalidParam:
        return "LIBUSB_ERROR_INVALID_PARAM";
    case LibusbErrorAccess:
        return "LIBUSB_ERROR_ACCESS";
    case LibusbErrorNoDevice:
        return "LIBUSB_ERROR_NO_DEVICE";
    case LibusbErrorNotFound:
        return "LIBUSB_ERROR_NOT_FOUND";
    case LibusbErrorBusy:
        return "LIBUSB_ERROR_BUSY";
    case LibusbErrorTimeout:
        return "LIBUSB_ERROR_TIMEOUT";
    case LibusbErrorOverflow:
        return "LIBUSB_ERROR_OVERFLOW";
    case LibusbErrorPipe:
        return "LIBUSB_ERROR_PIPE";
    case LibusbErrorInterrupted:
        return "LIBUSB_ERROR_INTERRUPTED";
    case LibusbErrorNoMem:
        return "LIBUSB_ERROR_NO_MEM";
    case LibusbErrorNotSupported:
        return "LIBUSB_ERROR_NOT_SUPPORTED";
    default:
        return "LIBUSB_ERROR_OTHER";
    }
}

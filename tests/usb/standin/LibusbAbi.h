#pragma once
// The part of libusb-1.0's public interface that libftdi1 and the tool's
// libftdi back-end use, declared from libusb's API documentation. The types
// live in a namespace of their own so that a test can set them beside the real
// header and compare layouts; the entry points are C functions, whose symbol
// names do not depend on the types' names.
#include <sys/time.h>

#include <cstdint>

namespace standin {

// Opaque to callers: the stand-in defines them.
struct UsbContext;
struct UsbDevice;
struct UsbDeviceHandle;

enum LibusbError : int {
    LibusbSuccess = 0,
    LibusbErrorIo = -1,
    LibusbErrorInvalidParam = -2,
    LibusbErrorAccess = -3,
    LibusbErrorNoDevice = -4,
    LibusbErrorNotFound = -5,
    LibusbErrorBusy = -6,
    LibusbErrorTimeout = -7,
    LibusbErrorOverflow = -8,
    LibusbErrorPipe = -9,
    LibusbErrorInterrupted = -10,
    LibusbErrorNoMem = -11,
    LibusbErrorNotSupported = -12,
    LibusbErrorOther = -99,
};

enum LibusbTransferStatus : int {
    TransferCompleted = 0,
    TransferError = 1,
    TransferTimedOut = 2,
    TransferCancelled = 3,
    TransferStall = 4,
    TransferNoDevice = 5,
    TransferOverflow = 6,
};

constexpr std::uint8_t TransferFlagShortNotOk = 1 << 0;
constexpr std::uint8_t TransferFlagFreeBuffer = 1 << 1;
constexpr std::uint8_t TransferFlagFreeTransfer = 1 << 2;
constexpr std::uint8_t TransferTypeBulk = 2;

struct DeviceDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};

struct EndpointDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bEndpointAddress;
    std::uint8_t bmAttributes;
    std::uint16_t wMaxPacketSize;
    std::uint8_t bInterval;
    std::uint8_t bRefresh;
    std::uint8_t bSynchAddress;
    const unsigned char *extra;
    int extra_length;
};

struct InterfaceDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bInterfaceNumber;
    std::uint8_t bAlternateSetting;
    std::uint8_t bNumEndpoints;
    std::uint8_t bInterfaceClass;
    std::uint8_t bInterfaceSubClass;
    std::uint8_t bInterfaceProtocol;
    std::uint8_t iInterface;
    const EndpointDescriptor *endpoint;
    const unsigned char *extra;
    int extra_length;
};

struct Interface {
    const InterfaceDescriptor *altsetting;
    int num_altsetting;
};

struct ConfigDescriptor {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t wTotalLength;
    std::uint8_t bNumInterfaces;
    std::uint8_t bConfigurationValue;
    std::uint8_t iConfiguration;
    std::uint8_t bmAttributes;
    std::uint8_t MaxPower;
    const Interface *interface;
    const unsigned char *extra;
    int extra_length;
};

struct IsoPacketDescriptor {
    unsigned int length;
    unsigned int actual_length;
    LibusbTransferStatus status;
};

// Hot-plug: capability, events and the callback's shape.
constexpr std::uint32_t CapabilityHasHotplug = 0x0001;
constexpr int HotplugEventDeviceArrived = 0x01;
constexpr int HotplugEventDeviceLeft = 0x02;
constexpr int HotplugMatchAny = -1;
using HotplugCallback = int (*)(UsbContext *context, UsbDevice *device, int event, void *userData);

struct Transfer;
using TransferCallback = void (*)(Transfer *transfer);

struct Transfer {
    UsbDeviceHandle *dev_handle;
    std::uint8_t flags;
    unsigned char endpoint;
    unsigned char type;
    unsigned int timeout;
    LibusbTransferStatus status;
    int length;
    int actual_length;
    TransferCallback callback;
    void *user_data;
    unsigned char *buffer;
    int num_iso_packets;
    IsoPacketDescriptor iso_packet_desc[1];  // as many as num_iso_packets
};

} // namespace standin

// The stand-in's own declarations of libusb's structures must lay out as the
// installed libusb-1.0 does, or libftdi would read its fields at wrong places.
#include "tests/usb/standin/LibusbAbi.h"

#include <libusb.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// One row of the layout table: the text printed when the row fails, then the same measure (an
// offset or a size) taken from the standin declaration and from the installed libusb header.
struct Layout {
    const char *field;
    std::size_t ours;
    std::size_t libusb;
};

// Builds a row for one field, naming it after the libusb structure, e.g.
// SAME_FIELD(standin::Transfer, libusb_transfer, flags) gives the label "libusb_transfer::flags"
// and the offsetof of flags in each structure; the field must carry the same name in both.
#define SAME_FIELD(ours, theirs, field) Layout{#theirs "::" #field, offsetof(ours, field), offsetof(theirs, field)}

TEST(LibusbAbiTest, StructuresLayOutAsInTheInstalledLibrary)
{
    // Each descriptor structure is checked by total size and by selected field offsets, since a
    // size match alone would not catch two fields swapped; libusb_transfer has no size row, only
    // offsets, up to iso_packet_desc at its end.
    const Layout layouts[] = {
        {"sizeof libusb_device_descriptor", sizeof(standin::DeviceDescriptor), sizeof(libusb_device_descriptor)},
        SAME_FIELD(standin::DeviceDescriptor, libusb_device_descriptor, idVendor),
        SAME_FIELD(standin::DeviceDescriptor, libusb_device_descriptor, bcdDevice),
        SAME_FIELD(standin::DeviceDescriptor, libusb_device_descriptor, iSerialNumber),
        SAME_FIELD(standin::DeviceDescriptor, libusb_device_descriptor, bNumConfigurations),
        {"sizeof libusb_endpoint_descriptor", sizeof(standin::EndpointDescriptor), sizeof(libusb_endpoint_descriptor)},
        SAME_FIELD(standin::EndpointDescriptor, libusb_endpoint_descriptor, wMaxPacketSize),
        SAME_FIELD(standin::EndpointDescriptor, libusb_endpoint_descriptor, extra_length),
        {"sizeof libusb_interface_descriptor", sizeof(standin::InterfaceDescriptor),
         sizeof(libusb_interface_descriptor)},
        SAME_FIELD(standin::InterfaceDescriptor, libusb_interface_descriptor, bNumEndpoints),
        SAME_FIELD(standin::InterfaceDescriptor, libusb_interface_descriptor, endpoint),
        {"sizeof libusb_interface", sizeof(standin::Interface), sizeof(libusb_interface)},
        SAME_FIELD(standin::Interface, libusb_interface, num_altsetting),
        {"sizeof libusb_config_descriptor", sizeof(standin::ConfigDescriptor), sizeof(libusb_config_descriptor)},
        SAME_FIELD(standin::ConfigDescriptor, libusb_config_descriptor, bConfigurationValue),
        SAME_FIELD(standin::ConfigDescriptor, libusb_config_descriptor, interface),
        SAME_FIELD(standin::Transfer, libusb_transfer, flags),
        SAME_FIELD(standin::Transfer, libusb_transfer, endpoint),
        SAME_FIELD(standin::Transfer, libusb_transfer, timeout),
        SAME_FIELD(standin::Transfer, libusb_transfer, status),
        SAME_FIELD(standin::Transfer, libusb_transfer, length),
        SAME_FIELD(standin::Transfer, libusb_transfer, actual_length),
        SAME_FIELD(standin::Transfer, libusb_transfer, callback),
        SAME_FIELD(standin::Transfer, libusb_transfer, user_data),
        SAME_FIELD(standin::Transfer, libusb_transfer, buffer),
        SAME_FIELD(standin::Transfer, libusb_transfer, num_iso_packets),
        SAME_FIELD(standin::Transfer, libusb_transfer, iso_packet_desc),
    };
    // EXPECT rather than ASSERT, so one run reports every mismatching row by its label instead of
    // stopping at the first.
    for (const Layout &layout : layouts)
        EXPECT_EQ(layout.ours, layout.libusb) << layout.field;
}

// The standin error, status, flag and transfer-type constants must equal libusb's, because libftdi
// compares the codes it receives with the libusb names it was compiled against.
TEST(LibusbAbiTest, ErrorAndStatusCodesAreLibusbs)
{
    EXPECT_EQ(standin::LibusbErrorAccess, LIBUSB_ERROR_ACCESS);
    EXPECT_EQ(standin::LibusbErrorNoDevice, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(standin::LibusbErrorNotFound, LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(standin::LibusbErrorBusy, LIBUSB_ERROR_BUSY);
    EXPECT_EQ(standin::LibusbErrorTimeout, LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(standin::LibusbErrorPipe, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(standin::LibusbErrorOther, LIBUSB_ERROR_OTHER);
    EXPECT_EQ(standin::TransferNoDevice, LIBUSB_TRANSFER_NO_DEVICE);
    EXPECT_EQ(standin::TransferCancelled, LIBUSB_TRANSFER_CANCELLED);
    EXPECT_EQ(standin::TransferFlagFreeTransfer, LIBUSB_TRANSFER_FREE_TRANSFER);
    EXPECT_EQ(standin::TransferTypeBulk, LIBUSB_TRANSFER_TYPE_BULK);
}

} // namespace

namespace {
// The libusb enumerators are cast to the types of the standin constants, so that each EXPECT_EQ
// compares two values of one type.
TEST(LibusbAbiTest, HotplugValuesAreTheInstalledLibrarys)
{
    EXPECT_EQ(standin::CapabilityHasHotplug, static_cast<std::uint32_t>(LIBUSB_CAP_HAS_HOTPLUG));
    EXPECT_EQ(standin::HotplugEventDeviceArrived, static_cast<int>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED));
    EXPECT_EQ(standin::HotplugEventDeviceLeft, static_cast<int>(LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT));
    EXPECT_EQ(standin::HotplugMatchAny, LIBUSB_HOTPLUG_MATCH_ANY);
}
} // namespace

// The libftdi1 back-end: how its results become status codes, how channels of
// dual and quad bridges are listed, and how it behaves with no kit attached
// (the test machine has no FTDI device).
#include "kit/DriverLibftdi.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <ostream>
#include <string>

namespace {

// One row of the mapping: the step that produced a libftdi or libusb result, the raw result and
// the status expected for it.
struct MappingCase {
    LibftdiStep step;
    int result;
    FtStatus status;
};

// Names each step for PrintTo, so a failing case reads as "Open result -4". It returns "?" for any
// value outside the listed steps.
const char *StepName(LibftdiStep step)
{
    switch (step) {
    case LibftdiStep::ListDevices: return "ListDevices";
    case LibftdiStep::Open: return "Open";
    case LibftdiStep::SelectChannel: return "SelectChannel";
    case LibftdiStep::Close: return "Close";
    case LibftdiStep::Reset: return "Reset";
    case LibftdiStep::PurgeBoth: return "PurgeBoth";
    case LibftdiStep::PurgeOne: return "PurgeOne";
    case LibftdiStep::Read: return "Read";
    case LibftdiStep::Write: return "Write";
    case LibftdiStep::SetChars: return "SetChars";
    case LibftdiStep::SetChunkSize: return "SetChunkSize";
    case LibftdiStep::SetLatency: return "SetLatency";
    case LibftdiStep::SetBitMode: return "SetBitMode";
    }
    return "?";
}

void PrintTo(const MappingCase &c, std::ostream *out) { *out << StepName(c.step) << " result " << c.result; }

class LibftdiStatusTest : public ::testing::TestWithParam<MappingCase> {};

// The same raw result maps differently by step. For example, -3 is DeviceNotFound for Open,
// InvalidHandle for Close, DeviceNotOpened for PurgeBoth and OtherError for SelectChannel. So the
// mapping needs the step as well as the number.
TEST_P(LibftdiStatusTest, MapsTheResultOntoTheDriverStatus)
{
    const MappingCase c = GetParam();
    EXPECT_EQ(LibftdiStatus(c.step, c.result), c.status) << "result " << c.result;
}

// Zero and positive results are counts and all map to Ok: a read of 0 bytes, a write of 3985
// bytes, two listed devices. For Read and Write, the negative results other than -666 are given by
// libusb's named error constants. Two of them, -1 and LIBUSB_ERROR_PIPE, both map to IoError, as
// do timeouts and a vanished device.
INSTANTIATE_TEST_SUITE_P(
    Results, LibftdiStatusTest,
    ::testing::Values(
        // counts and successes
        MappingCase{LibftdiStep::Read, 0, ft::Ok}, MappingCase{LibftdiStep::Write, 3985, ft::Ok},
        MappingCase{LibftdiStep::ListDevices, 2, ft::Ok},
        // listing
        MappingCase{LibftdiStep::ListDevices, -3, ft::InsufficientResources},
        MappingCase{LibftdiStep::ListDevices, -5, ft::IoError}, MappingCase{LibftdiStep::ListDevices, -6, ft::IoError},
        // opening
        MappingCase{LibftdiStep::Open, -3, ft::DeviceNotFound}, MappingCase{LibftdiStep::Open, -4, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::Open, -5, ft::DeviceNotOpened}, MappingCase{LibftdiStep::Open, -8, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::Open, -6, ft::IoError}, MappingCase{LibftdiStep::Open, -7, ft::IoError},
        MappingCase{LibftdiStep::Open, -12, ft::IoError},
        MappingCase{LibftdiStep::Open, -11, ft::InsufficientResources},
        MappingCase{LibftdiStep::SelectChannel, -1, ft::InvalidParameter},
        MappingCase{LibftdiStep::SelectChannel, -3, ft::OtherError},
        // closing and control requests
        MappingCase{LibftdiStep::Close, -1, ft::IoError}, MappingCase{LibftdiStep::Close, -3, ft::InvalidHandle},
        MappingCase{LibftdiStep::Reset, -1, ft::IoError}, MappingCase{LibftdiStep::Reset, -2, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::PurgeBoth, -1, ft::IoError}, MappingCase{LibftdiStep::PurgeBoth, -2, ft::IoError},
        MappingCase{LibftdiStep::PurgeBoth, -3, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::PurgeOne, -1, ft::IoError}, MappingCase{LibftdiStep::PurgeOne, -2, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::SetChars, -1, ft::IoError}, MappingCase{LibftdiStep::SetChars, -2, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::SetChunkSize, -1, ft::InsufficientResources},
        MappingCase{LibftdiStep::SetLatency, -1, ft::InvalidParameter},
        MappingCase{LibftdiStep::SetLatency, -2, ft::IoError},
        MappingCase{LibftdiStep::SetLatency, -3, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::SetBitMode, -1, ft::IoError}, MappingCase{LibftdiStep::SetBitMode, -2, ft::DeviceNotOpened},
        // bulk transfers: libusb's codes, and libftdi's "no device open"
        MappingCase{LibftdiStep::Read, -666, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::Write, -666, ft::DeviceNotOpened},
        MappingCase{LibftdiStep::Read, LIBUSB_ERROR_IO, ft::IoError},
        MappingCase{LibftdiStep::Read, LIBUSB_ERROR_NO_DEVICE, ft::IoError},
        MappingCase{LibftdiStep::Read, LIBUSB_ERROR_TIMEOUT, ft::IoError},
        MappingCase{LibftdiStep::Write, LIBUSB_ERROR_PIPE, ft::IoError},
        MappingCase{LibftdiStep::Write, -1, ft::IoError},
        MappingCase{LibftdiStep::Write, LIBUSB_ERROR_INVALID_PARAM, ft::InvalidParameter},
        MappingCase{LibftdiStep::Read, LIBUSB_ERROR_NO_MEM, ft::InsufficientResources},
        MappingCase{LibftdiStep::Read, LIBUSB_ERROR_NOT_SUPPORTED, ft::NotSupported},
        MappingCase{LibftdiStep::Read, LIBUSB_ERROR_OTHER, ft::OtherError}));

// One channel of a bridge: the product id, the channel index, and the description and serial
// expected when the bases "KIT_RM/RN40" and "FT4XQ2" are used.
struct ChannelCase {
    std::uint16_t productId;
    int channel;
    const char *description;
    const char *serial;
};

void PrintTo(const ChannelCase &c, std::ostream *out)
{
    *out << "product 0x" << std::hex << c.productId << std::dec << " channel " << c.channel;
}

class ChannelNamingTest : public ::testing::TestWithParam<ChannelCase> {};

// The channel count comes from the product id. With more than one channel, the channel's letter (0
// is A, 1 is B, 3 is D) is added: after a blank for the description, directly for the serial. The
// single-channel product 0x6014 keeps both bases unchanged.
TEST_P(ChannelNamingTest, ListsEachChannelAsFtdisDriverNamesIt)
{
    const ChannelCase c = GetParam();
    const int channels = ChannelCountOfProduct(c.productId);
    EXPECT_EQ(ChannelDescription("KIT_RM/RN40", c.channel, channels), c.description);
    EXPECT_EQ(ChannelSerial("FT4XQ2", c.channel, channels), c.serial);
}

INSTANTIATE_TEST_SUITE_P(Bridges, ChannelNamingTest,
                         ::testing::Values(ChannelCase{0x6010, 0, "KIT_RM/RN40 A", "FT4XQ2A"},
                                           ChannelCase{0x6010, 1, "KIT_RM/RN40 B", "FT4XQ2B"},
                                           ChannelCase{0x6011, 3, "KIT_RM/RN40 D", "FT4XQ2D"},
                                           ChannelCase{0x6014, 0, "KIT_RM/RN40", "FT4XQ2"}));

TEST(LibftdiDriverTest, ChannelCountsAndDeviceTypes)
{
    // Two, four and one channels. The naming cases above rely on these counts to decide whether a
    // letter is added.
    EXPECT_EQ(ChannelCountOfProduct(0x6010), 2);
    EXPECT_EQ(ChannelCountOfProduct(0x6011), 4);
    EXPECT_EQ(ChannelCountOfProduct(0x6014), 1);
    EXPECT_EQ(DeviceTypeOfRelease(0x0500), 4u);  // FT2232C/D
    EXPECT_EQ(DeviceTypeOfRelease(0x0700), 6u);  // FT2232H
    EXPECT_EQ(DeviceTypeOfRelease(0x0800), 7u);  // FT4232H
    EXPECT_EQ(DeviceTypeOfRelease(0x0900), 8u);  // FT232H
    EXPECT_EQ(DeviceTypeOfRelease(0x0600), 3u);
}

TEST(LibftdiDriverTest, WithNoKitAttachedTheListIsEmptyWithoutError)
{
    // Run on a machine with no FTDI device, so an empty list is the expected outcome, not an
    // error.
    LibftdiDriver driver;
    // Preset to 99, and room to 20, so the test shows that both calls overwrite their output with
    // zero instead of leaving it as it was.
    std::uint32_t count = 99;
    EXPECT_EQ(driver.CreateDeviceInfoList(&count), ft::Ok);
    EXPECT_EQ(count, 0u);

    FtDeviceListInfoNode list[20]{};
    // room carries the array's capacity in and the number of entries filled back out.
    std::uint32_t room = 20;
    EXPECT_EQ(driver.GetDeviceInfoList(list, &room), ft::Ok);
    EXPECT_EQ(room, 0u);
}

TEST(LibftdiDriverTest, OpeningAnAbsentKitFailsWithAStatus)
{
    LibftdiDriver driver;
    FtHandle handle = 0;
    EXPECT_EQ(driver.OpenEx("FT4XQ2B", ft::OpenBySerialNumber, &handle), ft::DeviceNotFound);
    // Flags 4 is not the open-by-serial-number flag, so the call is refused as InvalidParameter
    // rather than reported as not found. A null serial is refused the same way.
    EXPECT_EQ(driver.OpenEx("FT4XQ2B", 4, &handle), ft::InvalidParameter);
    EXPECT_EQ(driver.OpenEx(nullptr, ft::OpenBySerialNumber, &handle), ft::InvalidParameter);
    // The handle stays 0 through all three failures, so a failed open never writes the handle.
    EXPECT_EQ(handle, 0u);
}

TEST(LibftdiDriverTest, UnknownHandlesGetAStatusFromEveryOperation)
{
    LibftdiDriver driver;
    std::uint8_t buffer[4]{};
    std::uint32_t amount = 0;
    // With nothing opened, no handle is known, whether it is 0, 1 or the largest value. Every
    // operation must answer InvalidHandle. Read and Write must also report 0 bytes transferred.
    for (FtHandle handle : {0u, 1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(driver.Close(handle), ft::InvalidHandle);
        EXPECT_EQ(driver.ResetDevice(handle), ft::InvalidHandle);
        EXPECT_EQ(driver.GetQueueStatus(handle, &amount), ft::InvalidHandle);
        EXPECT_EQ(driver.Read(handle, buffer, 4, &amount), ft::InvalidHandle);
        EXPECT_EQ(amount, 0u);
        EXPECT_EQ(driver.Write(handle, buffer, 4, &amount), ft::InvalidHandle);
        EXPECT_EQ(amount, 0u);
        EXPECT_EQ(driver.Purge(handle, ft::PurgeRx | ft::PurgeTx), ft::InvalidHandle);
        EXPECT_EQ(driver.SetChars(handle, 0, 0, 0, 0), ft::InvalidHandle);
        EXPECT_EQ(driver.SetUSBParameters(handle, 16384, 16384), ft::InvalidHandle);
        EXPECT_EQ(driver.SetTimeouts(handle, 300, 300), ft::InvalidHandle);
        EXPECT_EQ(driver.SetLatencyTimer(handle, 1), ft::InvalidHandle);
        EXPECT_EQ(driver.SetBitMode(handle, 0, ft::BitModeMpsse), ft::InvalidHandle);
    }
}

TEST(LibftdiDriverTest, MissingOutputArgumentsAreInvalidParameters)
{
    LibftdiDriver driver;
    EXPECT_EQ(driver.CreateDeviceInfoList(nullptr), ft::InvalidParameter);
    std::uint32_t count = 1;
    EXPECT_EQ(driver.GetDeviceInfoList(nullptr, &count), ft::InvalidParameter);
    // Handle 1 is not open, yet InvalidParameter is expected, not InvalidHandle. So for
    // GetQueueStatus, Read and Write, the null-pointer check comes before the handle lookup.
    EXPECT_EQ(driver.GetQueueStatus(1, nullptr), ft::InvalidParameter);
    EXPECT_EQ(driver.Read(1, nullptr, 4, &count), ft::InvalidParameter);
    EXPECT_EQ(driver.Write(1, nullptr, 4, &count), ft::InvalidParameter);
}

} // namespace

// The USB packet format as libftdi meets it: replies longer than one packet,
// and libftdi's asynchronous transfers, on an emulated FT2232H.
#include "kit/Driver.h"
#include "tests/usb/UsbKitFixture.h"

#include <ftdi.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class UsbPacketTest : public UsbKitFixture {
protected:
    void SetUp() override { kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001"); }
    int kit = 0;
};

// Each bad opcode answers 0xFA and itself: 300 of them are 600 bytes, more
// than one 512-byte packet, so the modem status inside the stream must go.
TEST_F(UsbPacketTest, AReplyLongerThanAPacketArrivesWithoutTheStatusBytes)
{
    FtHandle handle = 0;
    ASSERT_EQ(driver->OpenEx("FT000001B", ft::OpenBySerialNumber, &handle), ft::Ok);
    ASSERT_EQ(driver->SetUSBParameters(handle, 16384, 16384), ft::Ok);
    ASSERT_EQ(driver->SetTimeouts(handle, 300, 300), ft::Ok);
    ASSERT_EQ(driver->SetBitMode(handle, 0, ft::BitModeMpsse), ft::Ok);
    const std::vector<std::uint8_t> badOpcodes(300, 0xAB);
    std::uint32_t written = 0;
    ASSERT_EQ(driver->Write(handle, badOpcodes.data(), 300, &written), ft::Ok);
    ASSERT_EQ(written, 300u);

    std::vector<std::uint8_t> reply(600, 0);
    std::uint32_t got = 0;
    ASSERT_EQ(driver->Read(handle, reply.data(), 600, &got), ft::Ok);

    ASSERT_EQ(got, 600u);
    for (std::size_t i = 0; i < reply.size(); i += 2) {
        ASSERT_EQ(reply[i], 0xFA) << "byte " << i;
        ASSERT_EQ(reply[i + 1], 0xAB) << "byte " << i + 1;
    }
    EXPECT_GE(device(kit).traffic(1).bulkInPackets, 2u);
    EXPECT_EQ(driver->Close(handle), ft::Ok);
}

TEST_F(UsbPacketTest, LibftdisAsynchronousTransfersCompleteThroughTheStandIn)
{
    ftdi_context *context = ftdi_new();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(ftdi_set_interface(context, INTERFACE_B), 0);
    ASSERT_EQ(ftdi_usb_open_desc(context, 0x0403, 0x6010, nullptr, "FT000001"), 0);
    ASSERT_EQ(ftdi_set_bitmode(context, 0, BITMODE_MPSSE), 0);

    unsigned char badOpcode = 0xAA;
    ftdi_transfer_control *write = ftdi_write_data_submit(context, &badOpcode, 1);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(ftdi_transfer_data_done(write), 1);

    std::array<unsigned char, 2> echo{};
    ftdi_transfer_control *read = ftdi_read_data_submit(context, echo.data(), 2);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ftdi_transfer_data_done(read), 2);
    EXPECT_EQ(echo[0], 0xFA);
    EXPECT_EQ(echo[1], 0xAA);

    EXPECT_EQ(ftdi_usb_close(context), 0);
    ftdi_free(context);
}

} // namespace

// Line reads and writes through libftdi1 on an emulated USB bridge: what the
// encoder decoded, and what each transaction costs on the bus.
#include "kit/Kit.h"
#include "link/Line.h"
#include "tests/usb/UsbKitFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;

namespace {

class UsbTransferTest : public UsbKitFixture {
protected:
    void SetUp() override
    {
        kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
        encoder = &attachLineEncoder(kit, 1);
        startTool();
        ASSERT_TRUE(KitConnected);
        clearDecoded();
        device(kit).clearTraffic();
        started = bench().now();
    }
    const standin::InterfaceTraffic &traffic() { return device(kit).traffic(1); }
    // The figures of a transaction, kept in the test report.
    void recordTraffic()
    {
        RecordProperty("bulk_out_transfers", std::to_string(traffic().bulkOutTransfers));
        RecordProperty("bulk_out_bytes", std::to_string(traffic().bulkOutBytes));
        RecordProperty("bulk_in_transfers", std::to_string(traffic().bulkInTransfers));
        RecordProperty("bulk_in_transfers_with_data", std::to_string(traffic().bulkInTransfersWithData));
        RecordProperty("bulk_in_bytes", std::to_string(traffic().bulkInDataBytes + traffic().bulkInStatusBytes));
        RecordProperty("control_requests", std::to_string(traffic().controlRequests));
        RecordProperty("virtual_microseconds", std::to_string((bench().now() - started) / 1000));
    }

    int kit = 0;
    bench::LineEncoder *encoder = nullptr;
    bench::Nanos started = 0;
};

TEST_F(UsbTransferTest, ALineReadIsTwoUsbWritesAndItsReplyComesBackWhole)
{
    encoder->pokeWord(0x8046, 0x2BC4);

    ASSERT_TRUE(LineRead(ReadWord, 0x8046));

    recordTraffic();
    EXPECT_EQ(LineReply, 0x2BC4);
    EXPECT_THAT(decoded(), ElementsAre("R 0x8046 -> 0x2BC4"));
    // The purge of the receive side (the transmit side is left to whatever
    // still runs), then the frame (463 bytes) and the sampling stream (50
    // clock-ins: 150).
    EXPECT_THAT(device(kit).controlLog(), ElementsAre("B purge unread"));
    EXPECT_EQ(traffic().bulkOutTransfers, 2u);
    ASSERT_EQ(traffic().writes.size(), 2u);
    EXPECT_EQ(traffic().writes[0].size(), 463u);
    EXPECT_EQ(traffic().writes[1].size(), 150u);
    EXPECT_EQ(traffic().bulkInDataBytes, 50u);
    EXPECT_EQ(traffic().bulkInStatusBytes, 2 * traffic().bulkInPackets);
    // With a 1 ms latency timer the 50 sampled bytes (12.5 ms of bus clock
    // at 32 kHz) come in small pieces.
    EXPECT_GE(traffic().bulkInTransfersWithData, 2u);
}

TEST_F(UsbTransferTest, ALineWriteIsOneUsbWriteAndReadsNothing)
{
    ASSERT_TRUE(LineWrite(WriteWord, 0x8046, 0x0800));

    recordTraffic();
    EXPECT_THAT(decoded(), ElementsAre("W 0x8046=0x0800"));
    EXPECT_EQ(encoder->peekWord(0x8046), 0x0800);
    EXPECT_EQ(traffic().bulkOutTransfers, 1u);
    ASSERT_EQ(traffic().writes.size(), 1u);
    EXPECT_EQ(traffic().writes[0].size(), 655u);
    EXPECT_EQ(traffic().bulkInTransfers, 0u);
}

TEST_F(UsbTransferTest, TheToolReleasesEveryHandleAndContextOnClose)
{
    ASSERT_TRUE(LineRead(ReadWord, 0x8046));

    stopTool();

    EXPECT_EQ(UsbStandInOpenHandles(), 0);
    EXPECT_EQ(UsbStandInLiveContexts(), 0);
    EXPECT_EQ(UsbStandInDeviceReferences(), 0);
}

} // namespace

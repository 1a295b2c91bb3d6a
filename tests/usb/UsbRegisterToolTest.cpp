// A register read over the two-wire bus through libftdi1 on an emulated USB
// bridge, in the programming-tool variant.
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "link/Wire.h"
#include "params/Params.h"
#include "tests/usb/UsbKitFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

class UsbRegisterTest : public UsbKitFixture {};

TEST_F(UsbRegisterTest, ARegisterReadReachesTheEncoderAndReturnsItsByte)
{
    const int kit = addBridge(standin::Ft2232hProduct, "HTP40_PROG_TOOL", "FT000003");
    bench::RegisterEncoder &encoder = attachRegisterEncoder(kit, 1);
    encoder.poke(bench::wire_register::kIdentification, 0x5A);
    startTool();
    ASSERT_TRUE(KitConnected);
    ASSERT_TRUE(FamilyRegister);
    ASSERT_EQ(ClockDivisor, 299u);
    clearDecoded();
    device(kit).clearTraffic();

    WireStepOk = true;
    ASSERT_TRUE(WireSelect(bench::wire_register::kIdentification));
    ASSERT_TRUE(WireReadByte(bench::wire_register::kIdentification));

    EXPECT_EQ(WireReadBuffer[bench::wire_register::kIdentification], 0x5A);
    EXPECT_THAT(decoded(), ElementsAre("Sr A0+ 19+", "Sr A1+ r5A-"));
    // Select: its stream and the release of the lines; read: the address
    // stream, the clock-in stream, the release. One USB read brings the byte.
    const standin::InterfaceTraffic &traffic = device(kit).traffic(1);
    RecordProperty("bulk_out_bytes", std::to_string(traffic.bulkOutBytes));
    EXPECT_EQ(traffic.bulkOutTransfers, 5u);
    ASSERT_EQ(traffic.writes.size(), 5u);
    EXPECT_EQ(traffic.writes[1], (std::vector<std::uint8_t>{0x80, 0x00, 0x00}));
    EXPECT_EQ(traffic.writes[4], (std::vector<std::uint8_t>{0x80, 0x00, 0x00}));
    EXPECT_EQ(traffic.bulkInTransfers, 1u);
    EXPECT_EQ(traffic.bulkInDataBytes, 1u);
    EXPECT_EQ(traffic.bulkInStatusBytes, 2u);
}

} // namespace

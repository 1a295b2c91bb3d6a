// Kit discovery and MPSSE set-up through libftdi1, on emulated USB bridges.
#include "window/Icons.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "tests/usb/UsbKitFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds to the USB kit fixture a check of the window's kit mark.
class UsbDiscoveryTest : public UsbKitFixture {
protected:
    // The kit mark counts as a tick only when Image7 shows the very bitmap held by Image2,
    // compared by identity.
    bool kitMarkShowsTick() { return Form1->Image7->BitmapSource() == Form1->Image2; }
};

// A dual bridge is listed as two entries, A and B, with the channel letter added to its
// description and serial, while a single bridge keeps its strings, so two bridges give three
// entries.
TEST_F(UsbDiscoveryTest, ListsEachChannelOfADualBridgeAsFtdiDriverNamesThem)
{
    addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    addBridge(standin::Ft232hProduct, "KIT_RM/RN40 USB", "FT000002");

    std::uint32_t count = 0;
    // CreateDeviceInfoList only counts; the entries are read afterwards by GetDeviceInfoList into
    // an array that must have room for that count.
    ASSERT_EQ(driver->CreateDeviceInfoList(&count), ft::Ok);
    ASSERT_EQ(count, 3u);
    // A count above zero proves that libftdi's calls reach the standin library and not the system
    // libusb.
    EXPECT_GT(UsbStandInInitCalls(), 0) << "libftdi must reach the stand-in, not libusb";
    FtDeviceListInfoNode list[3] = {};
    ASSERT_EQ(driver->GetDeviceInfoList(list, &count), ft::Ok);

    struct Expected {
        const char *description;
        const char *serial;
        std::uint32_t id;
        std::uint32_t type;
    };
    // The ID packs the USB vendor 0x0403 in the high half and the product in the low half, e.g.
    // 0x04036010 for 0403:6010; both channels of one bridge share the ID and type.
    const Expected expected[] = {
        {"KIT_RM/RN40 A", "FT000001A", 0x04036010, 6},
        {"KIT_RM/RN40 B", "FT000001B", 0x04036010, 6},
        {"KIT_RM/RN40 USB", "FT000002", 0x04036014, 8},
    };
    for (int i = 0; i < 3; ++i) {
        // Labels each failure with the entry index it belongs to.
        SCOPED_TRACE(i);
        EXPECT_STREQ(list[i].Description, expected[i].description);
        EXPECT_STREQ(list[i].SerialNumber, expected[i].serial);
        EXPECT_EQ(list[i].ID, expected[i].id);
        EXPECT_EQ(list[i].Type, expected[i].type);
        EXPECT_EQ(list[i].Flags & 2u, 2u) << "high-speed";
    }
}

// One row of the description table: the case name, the bridge's product and USB description,
// whether the tool should accept it as a kit, and the interface to wire the encoder to.
struct KitCase {
    const char *name;
    std::uint16_t product;
    const char *usbDescription;
    bool accepted;
    int kitInterface;  // where the encoder is attached
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const KitCase &c, std::ostream *out) { *out << c.name; }

// Runs the discovery test once for each KitCase given below.
class UsbKitDescriptionTest : public UsbDiscoveryTest, public ::testing::WithParamInterface<KitCase> {};

TEST_P(UsbKitDescriptionTest, ConnectsTheKitChannelAndReadsTheEncoderThroughIt)
{
    // Every case uses the serial FT00AB12; only the product, the description and the interface
    // differ.
    const KitCase &kitCase = GetParam();
    const int kit = addBridge(kitCase.product, kitCase.usbDescription, "FT00AB12");
    attachLineEncoder(kit, kitCase.kitInterface);

    startTool();

    // Acceptance shows in three places that must agree: the KitConnected flag, the kit mark and
    // the enabled state of Button2.
    EXPECT_EQ(KitConnected, kitCase.accepted);
    EXPECT_EQ(kitMarkShowsTick(), kitCase.accepted);
    EXPECT_EQ(Form1->Button2->isEnabled(), kitCase.accepted);
    if (kitCase.accepted) {
        // The encoder connection's reads went through the kit's channel and no other.
        EXPECT_THAT(decoded(), Contains("R 0x8046 -> 0x1000"));
        // Opening the kit's channel sets its latency timer to 1 ms.
        EXPECT_EQ(device(kit).latency(kitCase.kitInterface), 1);
        // No other interface of the bridge may have received a bulk write.
        for (int other = 0; other < device(kit).interfaceCount(); ++other) {
            if (other != kitCase.kitInterface) {
                EXPECT_EQ(device(kit).traffic(other).bulkOutTransfers, 0u) << "interface " << other;
            }
        }
    } else {
        // A rejected bridge gets no encoder reads and no bulk write on the channel the encoder is
        // wired to.
        EXPECT_THAT(decoded(), IsEmpty());
        EXPECT_EQ(device(kit).traffic(kitCase.kitInterface).bulkOutTransfers, 0u);
    }
}

// The cases show the match ignores case, that a description without channel letter fits channel B
// of a dual bridge but not a single bridge, "KIT_RM/RN40 USB" fits a single bridge, "QC7T" is a
// channel-A kit, and unrelated text is refused; the lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, UsbKitDescriptionTest,
    ::testing::Values(KitCase{"DualBridgeChannelB", standin::Ft2232hProduct, "KIT_RM/RN40", true, 1},
                      KitCase{"LowerCase", standin::Ft2232hProduct, "kit_rm/rn40", true, 1},
                      KitCase{"SingleBridgeUsb", standin::Ft232hProduct, "KIT_RM/RN40 USB", true, 0},
                      KitCase{"SingleBridgeWithoutChannel", standin::Ft232hProduct, "KIT_RM/RN40", false, 0},
                      KitCase{"ChannelAKit", standin::Ft2232hProduct, "QC7T", true, 0},
                      KitCase{"OtherProduct", standin::Ft2232hProduct, "USB Serial Converter", false, 1}),
    [](const ::testing::TestParamInfo<KitCase> &info) { return std::string(info.param.name); });

// Clearing the traffic after startTool leaves only what Button1's reconnect sends, so the logs
// below hold exactly one open and set-up.
TEST_F(UsbDiscoveryTest, SetsUpMpsseAndSynchronisesOverTheUsbRequests)
{
    const int kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    attachLineEncoder(kit, 1);
    startTool();
    device(kit).clearTraffic();

    Form1->Button1Click(Form1->Button1);

    ASSERT_TRUE(KitConnected);
    // Opening (libftdi: reset, 9600 baud), then the set-up of the kit's channel B.
    EXPECT_THAT(device(kit).controlLog(),
                ElementsAre("B reset", "B baud 0x04E2 0x02", "B reset", "B event-char 0x00 enable=0",
                            "B error-char 0x00 enable=0", "B latency=1", "B bitmode mask=0x00 mode=0",
                            "B bitmode mask=0x00 mode=2"));
    // The bulk writes on interface 1 begin with the two bad commands 0xAA and 0xAB of the
    // synchronisation, followed by the channel set-up commands.
    EXPECT_THAT(device(kit).traffic(1).writes,
                ElementsAre(Bytes{0xAA}, Bytes{0xAB}, Bytes{0x8A, 0x97, 0x8D},
                            Bytes{0x80, 0x0B, 0x0B, 0x86, 0xA8, 0x03}, Bytes{0x85}, Bytes{0x82, 0x04, 0xFF}));
    // Channel A, which has no encoder on this kit, gets no control request at all.
    EXPECT_EQ(device(kit).traffic(0).controlRequests, 0u);
    // 936 is 0x03A8, the two bytes after 0x86 in the fourth write, low byte first.
    EXPECT_EQ(ClockDivisor, 936u);
}

// Every channel of a quad bridge matches a description without channel letter;
// the last one opened becomes the active kit, and channel D has no MPSSE engine.
TEST_F(UsbDiscoveryTest, AQuadBridgeMatchingOnEveryChannelEndsOnChannelDWhichCannotSynchronise)
{
    const int kit = addBridge(standin::Ft4232hProduct, "HTP40-PROG-TOOL SV", "FT000004");
    attachLineEncoder(kit, 1);
    startTool();
    device(kit).clearTraffic();
    const QStringList before = memo3Lines();

    Form1->Button1Click(Form1->Button1);

    EXPECT_TRUE(KitDeviceTable[0].open);
    EXPECT_TRUE(KitDeviceTable[1].open);
    EXPECT_FALSE(KitDeviceTable[2].open);
    EXPECT_FALSE(KitDeviceTable[3].open);
    // The active index stays on the last channel tried even though it failed, which leaves
    // KitConnected false.
    EXPECT_EQ(ActiveKitIndex, 3);
    EXPECT_FALSE(KitConnected);
    for (int channel = 0; channel < 4; ++channel) {
        // Each of the four channels got at least one write, and the first one was the 0xAA of the
        // synchronisation.
        ASSERT_FALSE(device(kit).traffic(channel).writes.empty()) << "channel " << channel;
        EXPECT_EQ(device(kit).traffic(channel).writes.front(), Bytes{0xAA}) << "channel " << channel;
    }
    // Only the Memo3 lines added by Button1 are searched, via mid(before.size()), and exactly two
    // of them must report the 0xAA synchronisation.
    EXPECT_EQ(memo3Lines().mid(before.size()).filter("synchronization MPSSE with command '0xAA'").size(), 2);
}

// After the bridge vanishes and a reconnect fails, a new bridge with the same serial at another
// bus address must be found and connected by Button1 and Button2.
TEST_F(UsbDiscoveryTest, AKitPluggedBackInIsConnectedAgain)
{
    const int kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    attachLineEncoder(kit, 1);
    startTool();
    ASSERT_TRUE(KitConnected);

    // Vanishing makes the bridge unreachable, so the reconnect through Button1 finds no kit.
    device(kit).vanish();
    Form1->Button1Click(Form1->Button1);
    ASSERT_FALSE(KitConnected);

    // Plugged in again, the bridge comes back at a new bus address.
    const int again = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    attachLineEncoder(again, 1);
    // Emptied so that the read found afterwards can only come from the new connection.
    clearDecoded();
    Form1->Button1Click(Form1->Button1);
    Form1->Button2Click(Form1->Button2);

    EXPECT_TRUE(KitConnected);
    EXPECT_TRUE(kitMarkShowsTick());
    EXPECT_THAT(decoded(), Contains("R 0x8046 -> 0x1000"));
    stopTool();
    // Stopping the tool must close every handle, the old bridge's included.
    EXPECT_EQ(UsbStandInOpenHandles(), 0);
}

// Two bridges with one serial must still be told apart, each opened at its own bus address; the
// later one becomes the active kit.
TEST_F(UsbDiscoveryTest, TwoKitsWithTheSameSerialAreEachOpenedAtTheirOwnAddress)
{
    // Bridges whose EEPROM was never programmed individually share one serial.
    const int first = addBridge(standin::Ft232hProduct, "KIT_RM/RN40 USB", "FT000001");
    const int second = addBridge(standin::Ft232hProduct, "KIT_RM/RN40 USB", "FT000001");
    bench::LineEncoder firstEncoder;
    bench::LineEncoder secondEncoder;
    // Each bridge drives its own encoder, so the encoder logs show which bridge the reads went
    // through.
    device(first).bridge(0).wires().attach(firstEncoder, bench().now());
    device(second).bridge(0).wires().attach(secondEncoder, bench().now());

    startTool();

    EXPECT_TRUE(KitConnected);
    // The second list entry is the active kit, and its encoder alone was read.
    EXPECT_EQ(ActiveKitIndex, 1);
    EXPECT_TRUE(KitDeviceTable[0].open);
    EXPECT_TRUE(KitDeviceTable[1].open);
    EXPECT_THAT(device(second).controlLog(), Contains("A bitmode mask=0x00 mode=2"));
    EXPECT_TRUE(firstEncoder.log().empty());
    EXPECT_THAT(secondEncoder.log().lines(), Contains("R 0x8046 -> 0x1000"));
    // No line of Memo3 may mention FT_OpenEx.
    EXPECT_TRUE(memo3Lines().filter("FT_OpenEx").isEmpty());
}

// Two dual bridges give four list entries; both B channels are opened and set up, and the later
// one is active.
TEST_F(UsbDiscoveryTest, TwoKitsAreBothSetUpTheLaterIsActiveAndBothAreReleasedOnClose)
{
    const int first = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    const int second = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000002");
    bench::LineEncoder firstEncoder;
    bench::LineEncoder secondEncoder;
    device(first).bridge(1).wires().attach(firstEncoder, bench().now());
    device(second).bridge(1).wires().attach(secondEncoder, bench().now());

    startTool();

    EXPECT_TRUE(KitConnected);
    EXPECT_EQ(ActiveKitIndex, 3);  // list: FT000001A, FT000001B, FT000002A, FT000002B
    EXPECT_TRUE(KitDeviceTable[1].open);
    EXPECT_TRUE(KitDeviceTable[3].open);
    EXPECT_THAT(device(first).controlLog(), Contains("B bitmode mask=0x00 mode=2"));
    EXPECT_THAT(device(second).controlLog(), Contains("B bitmode mask=0x00 mode=2"));
    EXPECT_TRUE(firstEncoder.log().empty()) << "the encoder is reached through the active kit only";
    EXPECT_THAT(secondEncoder.log().lines(), Contains("R 0x8046 -> 0x1000"));

    stopTool();

    // Closing must release every handle, context and device reference taken during discovery and
    // set-up, for both bridges.
    EXPECT_EQ(UsbStandInOpenHandles(), 0);
    EXPECT_EQ(UsbStandInLiveContexts(), 0);
    EXPECT_EQ(UsbStandInDeviceReferences(), 0);
}

} // namespace

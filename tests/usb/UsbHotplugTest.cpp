// A kit pulled and plugged back, found again by itself: through libusb's
// hot-plug where libusb has it (no device list is read while nothing
// arrives), through the device list otherwise.
#include "app/KitReturnWatch.h"
#include "kit/Kit.h"
#include "window/StatusLine.h"
#include "tests/usb/UsbKitFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct HotplugCase {
    const char *name;
    bool capable;   // libusb has the hot-plug capability
};

void PrintTo(const HotplugCase &c, std::ostream *out) { *out << c.name; }

class UsbKitReturnTest : public UsbKitFixture, public ::testing::WithParamInterface<HotplugCase> {};

TEST_P(UsbKitReturnTest, AKitPluggedBackInIsConnectedByTheWatchAlone)
{
    const HotplugCase &c = GetParam();
    UsbStandInSetHotplugCapable(c.capable);
    const int kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    attachLineEncoder(kit, 1);
    startTool();
    ASSERT_TRUE(KitConnected);
    EXPECT_EQ(driver->WatchesArrivals(), c.capable);
    EXPECT_EQ(UsbStandInHotplugCallbacks(), c.capable ? 1 : 0);

    device(kit).vanish();
    ::testing::internal::CaptureStderr();
    Form1->Button4Click(Form1->Button4);   // the status read finds the kit gone
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(CurrentKitState(), KitState::Lost);
    for (int tick = 0; tick < 3; ++tick)
        WatchForReturnedKit();
    EXPECT_EQ(CurrentKitState(), KitState::Lost);

    // Plugged in again, at a new bus address: the next tick takes it up.
    const int again = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
    attachLineEncoder(again, 1);
    ::testing::internal::CaptureStderr();
    WatchForReturnedKit();
    ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(KitConnected);
    EXPECT_EQ(CurrentKitState(), KitState::Connected);
    EXPECT_EQ(Form1->Image7->BitmapSource(), Form1->Image2);
    stopTool();
    EXPECT_EQ(UsbStandInHotplugCallbacks(), 0);
    EXPECT_EQ(UsbStandInOpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Platforms, UsbKitReturnTest,
                         ::testing::Values(HotplugCase{"WithHotplug", true}, HotplugCase{"WithoutHotplug", false}),
                         [](const ::testing::TestParamInfo<HotplugCase> &info) { return std::string(info.param.name); });
} // namespace

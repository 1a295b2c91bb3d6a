// The wires between bridge and devices: every device sees every change, a
// device taken off sees no more, and the wire level combines both sides.
#include "BenchTestDevices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace benchtest;
using bench::usb::Ok;

namespace {

// Records like any WireRecorder and sets the borrowed flag when destroyed, so a test can see when
// the wires free a device they own.
class OwnedDevice : public WireRecorder {
public:
    explicit OwnedDevice(bool &destroyed) : destroyed_(destroyed) {}
    ~OwnedDevice() override { destroyed_ = true; }

private:
    bool &destroyed_;
};

TEST(WiresTest, EveryAttachedDeviceSeesEveryChangeUntilDetached)
{
    bench::Bench bench;
    bench.addKit();
    WireRecorder first, second;
    bench.wires().attach(first, 0);
    bench.wires().attach(second, 0);
    const std::uint32_t handle = OpenInMpsseMode(bench);
    // Two low-byte pin commands (0x80, value, direction), 0x01 then 0x00 under direction 0x0B, so
    // each attached recorder logs the same two events.
    ASSERT_EQ(Write(bench, handle, {0x80, 0x01, 0x0B, 0x80, 0x00, 0x0B}), Ok);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.events.size(), 2u);
    bench.wires().detach(second);
    // Only first is still attached, so first goes from two events to three while second stays at
    // two.
    ASSERT_EQ(Write(bench, handle, {0x80, 0x03, 0x0B}), Ok);
    EXPECT_EQ(first.events.size(), 3u);
    EXPECT_EQ(second.events.size(), 2u);
}

TEST(WiresTest, AnyDevicePullingMakesTheLineLow)
{
    bench::Bench bench;
    bench.addKit();
    WireRecorder quiet, puller;
    puller.pulls = {{1000, 2000}};
    bench.wires().attach(quiet, 0);
    bench.wires().attach(puller, 0);
    // The line is high unless some device pulls; puller's interval covers 1000 but not 2000, so it
    // reads high, low, high.
    EXPECT_TRUE(bench.wires().dataLineAt(999));
    EXPECT_FALSE(bench.wires().dataLineAt(1000));
    EXPECT_TRUE(bench.wires().dataLineAt(2000));
    // nextPullChange(t) gives the first pull edge after t, and nothing once the last edge has
    // passed.
    EXPECT_EQ(bench.wires().nextPullChange(0), Nanos{1000});
    EXPECT_EQ(bench.wires().nextPullChange(1000), Nanos{2000});
    EXPECT_EQ(bench.wires().nextPullChange(2000), std::nullopt);
}

TEST(WiresTest, WiresKeepAndDestroyTheDevicesHandedToThem)
{
    bench::Bench bench;
    bench.addKit();
    bool destroyed = false;
    // Handing over a unique_ptr gives the wires ownership; the returned reference is usable until
    // detach, which destroys the device.
    bench::WireDevice &device = bench.wires().attach(std::make_unique<OwnedDevice>(destroyed), 0);
    EXPECT_EQ(bench.wires().deviceCount(), 1u);
    bench.wires().detach(device);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(bench.wires().deviceCount(), 0u);
}

TEST(WiresTest, UnpluggedKitReleasesTheLines)
{
    bench::Bench bench;
    bench.addKit();
    WireRecorder device;
    bench.wires().attach(device, 0);
    const std::uint32_t handle = OpenInMpsseMode(bench);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x00, 0x0B, 0x82, 0x00, 0xFF}), Ok);
    // Unplugging releases what the kit drove: the last line event has both lines high and the last
    // control change is high.
    bench.unplug(0);
    EXPECT_EQ(device.events.back(), (LineEvent{400, true, true}));
    EXPECT_EQ(device.controlChanges.back(), (std::pair<Nanos, bool>{400, true}));
}

} // namespace

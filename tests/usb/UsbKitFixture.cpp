#include "tests/usb/UsbKitFixture.h"

#include "kit/Sleep.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Whether the libusb_init every library in the process reaches is the stand-in's.
bool StandInServesLibusb()
{
    // RTLD_DEFAULT finds the first libusb_init in global lookup order; dladdr names the object
    // holding it, and only a path containing "usb_standin" passes.
    void *entry = dlsym(RTLD_DEFAULT, "libusb_init");
    Dl_info info{};
    return entry != nullptr && dladdr(entry, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "usb_standin") != nullptr;
}

} // namespace

UsbKitFixture::UsbKitFixture()
{
    // ADD_FAILURE marks the test failed but lets construction carry on.
    if (!StandInServesLibusb())
        ADD_FAILURE() << "libusb-1.0 itself would serve: run with LD_PRELOAD of libusb_standin.so";
    UsbStandInReset();
    // The driver gets the temporary devices directory as its kernel-strings root and a clock that
    // returns bench time.
    driver = std::make_unique<LibftdiDriver>(usbDevicesDirectory.path().toStdString(),
                                             [] { return std::chrono::nanoseconds(UsbStandInBench()->now()); });
    InstallDriver(driver.get());
    // A 300 ms sleep advances the bench by 300 × kNanosPerMilli nanoseconds instead of blocking.
    InstallSleepHandler([](std::uint32_t milliseconds) {
        UsbStandInBench()->clock().advanceBy(static_cast<bench::Nanos>(milliseconds) * bench::kNanosPerMilli);
    });
}

UsbKitFixture::~UsbKitFixture()
{
    // Covers tests that never stopped the tool; after an earlier stopTool the driver is already
    // gone, so that step is skipped.
    stopTool();
    InstallSleepHandler(nullptr);
    // The tool kept the encoder's timing contract through libftdi too.
    if (!quietViolationsExpected) {
        EXPECT_EQ(decodedLog.quietViolations(), std::vector<std::string>{})
            << "transactions inside the encoder's quiet windows";
    }
}

int UsbKitFixture::addBridge(std::uint16_t product, const char *description, const char *serial)
{
    return UsbStandInAddDevice(product, description, serial);
}

void UsbKitFixture::writeKernelStrings(int number, const std::string &product, const std::string &serial)
{
    // Directory name is bus-address, e.g. bus 1, address 4 gives ".../1-4".
    const std::string deviceDirectory = usbDevicesDirectory.path().toStdString() + "/" +
                                        std::to_string(device(number).bus()) + "-" +
                                        std::to_string(device(number).address());
    std::filesystem::create_directories(deviceDirectory);
    // Each temporary stream is flushed and closed at the end of its statement.
    std::ofstream(deviceDirectory + "/product") << product << '\n';
    std::ofstream(deviceDirectory + "/serial") << serial << '\n';
}

bench::LineEncoder &UsbKitFixture::attachLineEncoder(int number, int interface)
{
    auto encoder = std::make_unique<bench::LineEncoder>(&decodedLog);
    bench::LineEncoder &attached = *encoder;
    // Ownership of the encoder passes to the wires; the returned reference stays valid while they
    // hold it.
    device(number).bridge(interface).wires().attach(std::move(encoder), bench().now());
    return attached;
}

bench::RegisterEncoder &UsbKitFixture::attachRegisterEncoder(int number, int interface)
{
    auto encoder = std::make_unique<bench::RegisterEncoder>(&decodedLog);
    bench::RegisterEncoder &attached = *encoder;
    device(number).bridge(interface).wires().attach(std::move(encoder), bench().now());
    return attached;
}

TForm1 &UsbKitFixture::startTool()
{
    CreateForm1();
    return *Form1;
}

void UsbKitFixture::stopTool()
{
    // The form goes first so its teardown still reaches an installed driver; the driver is
    // uninstalled before it is freed.
    if (Form1 != nullptr)
        DestroyForm1();
    if (driver) {
        InstallDriver(nullptr);
        driver.reset();
    }
}

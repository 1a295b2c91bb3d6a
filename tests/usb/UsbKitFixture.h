#pragma once
// Test base for the tool on its real libftdi1 back-end, with the libusb-1.0
// stand-in underneath: each test starts with no bridge plugged in, a fresh
// LibftdiDriver as the tool's driver, and the tool's fixed waits and the
// driver's read time-out on the stand-in's bench clock. Encoders go on the
// wires of a bridge's interface.
//
//     class DiscoveryTest : public UsbKitFixture {};
//     TEST_F(DiscoveryTest, FindsTheKit) {
//         const int kit = addBridge(standin::Ft2232hProduct, "KIT_RM/RN40", "FT000001");
//         attachLineEncoder(kit, 1);                 // channel B
//         startTool();
//         EXPECT_TRUE(KitConnected);
//     }
#include "window/Form1.h"
#include "bench/encoders/DecodedLog.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"
#include "kit/DriverLibftdi.h"
#include "tests/usb/UsbStandIn.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class UsbKitFixture : public ::testing::Test {
protected:
    UsbKitFixture();
    ~UsbKitFixture() override;

    // Plugs in a bridge; returns its number.
    int addBridge(std::uint16_t product, const char *description, const char *serial);
    standin::EmulatedFtdiDevice &device(int number) { return *UsbStandInDevice(number); }
    bench::Bench &bench() { return *UsbStandInBench(); }

    // What the kernel shows in sysfs for a bridge (its product and serial strings).
    void writeKernelStrings(int device, const std::string &product, const std::string &serial);

    bench::LineEncoder &attachLineEncoder(int device, int interface);
    bench::RegisterEncoder &attachRegisterEncoder(int device, int interface);

    // Creates Form1 and runs FormCreate, as the entry does (kit and encoder connection).
    TForm1 &startTool();
    // Closes the window (and so every kit) and drops the driver, which frees its libusb contexts.
    void stopTool();

    std::vector<std::string> decoded() const { return decodedLog.lines(); }
    void clearDecoded() { decodedLog.clear(); }
    QStringList memo3Lines() const { return Form1->Memo3->Lines(); }

    QTemporaryDir usbDevicesDirectory;  // stands in for /sys/bus/usb/devices
    bench::DecodedLog decodedLog;
    // Set by a test that provokes transactions inside the encoder's quiet windows.
    bool quietViolationsExpected = false;
    std::unique_ptr<LibftdiDriver> driver;
};

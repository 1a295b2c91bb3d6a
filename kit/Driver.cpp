/*
 * Driver() returns the back-end that InstallDriver set, or else a libftdi back-end created once,
 * on first use.
 */
#include "kit/Driver.h"

#include "kit/DriverLibftdi.h"

namespace {
UsbBridgeDriver *InstalledDriver = nullptr;

UsbBridgeDriver &RealKitDriver()
{
    static LibftdiDriver driver;
    return driver;
}
} // namespace

UsbBridgeDriver &Driver()
{
    return InstalledDriver != nullptr ? *InstalledDriver : RealKitDriver();
}

void InstallDriver(UsbBridgeDriver *driver)
{
    InstalledDriver = driver;
}

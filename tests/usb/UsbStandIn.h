#pragma once
// The test's handle on the libusb-1.0 stand-in (tests/usb/standin): which FTDI
// bridges are plugged in, their faults, and what went over their endpoints.
// The stand-in is loaded in place of libusb-1.0 (LD_PRELOAD), so libftdi1 and
// the tool's libftdi back-end reach these bridges as if they were real; each
// interface of a bridge is a bench::Bridge on one shared bench clock.
//
//     UsbStandInReset();
//     int kit = UsbStandInAddDevice(0x6010, "KIT_RM/RN40", "FT123456");
//     bench::Bridge &channelB = UsbStandInDevice(kit)->bridge(1);
//     channelB.wires().attach(encoder, UsbStandInBench()->now());
//     UsbStandInDevice(kit)->faults().claimError = standin::LibusbErrorBusy;
#include "bench/Bench.h"
#include "tests/usb/standin/EmulatedFtdiDevice.h"

#include <cstdint>

extern "C" {
// Forgets every device, context and handle and starts a fresh bench.
USB_STANDIN_EXPORT void UsbStandInReset();
// Plugs in a bridge (product 0x6010, 0x6011 or 0x6014; 0x6001 is a serial
// adapter without MPSSE, never a kit) with these strings; an
// empty text gives no string descriptor. Returns its number, in bus order.
USB_STANDIN_EXPORT int UsbStandInAddDevice(std::uint16_t product, const char *description, const char *serial);
USB_STANDIN_EXPORT standin::EmulatedFtdiDevice *UsbStandInDevice(int number);
USB_STANDIN_EXPORT bench::Bench *UsbStandInBench();
// libusb_init calls so far: proves that the stand-in, not libusb, serves.
USB_STANDIN_EXPORT int UsbStandInInitCalls();
// Contexts not yet exited, device handles not yet closed, device references not yet dropped.
USB_STANDIN_EXPORT int UsbStandInLiveContexts();
USB_STANDIN_EXPORT int UsbStandInOpenHandles();
USB_STANDIN_EXPORT int UsbStandInDeviceReferences();
// Whether libusb reports the hot-plug capability (it does after a reset).
USB_STANDIN_EXPORT void UsbStandInSetHotplugCapable(bool capable);
// Hot-plug callbacks registered and not deregistered.
USB_STANDIN_EXPORT int UsbStandInHotplugCallbacks();
}

#pragma once
// Status codes the emulated USB driver answers with. They carry the numbers
// the D2XX driver family uses, so an adapter can pass them through unchanged.
#include <cstdint>

namespace bench {

using UsbStatus = std::uint32_t;

namespace usb {
constexpr UsbStatus Ok = 0;
constexpr UsbStatus InvalidHandle = 1;
constexpr UsbStatus DeviceNotFound = 2;
constexpr UsbStatus DeviceNotOpened = 3;
constexpr UsbStatus IoError = 4;
constexpr UsbStatus InsufficientResources = 5;
constexpr UsbStatus InvalidParameter = 6;
constexpr UsbStatus OtherError = 18;

constexpr std::uint32_t OpenBySerialNumber = 1;
constexpr std::uint32_t OpenByDescription = 2;
constexpr std::uint32_t PurgeRx = 1;
constexpr std::uint32_t PurgeTx = 2;
constexpr std::uint8_t BitModeReset = 0;
constexpr std::uint8_t BitModeMpsse = 2;
} // namespace usb

} // namespace bench

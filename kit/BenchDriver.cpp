/*
 * Implements the tool's USB bridge driver interface on the bench's emulated USB host: it checks
 * pointer arguments, converts the tool's structures and out-parameters to the bench's, and hands
 * status codes back unchanged. InstallBenchDriver makes a BenchDriver the tool's current driver
 * and routes the tool's sleeps and clock to the bench's virtual clock; RemoveBenchDriver undoes
 * all of it. The bench passed in must outlive the installation, since the driver and both handlers
 * hold references to it.
 */
#include "kit/BenchDriver.h"

#include "kit/Sleep.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The bench answers with the driver's own status numbers.
static_assert(bench::usb::Ok == ft::Ok && bench::usb::InvalidHandle == ft::InvalidHandle &&
              bench::usb::DeviceNotFound == ft::DeviceNotFound &&
              bench::usb::DeviceNotOpened == ft::DeviceNotOpened && bench::usb::IoError == ft::IoError &&
              bench::usb::InvalidParameter == ft::InvalidParameter && bench::usb::OtherError == ft::OtherError);
// Open flags, purge masks and bit modes are passed straight through, so these constants must agree
// between both sides as well.
static_assert(bench::usb::OpenBySerialNumber == ft::OpenBySerialNumber && bench::usb::PurgeRx == ft::PurgeRx &&
              bench::usb::PurgeTx == ft::PurgeTx && bench::usb::BitModeMpsse == ft::BitModeMpsse);

namespace {
// Owns the BenchDriver for as long as it is installed.
std::unique_ptr<BenchDriver> InstalledBenchDriver;
// The driver that served before the first install; RemoveBenchDriver puts it back.
UsbBridgeDriver *DriverBeforeBench = nullptr;

// Copies a text into a fixed field, cut to fit and always terminated.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string &text)
{
    // At most N - 1 bytes are copied so that a terminator fits, e.g. N 16 and a 20-character text
    // keep 15 characters; the rest of the field is zeroed.
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}
} // namespace

FtStatus BenchDriver::CreateDeviceInfoList(std::uint32_t *count)
{
    std::uint32_t listed = 0;
    const FtStatus status = bench_.usb().createDeviceInfoList(listed);
    // The count is written only on success; a null count is accepted and simply not written.
    if (status == ft::Ok && count != nullptr)
        *count = listed;
    return status;
}

FtStatus BenchDriver::GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count)
{
    if (list == nullptr || count == nullptr)
        return ft::InvalidParameter;
    // *count is the caller's list capacity on entry and the number of nodes filled on return;
    // nodes past that are left untouched.
    std::vector<bench::DeviceListEntry> entries(*count);
    std::uint32_t filled = 0;
    const FtStatus status = bench_.usb().getDeviceInfoList(entries.data(), *count, filled);
    // On failure neither the list nor *count is changed.
    if (status != ft::Ok)
        return status;
    for (std::uint32_t i = 0; i < filled; ++i) {
        FtDeviceListInfoNode &node = list[i];
        node.Flags = entries[i].flags;
        node.Type = entries[i].type;
        node.ID = entries[i].id;
        node.LocId = entries[i].location;
        CopyField(node.SerialNumber, entries[i].serial);
        CopyField(node.Description, entries[i].description);
        node.ftHandle = entries[i].handle;
    }
    *count = filled;
    return status;
}

FtStatus BenchDriver::OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle)
{
    if (serialNumber == nullptr || handle == nullptr)
        return ft::InvalidParameter;
    std::uint32_t opened = 0;
    const FtStatus status = bench_.usb().openEx(serialNumber, flags, opened);
    // The handle is written only when the open succeeded.
    if (status == ft::Ok)
        *handle = opened;
    return status;
}

FtStatus BenchDriver::Close(FtHandle handle)
{
    return bench_.usb().close(handle);
}

FtStatus BenchDriver::ResetDevice(FtHandle handle)
{
    return bench_.usb().resetDevice(handle);
}

FtStatus BenchDriver::GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting)
{
    // A null out-pointer is refused before the bench is called.
    if (bytesWaiting == nullptr)
        return ft::InvalidParameter;
    return bench_.usb().getQueueStatus(handle, *bytesWaiting);
}

FtStatus BenchDriver::Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead)
{
    // A null buffer is allowed only for a transfer of zero bytes.
    if ((buffer == nullptr && count > 0) || bytesRead == nullptr)
        return ft::InvalidParameter;
    return bench_.usb().read(handle, static_cast<std::uint8_t *>(buffer), count, *bytesRead);
}

FtStatus BenchDriver::Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten)
{
    if ((buffer == nullptr && count > 0) || bytesWritten == nullptr)
        return ft::InvalidParameter;
    return bench_.usb().write(handle, static_cast<const std::uint8_t *>(buffer), count, *bytesWritten);
}

FtStatus BenchDriver::Purge(FtHandle handle, std::uint32_t mask)
{
    return bench_.usb().purge(handle, mask);
}

FtStatus BenchDriver::SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                               std::uint8_t errorChar, std::uint8_t errorEnable)
{
    return bench_.usb().setChars(handle, eventChar, eventEnable, errorChar, errorEnable);
}

FtStatus BenchDriver::SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize)
{
    return bench_.usb().setUsbParameters(handle, inSize, outSize);
}

FtStatus BenchDriver::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    return bench_.usb().setTimeouts(handle, readMs, writeMs);
}

FtStatus BenchDriver::SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds)
{
    return bench_.usb().setLatencyTimer(handle, milliseconds);
}

FtStatus BenchDriver::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode)
{
    return bench_.usb().setBitMode(handle, mask, mode);
}

void InstallBenchDriver(bench::Bench &bench)
{
    // The previous driver is captured only on the first install, so installing again keeps the
    // original one to restore.
    if (!InstalledBenchDriver)
        DriverBeforeBench = &Driver();
    InstalledBenchDriver = std::make_unique<BenchDriver>(bench);
    InstallDriver(InstalledBenchDriver.get());
    // Each wait of n milliseconds returns at once and advances the bench clock instead, e.g. 300
    // ms by 300 * kNanosPerMilli nanoseconds.
    InstallSleepHandler([&bench](std::uint32_t milliseconds) {
        bench.clock().advanceBy(static_cast<bench::Nanos>(milliseconds) * bench::kNanosPerMilli);
    });
    // The tool's clock reads the bench's time in whole milliseconds, truncated by the integer
    // division.
    InstallToolClock([&bench] { return static_cast<std::int64_t>(bench.now() / bench::kNanosPerMilli); });
}

void RemoveBenchDriver()
{
    // Nothing to undo when no bench driver is installed.
    if (!InstalledBenchDriver)
        return;
    InstallSleepHandler(nullptr);
    InstallToolClock(nullptr);
    // The previous driver is reinstalled before the bench driver is destroyed, so the destroyed
    // driver is no longer the installed one.
    InstallDriver(DriverBeforeBench);
    InstalledBenchDriver.reset();
    DriverBeforeBench = nullptr;
}

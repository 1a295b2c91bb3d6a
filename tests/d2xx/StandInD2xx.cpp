// A stand-in for FTDI's D2XX library: exports the library's entry points the
// tool uses, with the library's own types (pointer handles, list records with
// a pointer at the end), and serves them from a driver the test hands over
// (a BenchDriver on a bench with encoders). It behaves like the library where
// the tool could get it wrong: the list call fills the whole list of the last
// creation whatever the caller's room, a closed handle is refused.
#include "kit/D2xxTypes.h"
#include "kit/Driver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Status = std::uint32_t;
using Handle = void *;

constexpr Status InvalidHandle = 1;
constexpr Status DeviceNotOpened = 3;
constexpr Status InvalidParameter = 6;

// The caller's own record type: the same type on both sides of the call.
using ListNode = D2xxListNode;

// What the library keeps for an open device; the handle is its address.
struct OpenDevice {
    FtHandle backingHandle;
};

UsbBridgeDriver *Backing = nullptr;
std::set<OpenDevice *> Opened;
std::map<std::string, Status> FailNext;
std::uint32_t CreatedCount = 0;
std::uint32_t CallCount = 0;

// Counts the call; a failure asked for by the test answers it at once.
bool Failing(const char *entryPoint, Status &status)
{
    ++CallCount;
    const auto found = FailNext.find(entryPoint);
    if (found == FailNext.end())
        return false;
    status = found->second;
    FailNext.erase(found);
    return true;
}

OpenDevice *Find(Handle handle)
{
    auto *device = static_cast<OpenDevice *>(handle);
    return Opened.count(device) != 0 ? device : nullptr;
}

template <class Call>
Status OnDevice(const char *entryPoint, Handle handle, Call &&call)
{
    Status status = 0;
    if (Failing(entryPoint, status))
        return status;
    OpenDevice *device = Find(handle);
    if (device == nullptr)
        return InvalidHandle;
    if (Backing == nullptr)
        return DeviceNotOpened;
    return call(device->backingHandle);
}

} // namespace

// Serves the entry points from `backing` (nullptr: forget every device).
STAND_IN_EXPORT void D2xxStandInServe(UsbBridgeDriver *backing)
{
    for (OpenDevice *device : Opened)
        delete device;
    Opened.clear();
    FailNext.clear();
    CreatedCount = 0;
    CallCount = 0;
    Backing = backing;
}

// The next call of this entry point answers `status` without reaching the backing.
STAND_IN_EXPORT void D2xxStandInFailNext(const char *entryPoint, std::uint32_t status)
{
    FailNext[entryPoint] = status;
}

// Entry-point calls since the last D2xxStandInServe.
STAND_IN_EXPORT std::uint32_t D2xxStandInCalls()
{
    return CallCount;
}

STAND_IN_EXPORT Status FT_CreateDeviceInfoList(std::uint32_t *count)
{
    Status status = 0;
    if (Failing("FT_CreateDeviceInfoList", status))
        return status;
    if (count == nullptr)
        return InvalidParameter;
    if (Backing == nullptr)
        return DeviceNotOpened;
    status = Backing->CreateDeviceInfoList(&CreatedCount);
    *count = CreatedCount;
    return status;
}

STAND_IN_EXPORT Status FT_GetDeviceInfoList(ListNode *list, std::uint32_t *count)
{
    Status status = 0;
    if (Failing("FT_GetDeviceInfoList", status))
        return status;
    if (list == nullptr || count == nullptr)
        return InvalidParameter;
    if (Backing == nullptr)
        return DeviceNotOpened;
    std::vector<FtDeviceListInfoNode> entries(CreatedCount + 1);
    std::uint32_t filled = CreatedCount;
    status = Backing->GetDeviceInfoList(entries.data(), &filled);
    if (status != 0)
        return status;
    for (std::uint32_t i = 0; i < filled; ++i) {
        ListNode &node = list[i];
        node.Flags = entries[i].Flags;
        node.Type = entries[i].Type;
        node.ID = entries[i].ID;
        node.LocId = entries[i].LocId;
        // The library's fields are not necessarily terminated.
        std::memcpy(node.SerialNumber, entries[i].SerialNumber, sizeof node.SerialNumber);
        std::memcpy(node.Description, entries[i].Description, sizeof node.Description);
        node.ftHandle = nullptr;
        for (OpenDevice *device : Opened) {
            if (entries[i].ftHandle != 0 && device->backingHandle == entries[i].ftHandle)
                node.ftHandle = device;
        }
    }
    *count = filled;
    return 0;
}

STAND_IN_EXPORT Status FT_OpenEx(void *arg, std::uint32_t flags, Handle *handle)
{
    Status status = 0;
    if (Failing("FT_OpenEx", status))
        return status;
    if (arg == nullptr || handle == nullptr)
        return InvalidParameter;
    if (Backing == nullptr)
        return DeviceNotOpened;
    FtHandle backingHandle = 0;
    status = Backing->OpenEx(static_cast<const char *>(arg), flags, &backingHandle);
    if (status != 0)
        return status;
    auto *device = new OpenDevice{backingHandle};
    Opened.insert(device);
    *handle = device;
    return 0;
}

STAND_IN_EXPORT Status FT_Close(Handle handle)
{
    Status status = 0;
    if (Failing("FT_Close", status))
        return status;
    OpenDevice *device = Find(handle);
    if (device == nullptr)
        return InvalidHandle;
    status = Backing != nullptr ? Backing->Close(device->backingHandle) : DeviceNotOpened;
    Opened.erase(device);
    delete device;
    return status;
}

STAND_IN_EXPORT Status FT_ResetDevice(Handle handle)
{
    return OnDevice("FT_ResetDevice", handle, [](FtHandle h) { return Backing->ResetDevice(h); });
}

STAND_IN_EXPORT Status FT_GetQueueStatus(Handle handle, std::uint32_t *waiting)
{
    return OnDevice("FT_GetQueueStatus", handle, [&](FtHandle h) { return Backing->GetQueueStatus(h, waiting); });
}

STAND_IN_EXPORT Status FT_Read(Handle handle, void *buffer, std::uint32_t count, std::uint32_t *got)
{
    return OnDevice("FT_Read", handle, [&](FtHandle h) { return Backing->Read(h, buffer, count, got); });
}

STAND_IN_EXPORT Status FT_Write(Handle handle, void *buffer, std::uint32_t count, std::uint32_t *written)
{
    return OnDevice("FT_Write", handle, [&](FtHandle h) { return Backing->Write(h, buffer, count, written); });
}

STAND_IN_EXPORT Status FT_Purge(Handle handle, std::uint32_t mask)
{
    return OnDevice("FT_Purge", handle, [&](FtHandle h) { return Backing->Purge(h, mask); });
}

STAND_IN_EXPORT Status FT_SetChars(Handle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                                   std::uint8_t errorChar, std::uint8_t errorEnable)
{
    return OnDevice("FT_SetChars", handle, [&](FtHandle h) {
        return Backing->SetChars(h, eventChar, eventEnable, errorChar, errorEnable);
    });
}

STAND_IN_EXPORT Status FT_SetUSBParameters(Handle handle, std::uint32_t inSize, std::uint32_t outSize)
{
    return OnDevice("FT_SetUSBParameters", handle,
                    [&](FtHandle h) { return Backing->SetUSBParameters(h, inSize, outSize); });
}

STAND_IN_EXPORT Status FT_SetTimeouts(Handle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    return OnDevice("FT_SetTimeouts", handle, [&](FtHandle h) { return Backing->SetTimeouts(h, readMs, writeMs); });
}

STAND_IN_EXPORT Status FT_SetLatencyTimer(Handle handle, std::uint8_t milliseconds)
{
    return OnDevice("FT_SetLatencyTimer", handle,
                    [&](FtHandle h) { return Backing->SetLatencyTimer(h, milliseconds); });
}

// A library build without this entry point shows how a missing one is told.
#ifndef STAND_IN_WITHOUT_SET_BIT_MODE
STAND_IN_EXPORT Status FT_SetBitMode(Handle handle, std::uint8_t mask, std::uint8_t mode)
{
    return OnDevice("FT_SetBitMode", handle, [&](FtHandle h) { return Backing->SetBitMode(h, mask, mode); });
}
#endif

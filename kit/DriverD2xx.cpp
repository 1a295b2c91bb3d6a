/*
 * Loads FTDI's D2XX library at run time, resolves the fourteen entry points it uses into an
 * EntryPoints table, and forwards each UsbBridgeDriver operation through that table. Construction
 * settles everything: if the library or any entry point is missing, the library is released,
 * loadError_ says why, and listing and opening answer NotSupported. Our handle numbers map to the
 * library's pointer handles in open_, and each per-handle call looks the number up first and
 * answers InvalidHandle for an unknown one. The device list is copied from the library's record
 * layout into FtDeviceListInfoNode, and each pointer handle is turned back into our number.
 */
#include "kit/DriverD2xx.h"

#include "kit/D2xxTypes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// The calling convention of the library's exported functions on Windows. The pointers in
// EntryPoints carry it so that calls through them match; elsewhere it expands to nothing.
#define D2XX_CALL __stdcall
#else
#include <dlfcn.h>
#define D2XX_CALL
#endif

namespace {

// Looks up an exported name and casts it to the given function type, giving null when the name is
// absent. The call is only correct if Signature matches the library's own declaration, so
// EntryPoints must mirror it exactly.
template <class Signature>
Signature *ResolveEntryPoint(void *library, const char *name)
{
#if defined(_WIN32)
    return reinterpret_cast<Signature *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return reinterpret_cast<Signature *>(dlsym(library, name));
#endif
}

// Returns null on failure and sets error to the loader's reason: the Windows error number, or
// dlerror's text, or "not found" when dlerror has none.
void *OpenLibrary(const std::string &name, std::string &error)
{
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(name.c_str());
    if (module == nullptr)
        error = "Windows error " + std::to_string(GetLastError());
    return module;
#else
    // RTLD_NOW resolves the library's own symbol needs at load time, so a broken library fails
    // here rather than at its first call. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded later.
    void *library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *reason = dlerror();
        error = reason != nullptr ? reason : "not found";
    }
    return library;
#endif
}

void CloseLibrary(void *library)
{
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

// The library refuses a kit another driver or program holds with "device not
// opened"; on Linux that is usually the kernel's serial driver.
#if defined(_WIN32)
constexpr const char *HeldKitHint =
    "Hint: another program holds the kit. Close it (another copy of this tool or a serial terminal), "
    "then connect again.";
#else
// OpenEx gives this hint only when the library answers ft::DeviceNotOpened.
constexpr const char *HeldKitHint =
    "Hint: FTDI's library cannot open a kit that the kernel driver ftdi_sio or another program holds. "
    "Unload the driver (sudo rmmod ftdi_sio) or start the tool with --driver libftdi, then connect again.";
#endif

// Cut to its field and always terminated, whatever the library left there.
template <std::size_t N>
void CopyTerminated(char (&target)[N], const char (&source)[N])
{
    // Both arrays have the same size N. With N = 16 and sixteen non-zero bytes, length is 15 and
    // byte 15 becomes zero. With a terminator at index 5, bytes 5 to 15 are all zeroed, so no
    // leftover from the library reaches the caller.
    const std::size_t length = strnlen(source, N - 1);
    std::memcpy(target, source, length);
    std::memset(target + length, 0, N - length);
}

} // namespace

// Held behind a unique_ptr whose presence is what loaded() tests. The constructor stores it only
// after all fourteen entry points were found.
struct D2xxDriver::EntryPoints {
    D2xxStatus(D2XX_CALL *CreateDeviceInfoList)(std::uint32_t *numDevs);
    D2xxStatus(D2XX_CALL *GetDeviceInfoList)(D2xxListNode *list, std::uint32_t *numDevs);
    // The text to match goes through this untyped argument. The flags, passed on unchanged, tell
    // the library how to read it.
    D2xxStatus(D2XX_CALL *OpenEx)(void *arg, std::uint32_t flags, D2xxHandle *handle);
    D2xxStatus(D2XX_CALL *Close)(D2xxHandle handle);
    D2xxStatus(D2XX_CALL *ResetDevice)(D2xxHandle handle);
    D2xxStatus(D2XX_CALL *GetQueueStatus)(D2xxHandle handle, std::uint32_t *rxBytes);
    D2xxStatus(D2XX_CALL *Read)(D2xxHandle handle, void *buffer, std::uint32_t toRead, std::uint32_t *read);
    D2xxStatus(D2XX_CALL *Write)(D2xxHandle handle, void *buffer, std::uint32_t toWrite, std::uint32_t *written);
    D2xxStatus(D2XX_CALL *Purge)(D2xxHandle handle, std::uint32_t mask);
    D2xxStatus(D2XX_CALL *SetChars)(D2xxHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                                    std::uint8_t errorChar, std::uint8_t errorEnable);
    D2xxStatus(D2XX_CALL *SetUSBParameters)(D2xxHandle handle, std::uint32_t inSize, std::uint32_t outSize);
    D2xxStatus(D2XX_CALL *SetTimeouts)(D2xxHandle handle, std::uint32_t readMs, std::uint32_t writeMs);
    D2xxStatus(D2XX_CALL *SetLatencyTimer)(D2xxHandle handle, std::uint8_t milliseconds);
    D2xxStatus(D2XX_CALL *SetBitMode)(D2xxHandle handle, std::uint8_t mask, std::uint8_t mode);
};

// On a load failure this returns early, leaving entryPoints_ null. No exception leaves the
// constructor, so callers must check loaded() and read loadError().
D2xxDriver::D2xxDriver(const std::string &library)
{
    std::string reason;
    library_ = OpenLibrary(library, reason);
    if (library_ == nullptr) {
        loadError_ = "FTDI's D2XX library \"" + library + "\" could not be loaded: " + reason;
        return;
    }
    auto points = std::make_unique<EntryPoints>();
    std::string missing;
    // Deduces each field's function type from the field itself, so every name is looked up as the
    // signature EntryPoints declares. Each missing name is appended, separated by commas, for
    // example "FT_SetChars, FT_SetBitMode".
    auto resolve = [&](auto &entry, const char *name) {
        entry = ResolveEntryPoint<std::remove_pointer_t<std::remove_reference_t<decltype(entry)>>>(library_, name);
        if (entry == nullptr)
            missing += missing.empty() ? name : std::string(", ") + name;
    };
    resolve(points->CreateDeviceInfoList, "FT_CreateDeviceInfoList");
    resolve(points->GetDeviceInfoList, "FT_GetDeviceInfoList");
    resolve(points->OpenEx, "FT_OpenEx");
    resolve(points->Close, "FT_Close");
    resolve(points->ResetDevice, "FT_ResetDevice");
    resolve(points->GetQueueStatus, "FT_GetQueueStatus");
    resolve(points->Read, "FT_Read");
    resolve(points->Write, "FT_Write");
    resolve(points->Purge, "FT_Purge");
    resolve(points->SetChars, "FT_SetChars");
    resolve(points->SetUSBParameters, "FT_SetUSBParameters");
    resolve(points->SetTimeouts, "FT_SetTimeouts");
    resolve(points->SetLatencyTimer, "FT_SetLatencyTimer");
    resolve(points->SetBitMode, "FT_SetBitMode");
    // A single missing entry point rejects the whole library: it is unloaded, and entryPoints_
    // stays empty so that loaded() is false.
    if (!missing.empty()) {
        loadError_ = "FTDI's D2XX library \"" + library + "\" lacks " + missing;
        CloseLibrary(library_);
        library_ = nullptr;
        return;
    }
    // Stored last, so a half-filled table is never visible.
    entryPoints_ = std::move(points);
}

// Every handle still open is closed through the library before the library is unloaded, because
// the entry points are code inside it. Without entry points open_ is always empty, since OpenEx
// then refuses.
D2xxDriver::~D2xxDriver()
{
    if (entryPoints_) {
        for (const auto &[number, libraryHandle] : open_)
            entryPoints_->Close(libraryHandle);
    }
    if (library_ != nullptr)
        CloseLibrary(library_);
}

// Null is never stored in open_ (OpenEx refuses a null handle), so null here always means an
// unknown number.
void *D2xxDriver::LibraryHandle(FtHandle handle) const
{
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : found->second;
}

// A linear search over open_. It answers 0 for null or for a pointer this object did not open; 0
// never names an open device, because numbers are handed out from nextHandle_, which starts at 1.
FtHandle D2xxDriver::NumberOf(void *libraryHandle) const
{
    if (libraryHandle == nullptr)
        return 0;
    for (const auto &[number, opened] : open_) {
        if (opened == libraryHandle)
            return number;
    }
    return 0;
}

// The count is remembered so that GetDeviceInfoList can size its buffer. If the library fails,
// both the caller's count and the remembered state are left as they were.
FtStatus D2xxDriver::CreateDeviceInfoList(std::uint32_t *count)
{
    if (count == nullptr)
        return ft::InvalidParameter;
    if (!loaded())
        return ft::NotSupported;
    std::uint32_t listed = 0;
    const FtStatus status = entryPoints_->CreateDeviceInfoList(&listed);
    if (status == ft::Ok) {
        listedCount_ = listed;
        listCreated_ = true;
        *count = listed;
    }
    return status;
}

FtStatus D2xxDriver::GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count)
{
    if (list == nullptr || count == nullptr)
        return ft::InvalidParameter;
    if (!loaded())
        return ft::NotSupported;
    // The library fills the whole list its last creation made, whatever room
    // the caller has: it always gets a buffer of that size.
    if (!listCreated_) {
        std::uint32_t ignored = 0;
        const FtStatus status = CreateDeviceInfoList(&ignored);
        if (status != ft::Ok)
            return status;
    }
    // At least one element, so the library always receives a real array, even when the last
    // listing found nothing.
    std::vector<D2xxListNode> nodes(std::max<std::uint32_t>(listedCount_, 1));
    std::uint32_t filled = listedCount_;
    const FtStatus status = entryPoints_->GetDeviceInfoList(nodes.data(), &filled);
    if (status != ft::Ok)
        return status;
    // Clamps to the library's answer, the remembered size and the caller's room. Example: three
    // listed, the library fills three, and the caller has room for two, so two are copied and
    // *count becomes 2.
    filled = std::min({filled, listedCount_, *count});
    for (std::uint32_t i = 0; i < filled; ++i) {
        const D2xxListNode &node = nodes[i];
        FtDeviceListInfoNode &entry = list[i];
        entry.Flags = node.Flags;
        entry.Type = node.Type;
        entry.ID = node.ID;
        entry.LocId = node.LocId;
        CopyTerminated(entry.SerialNumber, node.SerialNumber);
        CopyTerminated(entry.Description, node.Description);
        // The library's pointer handle becomes our number, or 0 for a device that was not opened
        // through this object.
        entry.ftHandle = NumberOf(node.ftHandle);
    }
    *count = filled;
    return ft::Ok;
}

FtStatus D2xxDriver::OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle)
{
    if (serialNumber == nullptr || handle == nullptr)
        return ft::InvalidParameter;
    if (!loaded())
        return ft::NotSupported;
    D2xxHandle opened = nullptr;
    // The library takes the text through an untyped pointer and only reads it.
    const FtStatus status = entryPoints_->OpenEx(const_cast<char *>(serialNumber), flags, &opened);
    // Recomputed on every open that reaches the library, so an earlier hint does not survive a
    // later success or a different failure.
    openFailureHint_ = status == ft::DeviceNotOpened ? HeldKitHint : nullptr;
    if (status != ft::Ok)
        return status;
    if (opened == nullptr)
        return ft::OtherError;
    *handle = nextHandle_++;
    open_.emplace(*handle, opened);
    return ft::Ok;
}

FtStatus D2xxDriver::Close(FtHandle handle)
{
    // Without a loaded library no number was ever handed out, so this call and each per-handle
    // call below answer InvalidHandle before they touch entryPoints_.
    void *opened = LibraryHandle(handle);
    if (opened == nullptr)
        return ft::InvalidHandle;
    // The number is gone whatever the library says: a failed close leaves
    // nothing the tool could still use.
    open_.erase(handle);
    return entryPoints_->Close(opened);
}

FtStatus D2xxDriver::ResetDevice(FtHandle handle)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->ResetDevice(opened);
}

FtStatus D2xxDriver::GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting)
{
    if (bytesWaiting == nullptr)
        return ft::InvalidParameter;
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->GetQueueStatus(opened, bytesWaiting);
}

FtStatus D2xxDriver::Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead)
{
    if (bytesRead == nullptr || (buffer == nullptr && count > 0))
        return ft::InvalidParameter;
    *bytesRead = 0;
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->Read(opened, buffer, count, bytesRead);
}

FtStatus D2xxDriver::Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten)
{
    if (bytesWritten == nullptr || (buffer == nullptr && count > 0))
        return ft::InvalidParameter;
    *bytesWritten = 0;
    void *opened = LibraryHandle(handle);
    // The library's buffer is not const but it only reads it.
    return opened == nullptr ? ft::InvalidHandle
                             : entryPoints_->Write(opened, const_cast<void *>(buffer), count, bytesWritten);
}

FtStatus D2xxDriver::Purge(FtHandle handle, std::uint32_t mask)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->Purge(opened, mask);
}

FtStatus D2xxDriver::SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                              std::uint8_t errorChar, std::uint8_t errorEnable)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle
                             : entryPoints_->SetChars(opened, eventChar, eventEnable, errorChar, errorEnable);
}

FtStatus D2xxDriver::SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->SetUSBParameters(opened, inSize, outSize);
}

FtStatus D2xxDriver::SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->SetTimeouts(opened, readMs, writeMs);
}

FtStatus D2xxDriver::SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->SetLatencyTimer(opened, milliseconds);
}

FtStatus D2xxDriver::SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode)
{
    void *opened = LibraryHandle(handle);
    return opened == nullptr ? ft::InvalidHandle : entryPoints_->SetBitMode(opened, mask, mode);
}

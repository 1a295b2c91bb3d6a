#pragma once
// The driver back-end over FTDI's own D2XX library (libftd2xx.so, ftd2xx.dll),
// loaded at run time where it is installed; nothing of it is needed to build.
// The library's handles are pointers: each open device gets one of our 32-bit
// handle numbers, never reused, so a stale number is refused here without
// reaching the library. Statuses pass through unchanged.
#include "kit/Driver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#if defined(_WIN32)
inline constexpr const char *DefaultD2xxLibrary = "ftd2xx.dll";
#elif defined(__APPLE__)
inline constexpr const char *DefaultD2xxLibrary = "libftd2xx.dylib";
#else
inline constexpr const char *DefaultD2xxLibrary = "libftd2xx.so";
#endif

class D2xxDriver final : public UsbBridgeDriver {
public:
    // Loads the library (a name the system's loader searches, or a path).
    explicit D2xxDriver(const std::string &library = DefaultD2xxLibrary);
    ~D2xxDriver() override;
    D2xxDriver(const D2xxDriver &) = delete;
    D2xxDriver &operator=(const D2xxDriver &) = delete;

    // Whether the library and every entry point used were found; if not, why
    // not: listing and opening then answer ft::NotSupported.
    bool loaded() const { return entryPoints_ != nullptr; }
    const std::string &loadError() const { return loadError_; }

    FtStatus CreateDeviceInfoList(std::uint32_t *count) override;
    FtStatus GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count) override;
    FtStatus OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle) override;
    FtStatus Close(FtHandle handle) override;
    FtStatus ResetDevice(FtHandle handle) override;
    FtStatus GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting) override;
    FtStatus Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead) override;
    FtStatus Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten) override;
    FtStatus Purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable, std::uint8_t errorChar,
                      std::uint8_t errorEnable) override;
    FtStatus SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize) override;
    FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds) override;
    FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
    const char *OpenFailureHint() const override { return openFailureHint_; }

    struct EntryPoints;

private:
    // The library's handle behind one of our numbers, or nullptr.
    void *LibraryHandle(FtHandle handle) const;
    FtHandle NumberOf(void *libraryHandle) const;

    void *library_ = nullptr;
    std::unique_ptr<EntryPoints> entryPoints_;
    std::string loadError_;
    std::map<FtHandle, void *> open_;
    FtHandle nextHandle_ = 1;
    const char *openFailureHint_ = nullptr;
    std::uint32_t listedCount_ = 0;
    bool listCreated_ = false;
};

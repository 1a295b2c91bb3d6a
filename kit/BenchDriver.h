#pragma once
// The tool's driver on the virtual bench: every driver operation goes to the
// bench's emulated USB host, and the tool's fixed waits advance the bench's
// clock instead of sleeping. This adapter is the only code that sees both the
// tool's driver interface and the bench; it translates types and nothing more.
#include "bench/Bench.h"
#include "kit/Driver.h"

class BenchDriver : public UsbBridgeDriver {
public:
    explicit BenchDriver(bench::Bench &bench) : bench_(bench) {}

    FtStatus CreateDeviceInfoList(std::uint32_t *count) override;
    FtStatus GetDeviceInfoList(FtDeviceListInfoNode *list, std::uint32_t *count) override;
    FtStatus OpenEx(const char *serialNumber, std::uint32_t flags, FtHandle *handle) override;
    FtStatus Close(FtHandle handle) override;
    FtStatus ResetDevice(FtHandle handle) override;
    FtStatus GetQueueStatus(FtHandle handle, std::uint32_t *bytesWaiting) override;
    FtStatus Read(FtHandle handle, void *buffer, std::uint32_t count, std::uint32_t *bytesRead) override;
    FtStatus Write(FtHandle handle, const void *buffer, std::uint32_t count, std::uint32_t *bytesWritten) override;
    FtStatus Purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventEnable,
                      std::uint8_t errorChar, std::uint8_t errorEnable) override;
    FtStatus SetUSBParameters(FtHandle handle, std::uint32_t inSize, std::uint32_t outSize) override;
    FtStatus SetTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FtStatus SetLatencyTimer(FtHandle handle, std::uint8_t milliseconds) override;
    FtStatus SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;

private:
    bench::Bench &bench_;
};

// Makes the bench the kit: installs a BenchDriver on it as the tool's driver
// and a sleep handler that advances the bench's clock. RemoveBenchDriver()
// puts back the driver that served before and real sleeps.
void InstallBenchDriver(bench::Bench &bench);
void RemoveBenchDriver();

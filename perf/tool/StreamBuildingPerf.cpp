// Building MPSSE command streams: the longest two-wire stream and a line-frame
// stream, sent to a driver that accepts every byte and does nothing else.
#include "kit/Driver.h"
#include "kit/Mpsse.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// Every call returns ft::Ok. The device list is empty, open yields handle 1, and reads return no
// bytes. Write reports the whole count as written, so only the building of the stream is timed.
class NullDriver final : public UsbBridgeDriver {
public:
    FtStatus CreateDeviceInfoList(std::uint32_t *count) override { *count = 0; return ft::Ok; }
    FtStatus GetDeviceInfoList(FtDeviceListInfoNode *, std::uint32_t *count) override { *count = 0; return ft::Ok; }
    FtStatus OpenEx(const char *, std::uint32_t, FtHandle *handle) override { *handle = 1; return ft::Ok; }
    FtStatus Close(FtHandle) override { return ft::Ok; }
    FtStatus ResetDevice(FtHandle) override { return ft::Ok; }
    FtStatus GetQueueStatus(FtHandle, std::uint32_t *waiting) override { *waiting = 0; return ft::Ok; }
    FtStatus Read(FtHandle, void *, std::uint32_t, std::uint32_t *got) override { *got = 0; return ft::Ok; }
    FtStatus Write(FtHandle, const void *buffer, std::uint32_t count, std::uint32_t *written) override
    {
        // Keeps the compiler from discarding the stream that was passed in.
        benchmark::DoNotOptimize(buffer);
        *written = count;
        return ft::Ok;
    }
    FtStatus Purge(FtHandle, std::uint32_t) override { return ft::Ok; }
    FtStatus SetChars(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return ft::Ok; }
    FtStatus SetUSBParameters(FtHandle, std::uint32_t, std::uint32_t) override { return ft::Ok; }
    FtStatus SetTimeouts(FtHandle, std::uint32_t, std::uint32_t) override { return ft::Ok; }
    FtStatus SetLatencyTimer(FtHandle, std::uint8_t) override { return ft::Ok; }
    FtStatus SetBitMode(FtHandle, std::uint8_t, std::uint8_t) override { return ft::Ok; }
};

// The longest stream the tool builds: a three-byte two-wire write with stop at divisor 936.
void BM_ShiftOutTwoWireWriteWithStop(benchmark::State &state)
{
    NullDriver driver;
    // The driver is local, so it is uninstalled with nullptr before returning.
    InstallDriver(&driver);
    // The divisor comes from the benchmark's argument: 936 in one run and 299 in the other.
    ClockDivisor = static_cast<std::uint32_t>(state.range(0));
    const std::array<std::uint8_t, 3> bytes{0xA0, 0x20, 0x01};
    for (auto _ : state) {
        const FtStatus status = ShiftOut(1, bytes.data(), 3,
                                         {.withStart = true, .withStop = true, .ackEachByte = true,
                                          .holdAtEnd = true, .lowBetweenBytes = true});
        benchmark::DoNotOptimize(status);
    }
    // Fixed stream lengths per divisor: 5757 bytes at 936, and 1821 for any other argument.
    const std::int64_t streamLength = state.range(0) == 936 ? 5757 : 1821;
    state.SetBytesProcessed(state.iterations() * streamLength);
    InstallDriver(nullptr);
}
BENCHMARK(BM_ShiftOutTwoWireWriteWithStop)->Arg(936)->Arg(299);

// A 163-byte line write frame: 655 command bytes.
void BM_ShiftOutLineFrame(benchmark::State &state)
{
    NullDriver driver;
    InstallDriver(&driver);
    ClockDivisor = 936;
    const std::vector<std::uint8_t> frame(163, 0xFF);
    for (auto _ : state) {
        // The default ShiftOptions, with none of the two-wire flags used above.
        const FtStatus status = ShiftOut(1, frame.data(), 163, ShiftOptions{});
        benchmark::DoNotOptimize(status);
    }
    // Counts 655 command bytes per iteration for the 163-byte frame.
    state.SetBytesProcessed(state.iterations() * 655);
    InstallDriver(nullptr);
}
BENCHMARK(BM_ShiftOutLineFrame);

} // namespace

// How fast the bench emulates the longest stream the tool sends: a
// three-byte two-wire write with stop at divisor 936 (5,757 command bytes,
// 1.13 ms of bus time), built here byte by byte from the waveform description.
// Reported: time per stream, the bus time it stands for, and how many times
// faster than real time the emulation runs (x_real_time).
#include "bench/Bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kDivisor = 936;

void AppendPins(std::vector<std::uint8_t> &stream, std::uint8_t value, std::uint8_t direction, int times)
{
    for (int i = 0; i < times; ++i)
        stream.insert(stream.end(), {0x80, value, direction});
}

std::vector<std::uint8_t> WriteWithStopStream(std::uint8_t reg, std::uint8_t value)
{
    const int n12 = kDivisor / 12;
    const int n24 = kDivisor / 24;
    std::vector<std::uint8_t> stream;
    AppendPins(stream, 0x03, 0x0B, 1);     // both high
    AppendPins(stream, 0x03, 0x0B, n12);   // start: both high,
    AppendPins(stream, 0x01, 0x0B, n24);   // data low under high clock,
    AppendPins(stream, 0x00, 0x0B, n24);   // both low
    const std::uint8_t bytes[] = {0xA0, reg, value};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0)
            AppendPins(stream, 0x00, 0x0B, 1); // both low between bytes
        stream.insert(stream.end(), {0x11, 0x00, 0x00, bytes[i]});
        AppendPins(stream, 0x00, 0x01, n12); // acknowledge clock, data released
        AppendPins(stream, 0x01, 0x01, n12);
        AppendPins(stream, 0x00, 0x01, n12);
    }
    AppendPins(stream, 0x00, 0x0B, n24); // stop
    AppendPins(stream, 0x01, 0x0B, n24);
    AppendPins(stream, 0x03, 0x0B, n24);
    AppendPins(stream, 0x03, 0x00, 1);
    AppendPins(stream, 0x00, 0x01, kDivisor); // end hold
    return stream;
}

// A read frame of the pulse-width line (command 0xE0, address 0x80B0) as
// byte shifts, then 50 bytes clocked in: 920 + 400 bus clocks.
std::vector<std::uint8_t> LineReadStream()
{
    std::vector<std::uint8_t> pattern(42, 0x00);
    const std::uint32_t bits = 0xE080B0;
    for (int k = 23; k >= 0; --k)
        pattern.insert(pattern.end(), {0xFF, static_cast<std::uint8_t>((bits >> k) & 1 ? 0xFF : 0x00), 0x00});
    pattern.push_back(0xFF);
    std::vector<std::uint8_t> stream = {0x80, 0x03, 0x0B};
    for (std::uint8_t byte : pattern)
        stream.insert(stream.end(), {0x11, 0x00, 0x00, byte});
    for (int i = 0; i < 50; ++i)
        stream.insert(stream.end(), {0x20, 0x00, 0x00});
    return stream;
}

// A listener that does the least a decoder must: look at each change.
class EdgeCounter : public bench::WireDevice {
public:
    void bridgeChanged(bench::Nanos, bench::BridgeLines lines) override { edges_ += lines.clock ? 1 : 0; }
    bool pullsDataLow(bench::Nanos) override { return false; }
    std::uint64_t edges_ = 0;
};

void RunStreams(benchmark::State &state, bool withDevice, bool traced)
{
    const std::vector<std::uint8_t> stream = WriteWithStopStream(0x11, 0x55);
    if (stream.size() != 5757) {
        state.SkipWithError("stream is not 5,757 bytes");
        return;
    }
    bench::Bench bench;
    bench.callLog().setEnabled(false);
    bench.addKit();
    EdgeCounter counter;
    if (withDevice)
        bench.wires().attach(counter, 0);
    const std::string tracePath = (std::filesystem::temp_directory_path() / "bench-perf-trace.vcd").string();
    if (traced && !bench.openTrace(tracePath)) {
        state.SkipWithError("cannot create the trace file");
        return;
    }
    std::uint32_t handle = 0, written = 0;
    bench.usb().openEx(bench.kit(0).identity().serial, bench::usb::OpenBySerialNumber, handle);
    bench.usb().setBitMode(handle, 0, bench::usb::BitModeMpsse);
    const std::uint8_t setUp[] = {0x8A, 0x97, 0x8D, 0x80, 0x0B, 0x0B, 0x86, kDivisor & 0xFF, kDivisor >> 8, 0x85};
    bench.usb().write(handle, setUp, sizeof setUp, written);

    bench::Nanos virtualTime = 0;
    for (auto _ : state) {
        const bench::Nanos start = bench.kit(0).engine().busyUntil();
        bench.usb().write(handle, stream.data(), static_cast<std::uint32_t>(stream.size()), written);
        const bench::Nanos end = bench.kit(0).engine().busyUntil();
        virtualTime += end - start;
        bench.clock().advanceTo(end); // the tool waits before its next transaction
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["bus_ms_per_stream"] =
        static_cast<double>(virtualTime) / 1e6 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(virtualTime) / 1e9,
                                                       benchmark::Counter::kIsRate);
    if (traced) {
        bench.closeTrace();
        std::filesystem::remove(tracePath);
    }
    benchmark::DoNotOptimize(counter.edges_);
}

void BM_LineReadFrameAndSampling(benchmark::State &state)
{
    const std::vector<std::uint8_t> stream = LineReadStream();
    bench::Bench bench;
    bench.callLog().setEnabled(false);
    bench.addKit();
    EdgeCounter counter;
    bench.wires().attach(counter, 0);
    std::uint32_t handle = 0, written = 0, got = 0;
    bench.usb().openEx(bench.kit(0).identity().serial, bench::usb::OpenBySerialNumber, handle);
    bench.usb().setBitMode(handle, 0, bench::usb::BitModeMpsse);
    bench.usb().setTimeouts(handle, 300, 300);
    const std::uint8_t setUp[] = {0x8A, 0x97, 0x8D, 0x80, 0x0B, 0x0B, 0x86, kDivisor & 0xFF, kDivisor >> 8, 0x85};
    bench.usb().write(handle, setUp, sizeof setUp, written);
    std::uint8_t samples[50];
    bench::Nanos virtualTime = 0;
    for (auto _ : state) {
        const bench::Nanos start = bench.now();
        bench.usb().write(handle, stream.data(), static_cast<std::uint32_t>(stream.size()), written);
        bench.usb().read(handle, samples, sizeof samples, got);
        virtualTime += bench.now() - start;
    }
    state.counters["bus_ms_per_stream"] =
        static_cast<double>(virtualTime) / 1e6 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(virtualTime) / 1e9,
                                                       benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(counter.edges_);
}

void BM_WriteWithStopStream(benchmark::State &state) { RunStreams(state, false, false); }
void BM_WriteWithStopStreamToADevice(benchmark::State &state) { RunStreams(state, true, false); }
void BM_WriteWithStopStreamTraced(benchmark::State &state) { RunStreams(state, true, true); }

} // namespace

BENCHMARK(BM_WriteWithStopStream);
BENCHMARK(BM_LineReadFrameAndSampling);
BENCHMARK(BM_WriteWithStopStreamToADevice);
BENCHMARK(BM_WriteWithStopStreamTraced);

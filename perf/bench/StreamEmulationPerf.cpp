// How fast the bench emulates the streams the tool sends, built here byte by
// byte from the waveform description: every two-wire transaction at both
// clock divisors, alone and sent to a register-family encoder, a pulse-width
// line read to the line-family encoder, and a minute of position polling with
// the pin trace on. Reported: the bus time each transaction stands for and how many times
// faster than real time the emulation runs (x_real_time = bus time / CPU time).
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Stream = std::vector<std::uint8_t>;

class WaveformBuilder {
public:
    explicit WaveformBuilder(std::uint16_t divisor) : n12_(divisor / 12), n24_(divisor / 24), hold_(divisor) {}

    void pins(std::uint8_t value, std::uint8_t direction, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            stream_.insert(stream_.end(), {0x80, value, direction});
    }
    void start()
    {
        pins(0x03, 0x0B, n12_); // both high
        pins(0x01, 0x0B, n24_); // data low under high clock
        pins(0x00, 0x0B, n24_); // both low
    }
    void acknowledgeClock()
    {
        pins(0x00, 0x01, n12_);
        pins(0x01, 0x01, n12_);
        pins(0x00, 0x01, n12_);
    }
    // Bytes out with start, an acknowledge clock after each, both lines low
    // between bytes, an optional stop, and the end hold.
    Stream bytesOut(std::initializer_list<std::uint8_t> bytes, bool stop)
    {
        pins(0x03, 0x0B);
        start();
        bool first = true;
        for (std::uint8_t byte : bytes) {
            if (!first)
                pins(0x00, 0x0B);
            first = false;
            stream_.insert(stream_.end(), {0x11, 0x00, 0x00, byte});
            acknowledgeClock();
        }
        if (stop) {
            pins(0x00, 0x0B, n24_);
            pins(0x01, 0x0B, n24_);
            pins(0x03, 0x0B, n24_);
            pins(0x03, 0x00);
        }
        pins(0x00, 0x01, hold_);
        return take();
    }
    // One byte clocked in with the acknowledge clock and the end hold.
    Stream byteIn()
    {
        stream_.insert(stream_.end(), {0x20, 0x00, 0x00});
        acknowledgeClock();
        pins(0x00, 0x01, hold_);
        return take();
    }

private:
    Stream take()
    {
        Stream out;
        out.swap(stream_);
        return out;
    }
    int n12_, n24_, hold_;
    Stream stream_;
};

enum class Transaction { Select, ReadByte, Write, WriteWithStop };

// The streams of one transaction, in the order they are written; `reads` is
// the number of bytes read back after them.
struct TransactionStreams {
    std::vector<Stream> writes;
    std::uint32_t reads = 0;
};

TransactionStreams StreamsFor(Transaction transaction, std::uint16_t divisor)
{
    WaveformBuilder build(divisor);
    const Stream release = {0x80, 0x00, 0x00};
    switch (transaction) {
    case Transaction::Select:
        return {{build.bytesOut({0xA0, 0x19}, false), release}, 0};
    case Transaction::ReadByte:
        return {{build.bytesOut({0xA1}, false), build.byteIn(), release}, 1};
    case Transaction::Write:
        return {{build.bytesOut({0xA0, 0x11, 0x55}, false), release}, 0};
    case Transaction::WriteWithStop:
        return {{build.bytesOut({0xA0, 0x11, 0x55}, true), release}, 0};
    }
    return {};
}

struct OpenKit {
    explicit OpenKit(std::uint16_t divisor, std::uint32_t readTimeoutMs = 300)
    {
        bench.callLog().setEnabled(false);
        bench.addKit();
        bench.usb().openEx(bench.kit(0).identity().serial, bench::usb::OpenBySerialNumber, handle);
        bench.usb().setBitMode(handle, 0, bench::usb::BitModeMpsse);
        bench.usb().setTimeouts(handle, readTimeoutMs, readTimeoutMs);
        const std::uint8_t setUp[] = {0x8A, 0x97, 0x8D, 0x80, 0x0B, 0x0B, 0x86,
                                      static_cast<std::uint8_t>(divisor & 0xFF), static_cast<std::uint8_t>(divisor >> 8),
                                      0x85};
        write(setUp, sizeof setUp);
        bench.clock().advanceTo(bench.kit(0).engine().busyUntil());
    }
    void write(const std::uint8_t *bytes, std::size_t count)
    {
        std::uint32_t written = 0;
        bench.usb().write(handle, bytes, static_cast<std::uint32_t>(count), written);
    }
    bench::Bench bench;
    std::uint32_t handle = 0;
};

void ReportRealTimeFactor(benchmark::State &state, bench::Nanos virtualTime)
{
    state.counters["bus_us_per_stream"] =
        static_cast<double>(virtualTime) / 1e3 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(virtualTime) / 1e9,
                                                       benchmark::Counter::kIsRate);
}

// Arguments: transaction, divisor, encoder on the wires (0/1), traced (0/1).
void BM_TwoWireTransaction(benchmark::State &state)
{
    const auto transaction = static_cast<Transaction>(state.range(0));
    const auto divisor = static_cast<std::uint16_t>(state.range(1));
    const bool withEncoder = state.range(2) != 0;
    const bool traced = state.range(3) != 0;
    const TransactionStreams streams = StreamsFor(transaction, divisor);
    OpenKit kit(divisor);
    bench::RegisterEncoder encoder;
    if (withEncoder)
        kit.bench.wires().attach(encoder, kit.bench.now());
    const std::string tracePath = (std::filesystem::temp_directory_path() / "bench-perf-trace.vcd").string();
    if (traced && !kit.bench.openTrace(tracePath)) {
        state.SkipWithError("cannot create the trace file");
        return;
    }
    std::uint8_t reply[4];
    std::uint32_t got = 0;
    bench::Nanos virtualTime = 0;
    for (auto _ : state) {
        const bench::Nanos start = kit.bench.now();
        for (const Stream &stream : streams.writes)
            kit.write(stream.data(), stream.size());
        if (streams.reads > 0)
            kit.bench.usb().read(kit.handle, reply, streams.reads, got);
        const bench::Nanos end = kit.bench.kit(0).engine().busyUntil();
        virtualTime += end - start;
        kit.bench.clock().advanceTo(end); // the tool's next transaction comes later
        if (encoder.log().size() > 4096)
            encoder.log().clear();
    }
    ReportRealTimeFactor(state, virtualTime);
    if (traced) {
        kit.bench.closeTrace();
        std::filesystem::remove(tracePath);
    }
}

void TwoWireArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"transaction", "divisor", "encoder", "traced"});
    for (int transaction = 0; transaction < 4; ++transaction)
        for (int divisor : {299, 936})
            for (int withEncoder : {0, 1})
                b->Args({transaction, divisor, withEncoder, 0});
    b->Args({static_cast<int>(Transaction::WriteWithStop), 299, 1, 1});
}

// A read of the pulse-width line (a frame with command 0xC0 at `address` as
// byte shifts, the lines released, 50 bytes clocked in): 920 + 400 bus
// clocks at divisor 936.
struct LineReadStreams {
    explicit LineReadStreams(std::uint16_t address)
    {
        Stream pattern(42, 0x00);
        const std::uint32_t bits = 0xC00000u | address;
        for (int k = 23; k >= 0; --k)
            pattern.insert(pattern.end(), {0xFF, static_cast<std::uint8_t>((bits >> k) & 1 ? 0xFF : 0x00), 0x00});
        pattern.push_back(0xFF);
        frame = {0x80, 0x03, 0x0B};
        for (std::uint8_t byte : pattern)
            frame.insert(frame.end(), {0x11, 0x00, 0x00, byte});
        for (int i = 0; i < 50; ++i)
            sampling.insert(sampling.end(), {0x20, 0x00, 0x00});
    }
    void run(OpenKit &kit) const
    {
        std::uint8_t samples[50];
        std::uint32_t got = 0;
        kit.write(frame.data(), frame.size());
        kit.write(release.data(), release.size());
        kit.write(sampling.data(), sampling.size());
        kit.bench.usb().read(kit.handle, samples, sizeof samples, got);
    }
    Stream frame, sampling;
    Stream release = {0x80, 0x00, 0x00};
};

void BM_LineRead(benchmark::State &state)
{
    const LineReadStreams read(0x80B0);
    OpenKit kit(936);
    bench::LineEncoder encoder;
    kit.bench.wires().attach(encoder, kit.bench.now());
    bench::Nanos virtualTime = 0;
    for (auto _ : state) {
        const bench::Nanos start = kit.bench.now();
        read.run(kit);
        virtualTime += kit.bench.now() - start;
        kit.bench.clock().advanceBy(10 * bench::kNanosPerMilli); // the reply ends on the encoder's clock
        if (encoder.log().size() > 4096)
            encoder.log().clear();
    }
    ReportRealTimeFactor(state, virtualTime);
}

// A minute of the position display on the line family (two word reads every
// 200 ms) with the pin trace on: how fast, and how large the trace grows.
void BM_LinePollingMinuteTraced(benchmark::State &state)
{
    const LineReadStreams low(0xA18E), high(0xA190);
    const std::string tracePath = (std::filesystem::temp_directory_path() / "bench-perf-polling.vcd").string();
    bench::Nanos virtualTime = 0;
    std::uintmax_t traceBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto kit = std::make_unique<OpenKit>(936);
        bench::LineEncoder encoder;
        kit->bench.wires().attach(encoder, kit->bench.now());
        if (!kit->bench.openTrace(tracePath)) {
            state.SkipWithError("cannot create the trace file");
            return;
        }
        state.ResumeTiming();
        const bench::Nanos start = kit->bench.now();
        for (int tick = 0; tick < 300; ++tick) {
            const bench::Nanos tickEnd = kit->bench.now() + 200 * bench::kNanosPerMilli;
            low.run(*kit);
            high.run(*kit);
            kit->bench.clock().advanceTo(tickEnd);
        }
        virtualTime += kit->bench.now() - start;
        if (!kit->bench.closeTrace())
            state.SkipWithError("trace write failed");
        state.PauseTiming();
        traceBytes = std::filesystem::file_size(tracePath);
        kit.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(tracePath);
    ReportRealTimeFactor(state, virtualTime);
    state.counters["trace_MB_per_minute"] = static_cast<double>(traceBytes) / 1e6;
}

} // namespace

BENCHMARK(BM_TwoWireTransaction)->Apply(TwoWireArguments);
BENCHMARK(BM_LineRead);
BENCHMARK(BM_LinePollingMinuteTraced)->Unit(benchmark::kMillisecond);

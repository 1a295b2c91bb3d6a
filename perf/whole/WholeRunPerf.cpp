// Whole runs of the tool on the virtual bench: the window's creation with the
// kit and encoder connection it makes, then a minute of the position display
// (300 ticks of 200 ms). Built once per build setting: the delivered build
// drives the line family, the programming-tool build the register family.
// Reported: bench time / CPU time (x_real_time) for the whole run.
#include "app/BuildSettings.h"
#include "app/Form1.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"
#include "kit/BenchDriver.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace {

void BM_ConnectAndPollAMinute(benchmark::State &state)
{
    bench::Nanos virtualTime = 0;
    for (auto _ : state) {
        bench::Bench bench;
        bench.callLog().setEnabled(false);
        bench.addKit();
        if (ToolVariant)
            bench.wires().attach(std::make_unique<bench::RegisterEncoder>(), bench.now());
        else
            bench.wires().attach(std::make_unique<bench::LineEncoder>(), bench.now());
        InstallBenchDriver(bench);
        const bench::Nanos start = bench.now();
        TForm1 *form = CreateForm1();  // lists and connects the kit, connects the encoder
        for (int tick = 0; tick < 300; ++tick) {
            bench.clock().advanceBy(200 * bench::kNanosPerMilli);
            form->Timer1Timer(form->Timer1);
        }
        virtualTime += bench.now() - start;
        DestroyForm1();
        RemoveBenchDriver();
    }
    state.counters["bench_s_per_run"] =
        static_cast<double>(virtualTime) / 1e9 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(virtualTime) / 1e9,
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ConnectAndPollAMinute)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

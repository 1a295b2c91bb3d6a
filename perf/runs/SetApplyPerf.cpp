// Time per encoder of a parameter set, on the virtual bench: applied to an
// encoder as delivered (everything differs), applied again to the same encoder
// (everything already set), and checked against it without writing. Built per
// family: perf_set_apply_delivered (line), perf_set_apply_tool (register).
// Printed for each: the bus time (the bench's clock: transfers and the tool's
// fixed waits, what a technician waits at a real kit) and the wall time the
// emulation took, as medians over the encoders; `--encoders N` (default 15).
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"
#include "kit/BenchDriver.h"
#include "params/Params.h"
#include "sets/SetApply.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Chosen by the ToolVariant build setting. The register family gets resolution 1000 and output
// circuit 1; the line family gets 2500 and index position 8192. Fields not set here keep
// ParameterSet's defaults.
ParameterSet WantedSet()
{
    ParameterSet set;
    set.family = ToolVariant ? SetFamily::Register : SetFamily::Line;
    set.resolution = ToolVariant ? 1000 : 2500;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    if (ToolVariant)
        set.outputCircuit = 1;
    else
        set.indexPosition = 8192;
    set.maxSpeedEntry = 1;
    return set;
}

struct Timing {
    double busSeconds = 0.0;
    double wallSeconds = 0.0;
};

// allHeld starts true and becomes false at the first step that fails, then stays false for the
// rest of the series.
struct Series {
    std::vector<Timing> timings;
    bool allHeld = true;
};

// Reads the bench's clock and the steady clock around the step. The bench's nanoseconds are
// divided by 1e9 to give seconds.
Timing Measure(bench::Bench &bench, const std::function<bool()> &step, bool *held)
{
    const bench::Nanos busStart = bench.now();
    const auto wallStart = std::chrono::steady_clock::now();
    *held = step() && *held;
    Timing timing;
    timing.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    timing.busSeconds = static_cast<double>(bench.now() - busStart) / 1e9;
    return timing;
}

// Takes its argument by value, so sorting leaves the caller's vector as it was. An empty vector
// gives 0. An even count averages the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and
// gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Returns whether printf wrote. "NOT HELD" marks a series in which any step failed.
bool Print(const char *what, const Series &series)
{
    std::vector<double> bus;
    std::vector<double> wall;
    for (const Timing &timing : series.timings) {
        bus.push_back(timing.busSeconds);
        wall.push_back(timing.wallSeconds);
    }
    return std::printf("%-40s %s  bus %7.3f s  wall %7.4f s  (medians of %zu encoders)\n", what,
                       series.allHeld ? "held    " : "NOT HELD", Median(bus), Median(wall), series.timings.size()) > 0;
}

} // namespace

int main(int argc, char **argv)
{
    int encoders = 15;
    // A value below 1 or one that is not a number (atoi gives 0) becomes 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--encoders") == 0)
            encoders = std::max(1, std::atoi(argv[i + 1]));
    // The offscreen platform is used only when the caller has set none, and it must be set before
    // QApplication is made.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    bench::Bench bench;
    bench.callLog().setEnabled(false);
    bench.addKit();
    // Exactly one of these two pointers is non-null, chosen by ToolVariant; the loop uses it to
    // reset the encoder.
    bench::LineEncoder *line = nullptr;
    bench::RegisterEncoder *registers = nullptr;
    if (ToolVariant) {
        auto encoder = std::make_unique<bench::RegisterEncoder>();
        registers = encoder.get();
        bench.wires().attach(std::move(encoder), bench.now());
    } else {
        auto encoder = std::make_unique<bench::LineEncoder>();
        line = encoder.get();
        bench.wires().attach(std::move(encoder), bench.now());
    }
    // The driver is installed before the window is created and removed only after the window is
    // destroyed.
    InstallBenchDriver(bench);
    CreateForm1();

    const ParameterSet set = WantedSet();
    Series connect;
    Series factory;
    Series alreadySet;
    Series check;
    // Each encoder goes through four steps in a fixed order. The second apply follows the first,
    // so it finds everything already set; the check comes last and writes nothing.
    for (int encoder = 0; encoder < encoders; ++encoder) {
        // The next encoder, as delivered, plugged in and connected.
        if (line != nullptr)
            line->memory().restoreFactory();
        else
            registers->restoreFactory();
        connect.timings.push_back(Measure(
            bench,
            [] {
                Form1->Button2Click(Form1->Button2);
                return EncoderAnswered;
            },
            &connect.allHeld));
        factory.timings.push_back(Measure(
            bench, [&set] { return ApplyParameterSet(set, Form1).applied; }, &factory.allHeld));
        alreadySet.timings.push_back(Measure(
            bench, [&set] { return ApplyParameterSet(set, Form1).applied; }, &alreadySet.allHeld));
        check.timings.push_back(Measure(
            bench, [&set] { return VerifyParameterSet(set).applied; }, &check.allHeld));
    }
    DestroyForm1();
    RemoveBenchDriver();

    std::printf("%s family, %d encoders\n", ToolVariant ? "register" : "line", encoders);
    const bool printed = Print("connect", connect) && Print("apply, encoder as delivered", factory) &&
                         Print("apply, encoder already set", alreadySet) && Print("check against the set", check);
    const bool held = connect.allHeld && factory.allHeld && alreadySet.allHeld && check.allHeld;
    // Exit code 0 only if stdout flushes, all four lines were printed, and every step of every
    // series held.
    return std::fflush(stdout) == 0 && printed && held ? 0 : 1;
}

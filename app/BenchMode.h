#pragma once
// Running the tool on the virtual bench instead of a real kit (support and
// training): the options the entry understands and the set-up they ask for.
#include "app/BenchKits.h"

#include <QString>
#include <QStringList>

struct ToolOptions {
    bool bench = false;   // --bench
    QString traceFile;    // --trace FILE (with --bench): VCD of the kit's pins
    BenchKitOptions benchKits; // --bench-kits N, --bench-speed F (the window's bench: 1 = real time)
};

// Installs the bench's driver and clock, and opens the bench window.
// Returns false with a message when the options cannot be honoured.
bool StartVirtualBench(const ToolOptions &options, QString *error);
// The bench's options for a program run beside the tool on a bench of its own
// (a gang's worker); empty when the tool is not on the bench.
QStringList VirtualBenchArguments();
// How many times real time the window's bench runs (1 without the bench).
double VirtualBenchSpeed();
// Closes the trace and releases the bench after the window is gone; false
// when the pin trace could not be written in full.
bool StopVirtualBench();

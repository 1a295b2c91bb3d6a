#pragma once
// Support: a driver recording made on a real kit (--record) replayed through
// the virtual bench's MPSSE engine into a pin trace for PulseView
// (--replay FILE --trace OUT.vcd), without the window. The trace shows what the
// bridge drove: no encoder is attached, its answers are in the recording's R
// lines. Successful opens, closes, resets, purges, bit modes, time-outs and
// writes run at their recorded times, so the recorded gaps separate the streams
// and the strict engine ignores bytes sent before MPSSE mode as the chip does.
#include <cstdint>
#include <istream>
#include <string>

struct ReplayOutcome {
    bool ok = false;
    std::string message;       // what was replayed, or why nothing was
    std::string serial;        // the kit whose traffic was traced
    std::uint32_t writes = 0;  // streams fed to the engine
};

// Feeds the recorded operations of one kit to a fresh bench bridge at their
// recorded times and writes its pin trace to `tracePath`. Of several kits in
// the recording, the one that was sent the most bytes is traced.
ReplayOutcome ReplayRecording(std::istream &recording, const std::string &tracePath);
ReplayOutcome ReplayRecordingFile(const std::string &recordingPath, const std::string &tracePath);

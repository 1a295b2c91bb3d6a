#pragma once
// A VCD trace of the kit's pins (timescale 1 ns) that PulseView and sigrok-cli
// open: the clock, the data-out pin as the bridge drives it, the data line as
// the wire shows it (device pulls included), low-byte pin 3 and the kit control
// line (high-byte pin 2). Released pins read high (pull-ups). Changes are
// buffered and written out at flush(), which the bridge calls after each stream,
// so the file is complete up to the last stream however the program ends.
#include "bench/VirtualClock.h"

#include <cstdio>
#include <memory>
#include <string>

namespace bench {

struct PinLevels {
    bool clock = true;
    bool dataOut = true;
    bool dataLine = true;
    bool gpio3 = true;
    bool control = true;

    bool operator==(const PinLevels &) const = default;
};

class PinTrace {
public:
    // Creates the file and writes the header and the levels at `start`;
    // nullptr when the file cannot be created.
    static std::unique_ptr<PinTrace> create(const std::string &path, Nanos start, PinLevels levels);
    ~PinTrace();
    PinTrace(const PinTrace &) = delete;
    PinTrace &operator=(const PinTrace &) = delete;

    // Records the levels at time t (t never earlier than the last record);
    // only changed signals are written.
    void record(Nanos t, PinLevels levels);
    const PinLevels &last() const { return last_; }
    Nanos lastTime() const { return lastTime_; }
    void flush();

private:
    PinTrace(std::FILE *file, Nanos start, PinLevels levels);
    void writeValue(bool level, char id);

    std::FILE *file_;
    std::string pending_;
    PinLevels last_;
    Nanos lastTime_;
};

} // namespace bench

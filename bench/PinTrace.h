#pragma once
// A VCD trace of the kit's pins that PulseView and sigrok-cli open: the clock,
// the data-out pin as the bridge drives it, the data line as the wire shows it
// (device pulls included), low-byte pin 3 and the kit control line (high-byte
// pin 2). Released pins read high (pull-ups).
//
// Time unit 100 ns: the shortest thing on the pins is a 200 ns pin command,
// and a finer unit would only make every time stamp longer. Changes are
// buffered and written once the buffer passes a threshold, at flush() and on
// close; a program that dies loses at most the buffer.
#include "bench/VirtualClock.h"

#include <cstdint>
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
    // Writes out what is buffered; false once any write to the file failed.
    bool flush();
    // Writes what is pending and closes the file; false when any write or the
    // close failed. Nothing is written afterwards.
    bool close();
    bool failed() const { return failed_; }
    // The system's reason for the first failure ("No space left on device").
    const std::string &failure() const { return failure_; }
    // Bytes handed to the file so far (header included).
    std::uint64_t bytesWritten() const { return bytesWritten_; }

    static constexpr Nanos kTimeUnitNanos = 100;

private:
    PinTrace(std::FILE *file, Nanos start, PinLevels levels);
    void writeValue(bool level, char id);
    void writeTime(Nanos units);
    void writePending();
    void fail();

    std::FILE *file_;
    std::string pending_;
    PinLevels last_;
    Nanos lastTime_;
    Nanos lastUnit_;
    bool failed_ = false;
    std::string failure_;
    std::uint64_t bytesWritten_ = 0;
};

} // namespace bench

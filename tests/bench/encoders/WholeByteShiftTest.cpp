// The engine hands a shifted byte to the wires whole unless the pin trace
// wants every edge. Whole or edge by edge, an encoder must decode the same
// bytes and frames at the same moments, log the same violations, see the same
// shortest times, answer the same bits and meet the same conflicts: each
// stream below runs on two kits, one with the trace on.
#include "LevelDriver.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a two-wire waveform from pin commands, as the tool does: its
// phases last divisor / 12 and divisor / 24 pin commands on the 60 MHz clock.
struct Waveform {
    // The divisor sets the phase lengths used by the helpers; bytes is the command stream being
    // built.
    unsigned divisor = 299;
    Bytes bytes;

    // Each pin command is three bytes (0x80, value, direction); repeating it times times stretches
    // the phase.
    void pins(std::uint8_t value, std::uint8_t direction, unsigned times = 1)
    {
        for (unsigned i = 0; i < times; ++i)
            bytes.insert(bytes.end(), {0x80, value, direction});
    }
    // Bit 0 is the clock and bit 1 is the data line: both high, then data low under a high clock
    // for holdCommands, then both low.
    void start(unsigned holdCommands)
    {
        pins(0x03, 0x0B, divisor / 12);
        pins(0x01, 0x0B, holdCommands);
        pins(0x00, 0x0B, divisor / 24);
    }
    // The length is sent as size − 1, low byte first, so data must not be empty.
    void shiftOut(const Bytes &data)
    {
        const std::size_t n = data.size() - 1;
        bytes.insert(bytes.end(), {0x11, std::uint8_t(n), std::uint8_t(n >> 8)});
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    // The count is sent as count − 1 in one byte, so count must be from 1 to 256.
    void shiftIn(unsigned count) { bytes.insert(bytes.end(), {0x20, std::uint8_t(count - 1), 0x00}); }
    // Direction 0x01 drives only the clock, leaving data free for the target's acknowledge; 0x0B
    // drives data low as the master's acknowledge.
    void acknowledgeClock(bool masterAcknowledges = false)
    {
        const std::uint8_t direction = masterAcknowledges ? 0x0B : 0x01;
        pins(0x00, direction, divisor / 12);
        pins(0x01, direction, divisor / 12);
        pins(0x00, direction, divisor / 12);
    }
    // Data rises while the clock is high, then every pin is released.
    void stop()
    {
        pins(0x00, 0x0B, divisor / 24);
        pins(0x01, 0x0B, divisor / 24);
        pins(0x03, 0x0B, divisor / 24);
        pins(0x03, 0x00);
    }
    // Between bytes, one command drives data again after the previous acknowledge left it
    // released.
    void writeBytes(const Bytes &data, bool withStop)
    {
        start(divisor / 24);
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (i > 0)
                pins(0x00, 0x0B);
            shiftOut({data[i]});
            acknowledgeClock();
        }
        if (withStop)
            stop();
        // After each transaction the clock is held low with data released for divisor commands.
        pins(0x00, 0x01, divisor);
    }
};

struct ShiftCase {
    const char *name;
    Bytes setUp;                           // clock settings after the bit mode
    unsigned divisor;
    std::function<void(Waveform &)> build; // the stream
    std::uint32_t readBack = 0;            // bytes read after it
    // Applied to the register encoder before it is attached.
    std::function<void(RegisterEncoder &)> prepare = nullptr;
    bool violationsExpected = false;
    bool conflictExpected = false;
    bool lineFamily = false;               // a line-family encoder instead
};

void PrintTo(const ShiftCase &c, std::ostream *out) { *out << c.name; }

struct KitRun {
    std::vector<DecodedEvent> events;
    BusTimingMinima minima;
    std::vector<Nanos> conflicts;
    Bytes readBack;
    std::uint8_t register17 = 0;
    Nanos busyUntil = 0;
};

// Runs the stream on a fresh bench; traced opens the pin trace, so the wires see every edge
// instead of whole bytes.
KitRun RunOnAKit(const ShiftCase &c, bool traced)
{
    Bench bench;
    bench.callLog().setEnabled(false);
    Bridge &kit = bench.addKit();
    DecodedLog log;
    RegisterEncoder encoder(&log);
    LineEncoder lineEncoder(&log);
    if (c.prepare)
        c.prepare(encoder);
    // A conflict needs data-out straight on the line (the kit as built has a
    // series resistor there): both deliveries must find it alike.
    bench.wires().setDataOutDirect(c.conflictExpected);
    if (c.lineFamily)
        bench.wires().attach(lineEncoder, bench.now());
    else
        bench.wires().attach(encoder, bench.now());
    std::uint32_t handle = 0;
    EXPECT_EQ(bench.usb().openEx(kit.identity().serial, usb::OpenBySerialNumber, handle), usb::Ok);
    EXPECT_EQ(bench.usb().setTimeouts(handle, 300, 300), usb::Ok);
    EXPECT_EQ(bench.usb().setBitMode(handle, 0, usb::BitModeMpsse), usb::Ok);
    const std::string tracePath = (std::filesystem::path(::testing::TempDir()) / "whole-byte-shift.vcd").string();
    if (traced) {
        EXPECT_TRUE(bench.openTrace(tracePath));
    }
    Waveform wave{c.divisor, c.setUp};
    // The divisor follows 0x86, low byte first, and comes from c.divisor, so a build that changes
    // w.divisor alters only the phase lengths.
    wave.bytes.insert(wave.bytes.end(), {0x86, std::uint8_t(c.divisor), std::uint8_t(c.divisor >> 8), 0x85});
    wave.pins(0x03, 0x0B);
    c.build(wave);
    wave.pins(0x00, 0x00);
    std::uint32_t written = 0;
    EXPECT_EQ(bench.usb().write(handle, wave.bytes.data(), std::uint32_t(wave.bytes.size()), written), usb::Ok);
    KitRun run;
    run.readBack.resize(c.readBack);
    std::uint32_t got = 0;
    // got may come back smaller than asked, and the resize below keeps only the bytes actually
    // read.
    if (c.readBack > 0) {
        EXPECT_EQ(bench.usb().read(handle, run.readBack.data(), c.readBack, got), usb::Ok);
    }
    run.readBack.resize(got);
    run.busyUntil = kit.engine().busyUntil();
    // Conflicts are checked up to the engine's end in both runs, so they cover the same span.
    bench.wires().checkConflictsUntil(run.busyUntil);
    run.events = log.events();
    run.minima = encoder.timingMinima();
    run.conflicts = bench.wires().conflicts();
    run.register17 = encoder.peek(17);
    if (traced) {
        EXPECT_TRUE(bench.closeTrace());
        std::filesystem::remove(tracePath);
    }
    return run;
}

class WholeByteShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(WholeByteShift, DecodesAsEdgeByEdge)
{
    const ShiftCase &c = GetParam();
    const KitRun whole = RunOnAKit(c, false);
    const KitRun edges = RunOnAKit(c, true);
    EXPECT_EQ(whole.events, edges.events);
    EXPECT_EQ(whole.minima.startHold, edges.minima.startHold);
    EXPECT_EQ(whole.minima.stopSetUp, edges.minima.stopSetUp);
    EXPECT_EQ(whole.minima.clockLow, edges.minima.clockLow);
    EXPECT_EQ(whole.minima.clockHigh, edges.minima.clockHigh);
    EXPECT_EQ(whole.conflicts, edges.conflicts);
    EXPECT_EQ(whole.readBack, edges.readBack);
    EXPECT_EQ(whole.register17, edges.register17);
    EXPECT_EQ(whole.busyUntil, edges.busyUntil);

    // Violations are gathered from the untraced run only; the event comparison above covers the
    // traced one.
    std::string violations;
    for (const DecodedEvent &event : whole.events)
        if (event.kind == DecodedKind::BusViolation)
            violations += describeViolation(event) + "\n";
    EXPECT_EQ(!violations.empty(), c.violationsExpected) << violations;
    EXPECT_EQ(!whole.conflicts.empty(), c.conflictExpected);
    EXPECT_FALSE(whole.events.empty());
}

const Bytes k60MHz = {0x8A, 0x97, 0x8D};
const Bytes k12MHz = {0x8B, 0x97, 0x8D};
const Bytes kThreePhase = {0x8A, 0x97, 0x8C};

// A line read: the frame, then (unless the data pin is left driving) the
// pins released, and 50 bytes of samples.
void LineRead(Waveform &wave, std::uint16_t address, bool releaseAfterFrame = true)
{
    wave.pins(0x03, 0x0B);
    wave.shiftOut(test::lineFramePattern(0xC0, address));
    if (releaseAfterFrame)
        wave.pins(0x00, 0x00);
    wave.shiftIn(50);
}

// Writes the register number with no stop, then a repeated start with A1, and clocks in count
// bytes with data released; every byte but the last is acknowledged by the master.
void ReadRegister(Waveform &wave, std::uint8_t reg, unsigned count)
{
    wave.writeBytes({0xA0, reg}, false);
    wave.start(wave.divisor / 24);
    wave.shiftOut({0xA1});
    wave.acknowledgeClock();
    for (unsigned i = 0; i < count; ++i) {
        wave.pins(0x00, 0x01);
        wave.shiftIn(1);
        wave.acknowledgeClock(i + 1 < count);
    }
    wave.pins(0x00, 0x01, wave.divisor);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WholeByteShift,
    ::testing::Values(
        ShiftCase{"WriteWithStopAt100kHz", k60MHz, 299,
                  [](Waveform &w) { w.writeBytes({0xA0, 0x11, 0x55}, true); }},
        ShiftCase{"WriteAt32kHz", k60MHz, 936, [](Waveform &w) { w.writeBytes({0xA0, 0x11, 0xAA}, false); }},
        ShiftCase{"WriteOnTheSlowClockWithThirdsOfNanoseconds", k12MHz, 16,
                  [](Waveform &w) {
                      // The stream's divisor stays 16 from c.divisor; only the phase lengths
                      // follow 84.
                      w.divisor = 84; // phases as long as on the 60 MHz clock at divisor 84
                      w.writeBytes({0xA0, 0x11, 0x3C}, true);
                  }},
        ShiftCase{"ReadTwoRegisters", k60MHz, 299, [](Waveform &w) { ReadRegister(w, 24, 2); }, 2,
                  [](RegisterEncoder &e) { e.poke(24, 0x5A); }},
        ShiftCase{"ReadWithThreePhaseClocking", kThreePhase, 299, [](Waveform &w) { ReadRegister(w, 25, 1); }, 1},
        ShiftCase{"ClockTooFastForTheTarget", k60MHz, 2, [](Waveform &w) { w.writeBytes({0xA0, 0x11, 0x55}, true); },
                  0, nullptr, true},
        ShiftCase{"StartHoldTooShort", k60MHz, 299,
                  [](Waveform &w) {
                      // A start hold of a single command, far below divisor / 24.
                      w.pins(0x03, 0x0B, 24);
                      w.pins(0x01, 0x0B, 1);
                      w.shiftOut({0xA0});
                      w.acknowledgeClock();
                      w.pins(0x00, 0x01, 299);
                  },
                  0, nullptr, true},
        ShiftCase{"OtherAddressIgnored", k60MHz, 299, [](Waveform &w) { w.writeBytes({0xB0, 0x11, 0x55}, true); }},
        ShiftCase{"SilentTarget", k60MHz, 299, [](Waveform &w) { w.writeBytes({0xA0, 0x11, 0x55}, true); }, 0,
                  [](RegisterEncoder &e) { e.setSilent(true); }},
        ShiftCase{"MasterDrivesWhileTheTargetSends", k60MHz, 299,
                  [](Waveform &w) {
                      w.writeBytes({0xA0, 0x19}, false);
                      w.start(w.divisor / 24);
                      w.shiftOut({0xA1});
                      w.acknowledgeClock();
                      w.pins(0x00, 0x0B);
                      // The master drives 0xFF on the data line during the byte the target sends,
                      // which is the expected conflict.
                      w.shiftOut({0xFF}); // the target sends 0x30 meanwhile
                      w.pins(0x00, 0x01, 299);
                  },
                  0, nullptr, false, true},
        ShiftCase{"LineRead", k60MHz, 936, [](Waveform &w) { LineRead(w, 0x8046); }, 50, nullptr, false, false, true},
        ShiftCase{"LineWrite", k60MHz, 936,
                  [](Waveform &w) {
                      w.pins(0x03, 0x0B);
                      w.shiftOut(test::lineFramePattern(0x80, 0x8046, 0x2000));
                  },
                  0, nullptr, false, false, true},
        ShiftCase{"LineReadWithTheDataPinLeftDriving", k60MHz, 936, [](Waveform &w) { LineRead(w, 0x8046, false); },
                  50, nullptr, false, true, true}),
    [](const ::testing::TestParamInfo<ShiftCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace bench

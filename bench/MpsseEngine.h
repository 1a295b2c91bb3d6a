#pragma once
// The bridge's MPSSE engine: executes a command byte stream on the pins.
//
// Executed: 0x80/0x82 (low/high byte value, direction), 0x86 (divisor low,
// high), 0x8A/0x8B (divide-by-5 off/on), 0x96/0x97 (adaptive clocking on/off),
// 0x8C/0x8D (three-phase clocking on/off), 0x84/0x85 (loop-back on/off), 0x87
// (send immediate, nothing to do here), 0x11 (clock bytes out on the falling
// edge, MSB first) and 0x20 (clock bytes in on the rising edge, MSB first).
// Any other opcode answers 0xFA and the opcode. A command cut by the end of a
// write continues with the next write.
//
// Timing: a pin-state or set-up command takes 200 ns; a byte shift takes 8
// bus-clock periods, the bus clock being 60 MHz (12 MHz with divide-by-5) /
// (2 x (1 + divisor)). Each bit is a falling clock edge (with the new data bit
// when shifting out) and, half a period later, a rising edge; the data line is
// sampled just before the rising edge is delivered, so a device changing its
// pull on that edge affects the next sample. Commands run one after another
// from the moment a write arrives or the previous command ends, whichever is
// later; the engine executes a stream at once and stamps every edge with its
// time, so it may run ahead of the clock (busyUntil()). The bridge holds what
// it was written and hands the engine the commands that have begun, so that a
// transmit purge can still drop the rest.
#include "bench/PinTrace.h"
#include "bench/ReadQueue.h"
#include "bench/VirtualClock.h"
#include "bench/Wires.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

class MpsseEngine {
public:
    static constexpr Nanos kNever = ~Nanos{0};

    MpsseEngine(Wires &wires, ReadQueue &replies) : wires_(wires), replies_(replies) {}

    // Power-on state: every pin released, divide-by-5 on, divisor 0, loop-back,
    // adaptive and three-phase clocking off, no partial command. Pins change at t
    // (or when the engine is done, if later).
    void powerOn(Nanos t);
    // Runs the stream after whatever is queued, starting no earlier than `now`,
    // up to the first command that would begin after `startsBy`; returns the
    // bytes taken. A command once begun takes all of its bytes at hand.
    std::size_t execute(const std::uint8_t *bytes, std::size_t count, Nanos now, Nanos startsBy = kNever);
    // Forgets a command whose bytes have not all arrived.
    void dropPartialCommand();
    // Bad opcodes swallowed without the 0xFA answer (a faulty bridge).
    void withholdBadCommandEchoes(std::uint32_t count) { withheldEchoes_ = count; }

    Nanos busyUntil() const { return static_cast<Nanos>(busyThirds_ / 3); }
    void setTrace(PinTrace *trace);
    // Records device edges up to t in the trace (between streams).
    void traceDevicesUntil(Nanos t);

    std::uint16_t divisor() const { return divisor_; }
    bool divideByFive() const { return divideByFive_; }
    bool adaptiveClocking() const { return adaptive_; }
    bool threePhaseClocking() const { return threePhase_; }
    bool loopBack() const { return loopBack_; }
    std::uint8_t lowValue() const { return lowValue_; }
    std::uint8_t lowDirection() const { return lowDirection_; }
    std::uint8_t highValue() const { return highValue_; }
    std::uint8_t highDirection() const { return highDirection_; }
    // Half a bus-clock period, in ns (rounded down).
    Nanos halfPeriod() const { return static_cast<Nanos>(halfPeriodThirds() / 3); }
    // The level a pin shows: driven value, or high when released (pull-ups).
    static bool PinLevel(std::uint8_t value, std::uint8_t direction, int bit)
    {
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
        return (direction & mask) == 0 || (value & mask) != 0;
    }

private:
    // Engine time runs in thirds of a nanosecond, so that the 60 MHz and 12 MHz
    // clock periods are whole numbers and long streams do not drift.
    using Thirds = std::uint64_t;
    static constexpr Thirds kCommandThirds = 600; // 200 ns

    enum class Stage : std::uint8_t { Opcode, Arguments, ShiftOutData };

    Thirds halfPeriodThirds() const
    {
        return static_cast<Thirds>(1u + divisor_) * (divideByFive_ ? 250u : 50u);
    }
    void startCommand(std::uint8_t opcode);
    void finishArguments();
    void setLowByte(std::uint8_t value, std::uint8_t direction);
    static std::size_t RepeatsOfCommand(const std::uint8_t *bytes, std::size_t count);
    // The repeats of each run of pin commands, in order, when this stream ran
    // whole before (the engine between commands); otherwise nullptr, and a
    // stream about to run whole (`whole`) is learnt.
    const std::uint32_t *RunsOfKnownStream(const std::uint8_t *bytes, std::size_t count, bool whole);
    // The next byte shift's bit timing, starting now.
    ClockedByte clocking() const;
    void shiftOut(std::uint8_t byte);
    void shiftIn();
    void setLowPins(Thirds at);
    void setHighPins(Thirds at);
    void pinsChanged(Nanos t);
    PinLevels levels(Nanos t);

    // A stream the engine ran whole, and the repeats of each of its runs of
    // pin commands in the order they came.
    struct KnownStream {
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> runs;
    };
    // Shorter streams are searched as fast as they are compared.
    static constexpr std::size_t kStreamWorthKnowing = 48;

    Wires &wires_;
    ReadQueue &replies_;
    std::array<KnownStream, 4> knownStreams_;
    std::size_t nextKnownStream_ = 0;
    std::vector<std::uint32_t> *learning_ = nullptr;
    PinTrace *trace_ = nullptr;

    Thirds busyThirds_ = 0;
    Stage stage_ = Stage::Opcode;
    std::uint8_t opcode_ = 0;
    std::uint8_t arguments_[2] = {0, 0};
    std::uint8_t argumentCount_ = 0;
    std::uint32_t dataLeft_ = 0;
    std::uint32_t withheldEchoes_ = 0;

    std::uint8_t lowValue_ = 0;
    std::uint8_t lowDirection_ = 0;
    std::uint8_t highValue_ = 0;
    std::uint8_t highDirection_ = 0;
    std::uint16_t divisor_ = 0;
    bool divideByFive_ = true;
    bool adaptive_ = false;
    bool threePhase_ = false;
    bool loopBack_ = false;
};

} // namespace bench

#pragma once
// The fault sweeps' bench: a fresh encoder of either family per case, the
// faults the bench can inject (driver failures at the n-th call, the encoder
// going away, resetting or turning deaf at the n-th transaction), and what
// the encoder holds before and after, to hold the tool's words against.
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/MicrocontrollerMemory.h"
#include "bench/encoders/RegisterEncoder.h"
#include "kit/Kit.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/Params.h"
#include "tests/support/BenchFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace faultsweep {

namespace addr = bench::line_address;

enum class Family { Line, Register };

enum class Fault {
    WriteError,
    ReadError,
    EmptyRead,
    ShortRead,
    ReadTimeOut,
    NoEncoder,
    Silent,
    Busy,
    Distorted,
    Late,
    IgnoresWrites,
    ForgetsAtPowerCycle,
    ResetMidRead,
    PowerCycle,
};

inline const char *FaultName(Fault fault)
{
    switch (fault) {
    case Fault::WriteError: return "driver error on write";
    case Fault::ReadError: return "driver error on read";
    case Fault::EmptyRead: return "empty read";
    case Fault::ShortRead: return "short read";
    case Fault::ReadTimeOut: return "read time-out";
    case Fault::NoEncoder: return "no encoder";
    case Fault::Silent: return "silent encoder";
    case Fault::Busy: return "busy microcontroller";
    case Fault::Distorted: return "distorted reply";
    case Fault::Late: return "late reply";
    case Fault::IgnoresWrites: return "register ignores writes";
    case Fault::ForgetsAtPowerCycle: return "register forgets at power cycle";
    case Fault::ResetMidRead: return "encoder resets in the middle of a read";
    case Fault::PowerCycle: return "encoder power cycle";
    }
    return "?";
}

inline std::vector<Fault> FaultsOf(Family family)
{
    if (family == Family::Line)
        return {Fault::WriteError, Fault::ReadError,  Fault::EmptyRead, Fault::ShortRead,
                Fault::ReadTimeOut, Fault::NoEncoder, Fault::Busy,      Fault::Distorted,
                Fault::Late,        Fault::IgnoresWrites, Fault::ForgetsAtPowerCycle, Fault::PowerCycle};
    // A one-byte register read is either whole or empty; the line-only faults
    // (busy microcontroller, reply shapes) have no counterpart on the bus.
    return {Fault::WriteError, Fault::ReadError, Fault::EmptyRead,     Fault::ReadTimeOut,         Fault::NoEncoder,
            Fault::Silent,     Fault::IgnoresWrites, Fault::ForgetsAtPowerCycle, Fault::ResetMidRead,
            Fault::PowerCycle};
}

// How quickly the encoder gets through its busy and store times: as
// delivered, as slowly as the polls and quiet windows allow, or quicker.
enum class Pace { Usual, Slow, Quick };
inline const char *PaceName(Pace pace)
{
    return pace == Pace::Usual ? "" : pace == Pace::Slow ? ", slow encoder" : ", quick encoder";
}

// Which of an action's transactions a fault strikes: the first, a middle or
// the last (the quick sweep), or each one in turn (the every-position sweep:
// the n-th write for faults that strike with a write, the n-th read for read
// faults).
struct Strike {
    enum class Kind { First, Middle, Last, Position } kind = Kind::First;
    std::uint32_t position = 0;
};
inline constexpr Strike FirstStrike{Strike::Kind::First}, MiddleStrike{Strike::Kind::Middle}, LastStrike{Strike::Kind::Last};

inline std::string StrikeName(Strike strike)
{
    switch (strike.kind) {
    case Strike::Kind::First: return "first";
    case Strike::Kind::Middle: return "middle";
    case Strike::Kind::Last: return "last";
    case Strike::Kind::Position: return "#" + std::to_string(strike.position + 1);
    }
    return "?";
}

inline bool StrikesAtARead(Fault fault)
{
    return fault == Fault::ReadError || fault == Fault::EmptyRead || fault == Fault::ShortRead ||
           fault == Fault::ReadTimeOut;
}

// The bytes of the encoder that a main-page action may change: working and
// stored copies, keyed by a readable name.
using Truth = std::map<std::string, int>;

// Where a fault-free run made its transactions: the ordinals of its driver
// writes that carry one (not the release of the lines after one), and its
// count of driver reads.
struct Positions {
    std::vector<std::uint32_t> transactionWrites;
    std::uint32_t reads = 0;
};

// The build a sweep runs in, as its figures name it.
inline const char *BuildName()
{
    return ToolVariant ? (ServiceMode ? "tool_service build" : "tool build") : (ServiceMode ? "service build" : "delivered build");
}

inline bool EveryPositionAsked() { return std::getenv("ENCODER_FAULT_SWEEP_EVERY_POSITION") != nullptr; }

class FaultSweepBench : public BenchFixture {
protected:
    // --- the encoder, as the bench knows it ------------------------------

    // Plugs in the case's encoder (a fresh one at the start of a case).
    void attachEncoder()
    {
        if (attached)
            return;
        if (family == Family::Line) {
            if (!line) {
                line = std::make_unique<bench::LineEncoder>(&decoded);
                if (pace != Pace::Usual) {
                    const bool slow = pace == Pace::Slow;
                    line->setBusyTime(slow ? bench::LineEncoder::kSlowBusyTime : bench::LineEncoder::kQuickBusyTime);
                    line->setStoreTime(slow ? bench::LineEncoder::kSlowStoreTime : bench::LineEncoder::kQuickStoreTime);
                }
            }
            wires().attach(*line, now());
        } else {
            if (!reg) {
                reg = std::make_unique<bench::RegisterEncoder>(&decoded);
                if (pace != Pace::Usual)
                    reg->setStoreTime(pace == Pace::Slow ? bench::RegisterEncoder::kSlowStoreTime
                                                         : bench::RegisterEncoder::kQuickStoreTime);
            }
            wires().attach(*reg, now());
        }
        attached = true;
    }

    // Whether the encoder reports an error or a warning at all.
    bool encoderReportsTrouble() const
    {
        if (family == Family::Line)
            return (line->memory().word(addr::kSpErrors) & 0x08FF) != 0 ||
                   (line->memory().word(addr::kEeErrors) & 0x01FF) != 0;
        return (reg->peek(18) & 7) != 1 || reg->peek(23) != 0 || (reg->peek(24) & 7) != 0;
    }

    void detachEncoder()
    {
        if (!attached)
            return;
        if (line)
            wires().detach(*line);
        if (reg)
            wires().detach(*reg);
        attached = false;
    }

    Truth truth() const
    {
        Truth t;
        if (family == Family::Line) {
            const bench::MicrocontrollerMemory &memory = line->memory();
            for (std::uint16_t a = addr::kRegisterWindow; a < addr::kCalibrationResults; ++a) {
                t["working " + std::to_string(a)] = memory.byte(a);
                t["stored " + std::to_string(a)] = memory.storedByte(a);
            }
            for (std::uint16_t a = addr::kSpErrors; a < addr::kSpErrors + 4; ++a) {
                t["working " + std::to_string(a)] = memory.byte(a);
                t["stored " + std::to_string(a)] = memory.storedByte(a);
            }
        } else {
            for (std::uint8_t r = 0; r <= 24; ++r) {
                if (r >= 18 && r <= 21)
                    continue;  // status and position: the encoder's own
                t["register " + std::to_string(r)] = reg->peek(r);
                if (r <= 17 || r == 22)
                    t["stored register " + std::to_string(r)] = reg->storedRegister(r);
            }
        }
        return t;
    }

    // The addresses or registers an action is meant to change (from a
    // fault-free run), or the resolution when it changes none.
    std::vector<int> targets(const Truth &intended) const
    {
        std::vector<int> out;
        for (const auto &[key, value] : intended) {
            const std::size_t space = key.rfind(' ');
            const int number = std::stoi(key.substr(space + 1));
            if (std::find(out.begin(), out.end(), number) == out.end())
                out.push_back(number);
        }
        if (out.empty())
            out.push_back(family == Family::Line ? addr::kResolution : 15);
        return out;
    }

    static void ResetProgramState()
    {
        FamilyLineRotary = FamilyRegister = EncoderAnswered = ReadBackActive = false;
        LineResolution = 0;
        IndexLengthByte = DirectionCode = 0;
        DirectionStandard = false;
        MaxFrequencyLimit = MaxSpeedCode = SpeedListRate = 0;
        RegisterResolution = RegisterPositionShift = 0;
        RegisterPositionOffset = PositionRaw = 0;
        IndexOffset = 0;
        LineReply = 0;
        LineCommandStatus = SpStatusWord = EeStatusWord = 0;
        ErrorClearingUncommitted = false;
        std::fill(std::begin(WireReadBuffer), std::end(WireReadBuffer), std::uint8_t{0});
        std::fill(std::begin(WireWriteBuffer), std::end(WireWriteBuffer), std::uint8_t{0});
        WireStepOk = false;
    }

    // A fresh encoder with an error to report and a fresh window connected to
    // it; for a read-back, the line encoder then holds a configuration other
    // than the one the page shows.

    std::uint32_t callsOf(bench::DriverOp op)
    {
        return static_cast<std::uint32_t>(std::count_if(bench.callLog().calls().begin(), bench.callLog().calls().end(),
                                                        [op](const bench::DriverCall &c) { return c.op == op; }));
    }
    // Line read frames the encoder answered with a reply fault on: those
    // whose frame ended after the fault struck (a reply already under way
    // when it struck goes out as it started).
    std::size_t lineReadsDecodedAfterFault() const
    {
        if (!encoderFaultStruck)
            return 0;
        return static_cast<std::size_t>(
            std::count_if(decoded.events().begin() + static_cast<std::ptrdiff_t>(eventsBeforeEncoderFault),
                          decoded.events().end(),
                          [](const bench::DecodedEvent &e) { return e.kind == bench::DecodedKind::LineRead; }));
    }

    // A driver step failed, or a read brought fewer bytes than asked for.
    bool driverStepFailed()
    {
        return std::any_of(bench.callLog().calls().begin(), bench.callLog().calls().end(), [](const bench::DriverCall &c) {
            return c.status != bench::usb::Ok || (c.op == bench::DriverOp::Read && c.bytes.size() < c.args[0]);
        });
    }

    // Every byte value the tool wrote into the encoder, as the encoder decoded
    // the writes: the steps of a sequence that a fault may cut short.
    using Written = std::map<std::string, std::vector<int>>;

    Written writtenValues() const
    {
        Written written;
        auto add = [&written](const std::string &name, int value) {
            written["working " + name].push_back(value);
            written["stored " + name].push_back(value);
        };
        if (family == Family::Line) {
            for (const bench::DecodedEvent &e : decoded.events()) {
                if (e.kind != bench::DecodedKind::LineWrite)
                    continue;
                add(std::to_string(e.address), e.value & 0xFF);
                if (e.command == 0x80)
                    add(std::to_string(e.address + 1), e.value >> 8);
            }
            return written;
        }
        int index = 0;
        int pointer = 0;
        bool writing = false;
        for (const bench::DecodedEvent &e : decoded.events()) {
            if (e.kind == bench::DecodedKind::BusStart || e.kind == bench::DecodedKind::BusRepeatedStart) {
                index = 0;
                writing = false;
            } else if (e.kind == bench::DecodedKind::BusByte && !e.sentByTarget) {
                if (index == 0)
                    writing = e.byte == 0xA0;
                else if (index == 1)
                    pointer = e.byte;
                else if (writing) {
                    written["register " + std::to_string(pointer)].push_back(e.byte);
                    written["stored register " + std::to_string(pointer)].push_back(e.byte);
                    ++pointer;
                }
                ++index;
            }
        }
        return written;
    }

    // The transactions of the run since the call log was last cleared.
    Positions positionsSoFar()
    {
        Positions positions;
        std::uint32_t ordinal = 0;
        for (const bench::DriverCall &call : bench.callLog().calls()) {
            if (call.op != bench::DriverOp::Write)
                continue;
            const bool release = call.bytes == std::vector<std::uint8_t>{0x80, 0x00, 0x00};
            if (!release)
                positions.transactionWrites.push_back(ordinal);
            ++ordinal;
        }
        positions.reads = callsOf(bench::DriverOp::Read);
        return positions;
    }

    static std::uint32_t At(Strike strike, std::uint32_t count)
    {
        if (count == 0)
            return 0;
        switch (strike.kind) {
        case Strike::Kind::First: return 0;
        case Strike::Kind::Middle: return count / 2;
        case Strike::Kind::Last: return count - 1;
        case Strike::Kind::Position: return std::min(strike.position, count - 1);
        }
        return 0;
    }

    void inject(Fault fault, Strike strike, const Positions &dry, const std::vector<int> &targetList, bool clearing)
    {
        const std::vector<std::uint32_t> &writes = dry.transactionWrites;
        const std::uint32_t atWrite =
            writes.empty() ? 0 : writes[At(strike, static_cast<std::uint32_t>(writes.size()))];
        const std::uint32_t atRead = At(strike, dry.reads);
        bench::FaultPlan &plan = bench.faults();
        switch (fault) {
        case Fault::WriteError:
            plan.failNext(bench::DriverOp::Write, bench::usb::IoError, 1, atWrite);
            return;
        case Fault::ReadError:
            plan.failNext(bench::DriverOp::Read, bench::usb::IoError, 1, atRead);
            return;
        case Fault::EmptyRead:
            plan.shortenReads(1, 0, atRead);
            return;
        case Fault::ShortRead:
            plan.shortenReads(1, 25, atRead);
            return;
        case Fault::ReadTimeOut:
            plan.shortenReads(1000000, 0, atRead);
            return;
        default:
            break;
        }
        // Faults of the encoder itself strike when the tool starts that write.
        const bool clearingErrors = clearing;
        plan.actAtCall(bench::DriverOp::Write, atWrite, [this, fault, targetList, clearingErrors] {
            encoderFaultStruck = true;
            readsBeforeEncoderFault = callsOf(bench::DriverOp::Read);
            eventsBeforeEncoderFault = decoded.events().size();
            switch (fault) {
            case Fault::NoEncoder:
                detachEncoder();
                break;
            case Fault::Silent:
                reg->setSilent(true);
                break;
            case Fault::ResetMidRead:
                reg->resetDuringRead(0);  // the first read from this transaction on
                break;
            case Fault::Busy:
                line->setStaysBusy(true);
                break;
            case Fault::Distorted:
                line->setReplyFault(bench::ReplyFault::Distorted);
                break;
            case Fault::Late:
                line->setReplyFault(bench::ReplyFault::Late);
                break;
            case Fault::IgnoresWrites:
                for (int target : targetList) {
                    if (line)
                        line->setWriteProtected(static_cast<std::uint16_t>(target), true);
                    else
                        reg->setWriteIgnored(static_cast<std::uint8_t>(target), true);
                }
                break;
            case Fault::ForgetsAtPowerCycle:
                for (int target : targetList) {
                    if (line)
                        line->setRevertOnPowerCycle(static_cast<std::uint16_t>(target),
                                                    line->memory().storedByte(static_cast<std::uint16_t>(target)));
                    else
                        reg->setRevertOnPowerCycle(static_cast<std::uint8_t>(target),
                                                   reg->storedRegister(static_cast<std::uint8_t>(target)));
                }
                bench.powerCycleEncoders();
                if (reg && !clearingErrors)
                    reg->poke(23, 0x04);  // the microcontroller's error is still there
                break;
            case Fault::PowerCycle:
                // Switched off and on: what was not stored is gone.
                bench.powerCycleEncoders();
                if (reg && !clearingErrors)
                    reg->poke(23, 0x04);
                break;
            default:
                break;
            }
        });
    }

    void clearFault(const std::vector<int> &targetList)
    {
        bench.faults().clear();
        // An encoder plugged in again powers up afresh, with no half-done
        // transaction, and sees the lines as they are between two actions
        // (both released), not as it last saw them when it was pulled out.
        if (!attached) {
            attachEncoder();
            bench.powerCycleEncoders();
            if (reg)
                reg->bridgeChanged(now(), bench::BridgeLines{});
        }
        if (line) {
            line->setStaysBusy(false);
            line->setReplyFault(bench::ReplyFault::None);
            for (int target : targetList)
                line->setWriteProtected(static_cast<std::uint16_t>(target), false);
        } else {
            reg->setSilent(false);
            reg->resetDuringRead(std::nullopt);
            for (int target : targetList)
                reg->setWriteIgnored(static_cast<std::uint8_t>(target), false);
        }
    }

    // Every byte is as before, as the action meant it, or a step the action
    // takes on the way there without a fault.
    static std::string Foreign(const Truth &before, const Truth &after, const Truth &intended, const Written &steps)
    {
        for (const auto &[key, value] : after) {
            if (value == before.at(key))
                continue;
            const auto meant = intended.find(key);
            if (meant != intended.end() && value == meant->second)
                continue;
            const auto step = steps.find(key);
            if (step != steps.end() && std::find(step->second.begin(), step->second.end(), value) != step->second.end())
                continue;
            return key + " = " + std::to_string(value) + " (before " + std::to_string(before.at(key)) + ")";
        }
        return {};
    }

    // The part of the intended change that a tick stands for.
    static std::string Missing(const Truth &after, const Truth &intended)
    {
        for (const auto &[key, value] : intended) {
            if (after.at(key) != value)
                return key + " = " + std::to_string(after.at(key)) + ", meant " + std::to_string(value);
        }
        return {};
    }

    Family family = Family::Line;
    Pace pace = Pace::Usual;
    bool everyPosition = false;
    bench::DecodedLog decoded;
    std::unique_ptr<bench::LineEncoder> line;
    std::unique_ptr<bench::RegisterEncoder> reg;
    bool attached = false;
    bool encoderFaultStruck = false;
    std::uint32_t readsBeforeEncoderFault = 0;
    std::size_t eventsBeforeEncoderFault = 0;
};

} // namespace faultsweep

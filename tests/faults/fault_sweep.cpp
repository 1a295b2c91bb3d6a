// Every user action of the main page under every fault the bench can inject,
// striking at the first, a middle or the last transaction of the action. Each
// case checks what the user is shown against what the encoder really holds:
//   - a tick (or "No error") only when the encoder holds what the action meant;
//   - no byte the encoder keeps is other than before or than the action meant
//     (so nothing made of a failed read was written or stored), and a control
//     filled by a read-back shows the old or the encoder's value, nothing else;
//   - a failed driver step leaves a line in the message log;
//   - once the fault is cleared, the same action succeeds (no stale state).
// All cases run in this one process; program-wide state is reset between them.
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

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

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
};

const char *FaultName(Fault fault)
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
    }
    return "?";
}

std::vector<Fault> FaultsOf(Family family)
{
    if (family == Family::Line)
        return {Fault::WriteError, Fault::ReadError,  Fault::EmptyRead, Fault::ShortRead,
                Fault::ReadTimeOut, Fault::NoEncoder, Fault::Busy,      Fault::Distorted,
                Fault::Late,        Fault::IgnoresWrites, Fault::ForgetsAtPowerCycle};
    // A one-byte register read is either whole or empty; the line-only faults
    // (busy microcontroller, reply shapes) have no counterpart on the bus.
    return {Fault::WriteError, Fault::ReadError, Fault::EmptyRead,     Fault::ReadTimeOut,         Fault::NoEncoder,
            Fault::Silent,     Fault::IgnoresWrites, Fault::ForgetsAtPowerCycle, Fault::ResetMidRead};
}

// How quickly the encoder gets through its busy and store times: as
// delivered, as slowly as the polls and quiet windows allow, or quicker.
enum class Pace { Usual, Slow, Quick };
const char *PaceName(Pace pace)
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
constexpr Strike FirstStrike{Strike::Kind::First}, MiddleStrike{Strike::Kind::Middle}, LastStrike{Strike::Kind::Last};

std::string StrikeName(Strike strike)
{
    switch (strike.kind) {
    case Strike::Kind::First: return "first";
    case Strike::Kind::Middle: return "middle";
    case Strike::Kind::Last: return "last";
    case Strike::Kind::Position: return "#" + std::to_string(strike.position + 1);
    }
    return "?";
}

bool StrikesAtARead(Fault fault)
{
    return fault == Fault::ReadError || fault == Fault::EmptyRead || fault == Fault::ShortRead ||
           fault == Fault::ReadTimeOut;
}

// The bytes of the encoder that a main-page action may change: working and
// stored copies, keyed by a readable name.
using Truth = std::map<std::string, int>;

// A control filled by a read-back: its text or index.
struct ShownValues {
    QString resolution;
    int direction = -1;
    int indexLength = -1;
    int outputCircuit = -1;
};

ShownValues Shown()
{
    return {Form1->Edit2->text(), Form1->ComboBox3->ItemIndex(), Form1->ComboBox4->ItemIndex(),
            Form1->ComboBox5->ItemIndex()};
}

// Programmatic selection raises the change event only for a new index: the
// user choosing an entry is a change to it from another one.
void Choose(TComboBox *combo, int index)
{
    ReadBackActive = true;
    combo->SetItemIndex(index == 0 ? 1 : 0);
    ReadBackActive = false;
    combo->SetItemIndex(index);
}

std::string Describe(const ShownValues &v)
{
    return v.resolution.toStdString() + " pulses, direction " + std::to_string(v.direction) + ", index length " +
           std::to_string(v.indexLength) + ", output circuit " + std::to_string(v.outputCircuit);
}

bool Shows(const TImage *mark, const TImage *icon) { return IsShown(mark) && mark->BitmapSource() == icon; }

struct Action {
    std::string name;
    bool writes = false;        // changes the encoder's configuration or error state
    bool readBack = false;      // fills the page from the encoder
    bool position = false;      // the position display
    TImage *TForm1::*mark = nullptr;  // its own success mark, if any
    std::function<void()> run;
    // What its tick stands for: line addresses or registers it is meant to
    // change (other bytes it changes on the way have marks of their own).
    std::vector<int> own;
};

class FaultSweep : public BenchFixture {
protected:
    ~FaultSweep() override { endCase(); }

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

    // --- one case ---------------------------------------------------------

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
    void startCase(const Action &action)
    {
        ResetProgramState();
        bench.faults().clear();
        attachEncoder();
        // An error the status reads find from the start.
        if (family == Family::Line)
            line->setErrorWords(0x0001, 0x0000);
        else
            reg->poke(23, 0x04);
        CreateForm1();
        if (ToolVariant && family == Family::Line)
            Form1->ComboBox1->SetItemIndex(0);
        ASSERT_TRUE(family == Family::Line ? FamilyLineRotary : FamilyRegister);
        if (family == Family::Line && action.readBack) {
            line->memory().setWord(addr::kResolution, 8000);  // 2000 pulses, not yet read
            line->memory().setByte(addr::kDirection, 0x27);
            line->memory().setByte(addr::kIndexLength, 0x01);
            line->memory().store();
        }
        Form1->Memo3->Clear();
        Form1->Edit1->setText(QStringLiteral("before"));
        bench.callLog().clear();
        decoded.clear();
    }

    void endCase()
    {
        if (Form1 != nullptr)
            DestroyForm1();
        bench.faults().clear();
        detachEncoder();
        line.reset();
        reg.reset();
    }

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

    // What a fault-free run of the action does.
    struct DryRun {
        Written written;
        Truth before, after;
        // Ordinals of the action's driver writes that carry a transaction (not
        // the release of the lines after one), and its count of driver reads.
        std::vector<std::uint32_t> transactionWrites;
        std::uint32_t reads = 0;
        QString position;
        ShownValues shown;
    };

    DryRun dryRun(const Action &action)
    {
        DryRun dry;
        startCase(action);
        dry.before = truth();
        action.run();
        dry.after = truth();
        std::uint32_t ordinal = 0;
        for (const bench::DriverCall &call : bench.callLog().calls()) {
            if (call.op != bench::DriverOp::Write)
                continue;
            const bool release = call.bytes == std::vector<std::uint8_t>{0x80, 0x00, 0x00};
            if (!release)
                dry.transactionWrites.push_back(ordinal);
            ++ordinal;
        }
        dry.reads = callsOf(bench::DriverOp::Read);
        dry.position = Form1->Edit1->text();
        dry.shown = Shown();
        dry.written = writtenValues();
        const bool ok = action.mark == nullptr || Shows(Form1->*action.mark, Form1->Image2);
        const std::vector<std::string> quiet = decoded.quietViolations();
        const std::vector<std::string> timing = decoded.violations();
        endCase();
        EXPECT_TRUE(ok) << action.name << PaceName(pace) << ": no tick without a fault";
        EXPECT_EQ(quiet, std::vector<std::string>{}) << action.name << PaceName(pace) << ": inside a quiet window";
        EXPECT_EQ(timing, std::vector<std::string>{}) << action.name << PaceName(pace) << ": two-wire timing";
        return dry;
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

    void inject(Fault fault, Strike strike, const DryRun &dry, const std::vector<int> &targetList, bool clearing)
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
    static Truth Own(const Action &action, const Truth &intended)
    {
        Truth own;
        for (const auto &[key, value] : intended) {
            const int number = std::stoi(key.substr(key.rfind(' ') + 1));
            if (std::find(action.own.begin(), action.own.end(), number) != action.own.end())
                own[key] = value;
        }
        return own;
    }

    static std::string Missing(const Truth &after, const Truth &intended)
    {
        for (const auto &[key, value] : intended) {
            if (after.at(key) != value)
                return key + " = " + std::to_string(after.at(key)) + ", meant " + std::to_string(value);
        }
        return {};
    }

    static bool OneOf(const ShownValues &now, const ShownValues &before, const ShownValues &encoder)
    {
        return (now.resolution == before.resolution || now.resolution == encoder.resolution) &&
               (now.direction == before.direction || now.direction == encoder.direction) &&
               (now.indexLength == before.indexLength || now.indexLength == encoder.indexLength) &&
               (now.outputCircuit == before.outputCircuit || now.outputCircuit == encoder.outputCircuit);
    }

    // Runs one case; returns what did not hold (empty when everything held).
    std::string runCase(const Action &action, const DryRun &dry, Fault fault, Strike strike)
    {
        Truth intended;
        for (const auto &[key, value] : dry.after)
            if (value != dry.before.at(key))
                intended[key] = value;
        const std::vector<int> targetList = targets(intended);

        startCase(action);
        encoderFaultStruck = false;
        readsBeforeEncoderFault = 0;
        eventsBeforeEncoderFault = 0;
        const Truth before = truth();
        const ShownValues shownBefore = Shown();
        inject(fault, strike, dry, targetList, action.name == "error clearing");
        action.run();
        const bool stepFailed = driverStepFailed();
        const Truth after = truth();
        std::string broken;

        // Nothing the encoder keeps comes from a failed read.
        if (const std::string foreign = Foreign(before, after, intended, dry.written); !foreign.empty())
            broken += " encoder holds " + foreign + ";";
        // A tick only for what the encoder holds.
        if (action.mark != nullptr && Shows(Form1->*action.mark, Form1->Image2)) {
            if (action.name == "connect") {
                if (encoderFaultStruck && readsBeforeEncoderFault == 0 &&
                    (fault == Fault::NoEncoder || fault == Fault::Silent || fault == Fault::Distorted ||
                     fault == Fault::Late))
                    broken += " connected although the encoder never answered;";
                // Unplugged during the register read-back: the reads after
                // that gave the released line, which the tool must tell.
                else if (family == Family::Register && encoderFaultStruck && fault == Fault::NoEncoder)
                    broken += " connected although the encoder went away during the read-back;";
                // On the line every read of the connection has its own
                // answer: one that failed or never came is no connection.
                else if (family == Family::Line &&
                         (stepFailed ||
                          (encoderFaultStruck && fault == Fault::NoEncoder &&
                           callsOf(bench::DriverOp::Read) > readsBeforeEncoderFault) ||
                          ((fault == Fault::Distorted || fault == Fault::Late) && lineReadsDecodedAfterFault() > 0)))
                    broken += " connected although a read of the connection went unanswered;";
            } else if (const std::string missing = Missing(after, Own(action, intended)); !missing.empty()) {
                broken += " tick while " + missing + ";";
            }
        }
        if (Shows(Form1->Image14, Form1->Image2) &&
            (encoderReportsTrouble() || (action.name == "error clearing" && !Missing(after, Own(action, intended)).empty())))
            broken += " \"No error\" while the encoder reports an error or did not keep the clearing;";
        if (action.readBack && !OneOf(Shown(), shownBefore, dry.shown))
            broken += " a control shows a value the encoder does not hold;";
        if (action.position) {
            const QString text = Form1->Edit1->text();
            if (text != "before" && text != "? ? ?" && text != dry.position)
                broken += " position " + text.toStdString() + " shown, the encoder is at " + dry.position.toStdString() + ";";
        }
        if (stepFailed && Form1->Memo3->Lines().isEmpty())
            broken += " a driver step failed and the log says nothing;";
        if (action.name == "connect" && !Shows(Form1->Image8, Form1->Image2) && Form1->Timer1->Enabled())
            broken += " the position display runs on after a failed connection;";
        if (action.name == "connect" && !Shows(Form1->Image8, Form1->Image2) &&
            !Form1->StatusLine->text().contains(QStringLiteral("The encoder does not answer")))
            broken += " the connection failed and the status line says " + Form1->StatusLine->text().toStdString() + ";";

        // Cleared, the same action does what it means.
        clearFault(targetList);
        action.run();
        const Truth again = truth();
        if (action.mark != nullptr && !Shows(Form1->*action.mark, Form1->Image2))
            broken += " no tick once the fault is cleared;";
        if (const std::string missing = Missing(again, intended); !missing.empty() && fault != Fault::ForgetsAtPowerCycle)
            broken += " once cleared, " + missing + ";";
        if (action.readBack && !(Shown().resolution == dry.shown.resolution &&
                                 Shown().direction == dry.shown.direction &&
                                 Shown().indexLength == dry.shown.indexLength))
            broken += " once cleared, the page shows " + Describe(Shown()) + " instead of " + Describe(dry.shown) + ";";
        if (action.position && Form1->Edit1->text() != dry.position)
            broken += " once cleared, the position is not shown;";
        endCase();
        return broken;
    }

    std::vector<Action> actionsOf() const
    {
        const bool onLine = family == Family::Line;
        auto pick = [onLine](int line, int reg) { return onLine ? line : reg; };
        std::vector<Action> actions;
        // Connecting again while the position display runs.
        actions.push_back({"connect", false, true, false, &TForm1::Image8,
                           [] {
                               Form1->Image9Click(Form1->Image9);
                               Form1->Button2Click(Form1->Button2);
                           },
                           {}});
        actions.push_back({"read-back", false, true, false, nullptr,
                           [onLine] {
                               if (onLine)
                                   ReadLineConfiguration(Form1->Button6);
                               else
                                   ReadRegisterConfiguration(Form1->Button6);
                           },
                           {}});
        actions.push_back({"position display", false, false, true, nullptr,
                           [] {
                               Form1->Image9Click(Form1->Image9);
                               Form1->Timer1Timer(Form1->Timer1);
                               Form1->Image28Click(Form1->Image28);
                           },
                           {}});
        actions.push_back(
            {"status read", false, false, false, nullptr, [] { Form1->Button4Click(Form1->Button4); }, {}});
        actions.push_back({"error clearing", true, false, false, nullptr,
                           [] { Form1->Button5Click(Form1->Button5); },
                           onLine ? std::vector<int>{addr::kSpErrors, addr::kSpErrors + 1, addr::kEeErrors,
                                                     addr::kEeErrors + 1}
                                  : std::vector<int>{23}});
        actions.push_back({"resolution", true, false, false, &TForm1::Image10,
                           [] {
                               Form1->Edit2->setText(QStringLiteral("1500"));
                               ApplyResolution(Form1->Edit2);
                           },
                           onLine ? std::vector<int>{addr::kResolution, addr::kResolution + 1}
                                  : std::vector<int>{15, 16, 17}});
        // Entries other than the encoder's own, which the page shows.
        actions.push_back({"count direction", true, false, false, &TForm1::Image11,
                           [] { Choose(Form1->ComboBox3, 1); }, {pick(addr::kDirection, 7)}});
        actions.push_back({"index length", true, false, false, &TForm1::Image12,
                           [] { Choose(Form1->ComboBox4, 1); },
                           onLine ? std::vector<int>{addr::kIndexLength, addr::kDirection} : std::vector<int>{14}});
        // The register family keeps the index where no register shows it.
        actions.push_back({"index position", true, false, false, &TForm1::Image13, [] { Form1->Button3->click(); },
                           onLine ? std::vector<int>{addr::kIndexPosition, addr::kIndexPosition + 1}
                                  : std::vector<int>{}});
        if (!onLine)
            actions.push_back({"output circuit", true, false, false, &TForm1::Image17,
                               [] { Choose(Form1->ComboBox5, 1); }, {22}});
        const int speedEntry = pick(0, 1);
        actions.push_back({"max speed", true, false, false, &TForm1::Image18,
                           [speedEntry] { Choose(Form1->ComboBox6, speedEntry); }, {pick(addr::kDivider, 14)}});
        return actions;
    }

    // "Forgets at power cycle" strikes within the action, before its commit,
    // where reading the byte back after the commit sees it lost. A byte lost
    // at a power cycle after the action cannot be seen by any tool until it
    // reads the encoder again, so no case waits for one.
    std::vector<Strike> strikesFor(Fault fault, const DryRun &dry) const
    {
        if (!everyPosition)
            return {FirstStrike, MiddleStrike, LastStrike};
        const std::size_t count = StrikesAtARead(fault) ? dry.reads : dry.transactionWrites.size();
        std::vector<Strike> strikes;
        for (std::uint32_t position = 0; position < std::max<std::size_t>(count, 1); ++position)
            strikes.push_back({Strike::Kind::Position, position});
        return strikes;
    }

    void sweep()
    {
        int tried = 0;
        int held = 0;
        for (const Action &action : actionsOf()) {
            const DryRun dry = dryRun(action);
            for (Fault fault : FaultsOf(family)) {
                for (Strike strike : strikesFor(fault, dry)) {
                    ++tried;
                    const std::string broken = runCase(action, dry, fault, strike);
                    if (broken.empty())
                        ++held;
                    else
                        ADD_FAILURE() << action.name << PaceName(pace) << " / " << FaultName(fault) << " / "
                                      << StrikeName(strike) << " transaction:" << broken;
                }
            }
        }
        std::printf("fault sweep%s, %s family%s: %d cases tried, %d held\n", everyPosition ? " at every position" : "",
                    family == Family::Line ? "line" : "register", PaceName(pace), tried, held);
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

TEST_F(FaultSweep, LineFamilyActionsStayTruthful)
{
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Line;
    sweep();
}

TEST_F(FaultSweep, RegisterFamilyActionsStayTruthful)
{
    if (!ToolVariant)
        GTEST_SKIP() << "the register family is offered by the programming-tool build only";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Register;
    sweep();
}

// The same sweep with an encoder that takes as long over its busy and store
// times as the tool's polls and quiet windows allow, and with a quick one.
class PacedFaultSweep : public FaultSweep, public testing::WithParamInterface<Pace> {};

TEST_P(PacedFaultSweep, LineFamilyActionsStayTruthful)
{
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Line;
    pace = GetParam();
    sweep();
}

TEST_P(PacedFaultSweep, RegisterFamilyActionsStayTruthful)
{
    if (!ToolVariant)
        GTEST_SKIP() << "the register family is offered by the programming-tool build only";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Register;
    pace = GetParam();
    sweep();
}

INSTANTIATE_TEST_SUITE_P(Encoders, PacedFaultSweep, testing::Values(Pace::Slow, Pace::Quick),
                         [](const auto &info) { return std::string(info.param == Pace::Slow ? "Slow" : "Quick"); });

// Every transaction of every action struck in turn by every fault: too long
// for the quick suite, run by CI under its own label (tests/faults/CMakeLists.txt).
bool EveryPositionAsked() { return std::getenv("ENCODER_FAULT_SWEEP_EVERY_POSITION") != nullptr; }

TEST_F(FaultSweep, EveryPositionLineFamilyActionsStayTruthful)
{
    if (!EveryPositionAsked())
        GTEST_SKIP() << "run by its own CTest label";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Line;
    everyPosition = true;
    sweep();
}

TEST_F(FaultSweep, EveryPositionRegisterFamilyActionsStayTruthful)
{
    if (!EveryPositionAsked() || !ToolVariant)
        GTEST_SKIP() << "run by its own CTest label, in the programming-tool builds";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Register;
    everyPosition = true;
    sweep();
}

} // namespace

/*
 * Runs the configuration page's three actions on a simulated bench with one line encoder, puts one
 * fault at a chosen point of an action and checks what holds afterwards. Measure runs an action
 * fault-free on its own SweepBench to get an ActionSize. Inject turns that size and a Strike into
 * a position: either the n-th driver write or read in the fault plan, or the n-th decoded frame
 * through a FrameStriker. RunConfiguration, RunCalibration and RunReadOut drive the global Form1
 * through its buttons and timers, and each Check function records every broken expectation into
 * Findings instead of stopping. Clear removes the fault plan, the striker and the encoder state
 * that Inject changed.
 */
#pragma once
// The configuration page's actions as a technician runs them, the faults the
// bench can inject into them, and what must hold afterwards: the pieces of the
// tuning fault sweep, for any sweep that wants these actions.
//
//     tuning_sweep::SweepBench desk(caseNumber);   // bench, encoder, window, log file
//     tuning_sweep::Inject(desk, Fault::NoEncoder, Strike::Middle, size);
//     tuning_sweep::RunConfiguration(desk);
//     tuning_sweep::CheckConfiguration(desk, findings);
#include "tests/tuning/TuningFixture.h"

#include "window/BuildSettings.h"
#include "kit/BenchDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tuning_sweep {

enum class Action { Configure, Calibrate, ReadOut };
// Inject sets each fault and Clear undoes it; the two driver faults live in the bench's fault
// plan, the others in the encoder or in a FrameStriker.
enum class Fault {
    DriverWriteError,
    DriverReadError,
    ShortRead,
    EmptyRead,  // nothing within the read time-out
    NoEncoder,  // gone from that transaction on: no replies, writes not taken
    BusyMicrocontroller,
    DistortedReply,
    LateReply,
    IgnoresWrites,
    ForgetsAtPowerCycle,
    NeverSettles,
};
enum class Strike { First, Middle, Last };

// The switch has no default, so any value it does not name falls through to the "?" after it;
// FaultName and StrikeName work the same way.
inline const char *ActionName(Action action)
{
    switch (action) {
    case Action::Configure: return "configure";
    case Action::Calibrate: return "calibrate";
    case Action::ReadOut: return "read-out";
    }
    return "?";
}

inline const char *FaultName(Fault fault)
{
    switch (fault) {
    case Fault::DriverWriteError: return "driver error on write";
    case Fault::DriverReadError: return "driver error on read";
    case Fault::ShortRead: return "short read";
    case Fault::EmptyRead: return "empty read (time-out)";
    case Fault::NoEncoder: return "no encoder";
    case Fault::BusyMicrocontroller: return "busy microcontroller";
    case Fault::DistortedReply: return "distorted reply";
    case Fault::LateReply: return "late reply";
    case Fault::IgnoresWrites: return "register ignores writes";
    case Fault::ForgetsAtPowerCycle: return "register forgets at power cycle";
    case Fault::NeverSettles: return "value never settles";
    }
    return "?";
}

inline const char *StrikeName(Strike strike)
{
    switch (strike) {
    case Strike::First: return "first";
    case Strike::Middle: return "middle";
    case Strike::Last: return "last";
    }
    return "?";
}

inline constexpr std::uint16_t WindowBase = 0x8040;
inline constexpr std::uint16_t FirstConfigured = 0x8044;
// 36 registers from 0x8044 end before 0x8068, the same span as ConfiguredRegisterEnd −
// ConfiguredRegisterBegin.
inline constexpr unsigned ConfiguredCount = 36;
// The inclusive upper bound of the addresses that SetNoEncoder write-protects.
inline constexpr std::uint16_t CommandByte = 0x80B0;
// CheckConfiguration compares the last Memo3 line to this text exactly, trailing space included.
inline const std::string FailureVerdict = "Configurazione errata, ripetere l'operazione ";
// A label showing just its name has no value yet, and CheckCalibration skips such labels.
inline const char *const CalibrationNames[CalibrationTrackCount] = {"DGAIN", "DOFFS", "DOFFC", "DPH",
                                                             "AGAIN", "AOFFS", "AOFFC"};
// Where each result is read, and how its label starts once it has a value.
inline constexpr std::uint16_t CalibrationAddresses[CalibrationTrackCount] = {0x806C, 0x806E, 0x8070, 0x8072,
                                                                             0x8074, 0x8075, 0x8076};
inline const char *const CalibrationLabelPrefixes[CalibrationTrackCount] = {"DGAIN...", "DOFFS...", "DOFFC...", "DPH...",
                                                                     "AGAIN...", "AOFFS...", "AOFFC..."};

// Only for addresses from 0x8044 to 0x8067: 0x804A gives ConfiguredBytes[6], and any address
// outside that range indexes past the array.
inline std::uint8_t ImageByte(std::uint16_t address) { return ConfiguredBytes[address - FirstConfigured]; }

// Runs a callback once the encoder has decoded a given number of frames, and
// another once it has decoded one more: a fault switched on for exactly one
// transaction, or from one on.
class FrameStriker : public bench::WireDevice {
public:
    // Holds a reference to the encoder, which must outlive the striker; an empty on or off
    // callback is simply skipped.
    FrameStriker(const bench::LineEncoder &encoder, unsigned frame, std::function<void()> on,
                 std::function<void()> off)
        : encoder_(encoder), frame_(frame), on_(std::move(on)), off_(std::move(off))
    {
    }
    // Polling on every bridge change checks the frame count as the transactions pass on the wires.
    void bridgeChanged(bench::Nanos, bench::BridgeLines) override { poll(); }
    // It never pulls the data line, so attaching it leaves the bus traffic unchanged.
    bool pullsDataLow(bench::Nanos) override { return false; }
    // With frame 5, on runs once five frames are decoded, so it covers the sixth transaction, and
    // off runs once a sixth is done; the two flags let each callback run at most once. If the
    // count already exceeds frame at the first poll, both run in that poll, on first.
    void poll()
    {
        const unsigned decoded = encoder_.framesDecoded();
        if (!armed_ && decoded >= frame_) {
            armed_ = true;
            if (on_)
                on_();
        }
        if (armed_ && !disarmed_ && decoded > frame_) {
            disarmed_ = true;
            if (off_)
                off_();
        }
    }

private:
    const bench::LineEncoder &encoder_;
    unsigned frame_;
    std::function<void()> on_;
    std::function<void()> off_;
    bool armed_ = false;
    bool disarmed_ = false;
};

// One bench, encoder, window and working directory; gone with the case.
class SweepBench {
public:
    // The encoder is moved into the bench's wires while a raw pointer is kept for the checks, and
    // it reports to log.
    explicit SweepBench(int caseNumber)
    {
        bench.addKit();
        InstallBenchDriver(bench);
        auto owned = std::make_unique<bench::LineEncoder>(&log);
        encoder = owned.get();
        bench.wires().attach(std::move(owned), bench.now());
        // Each encoder ends its calibration on word values of its own.
        for (int i = 0; i < CalibrationTrackCount; ++i) {
            // Only word results are shifted, by 7 × (caseNumber % 40): case 3 adds 21, as does
            // case 43, and case 0, used by Measure, keeps the encoder's own targets.
            if (bench::InterpolatorCalibration::resultIsWord(i))
                encoder->calibration().setTarget(
                    i, static_cast<std::uint16_t>(encoder->calibration().target(i) + 7 * (caseNumber % 40)));
        }
        // The working directory becomes the temporary one before the form exists, and the log file
        // is created there empty, which CheckCalibration reads as no record written.
        previousDirectory = QDir::currentPath();
        QDir::setCurrent(directory.path());
        QFile file(QString::fromLatin1(CalibrationLogFileName));
        if (file.open(QIODevice::WriteOnly))
            file.close();
        CreateForm1();
        // The programming tool starts on the register family: the page's encoder is a line one.
        if (ToolVariant)
            Form1->ComboBox1->SetItemIndex(0);
        // Clicked before the decoded log is cleared, so its traffic reaches none of the checks.
        Form1->Button2Click(Form1->Button2);
        log.clear();
        // Only the measuring run needs the driver calls.
        bench.callLog().setEnabled(false);
    }
    // The striker is detached while the bench still holds it on its wires, and the form is
    // destroyed before the driver it uses is removed.
    ~SweepBench()
    {
        if (striker)
            bench.wires().detach(*striker);
        DestroyForm1();
        RemoveBenchDriver();
        QDir::setCurrent(previousDirectory);
    }
    SweepBench(const SweepBench &) = delete;
    SweepBench &operator=(const SweepBench &) = delete;

    // The first poll runs at once, so a frame count already reached arms the fault before the
    // action starts; frame 0 does so in every case.
    void strikeAtFrame(unsigned frame, std::function<void()> on, std::function<void()> off = {})
    {
        striker = std::make_unique<FrameStriker>(*encoder, frame, std::move(on), std::move(off));
        bench.wires().attach(*striker, bench.now());
        striker->poll();
    }
    // "<missing>" tells an absent file apart from the empty one the constructor leaves.
    std::string logFile() const
    {
        QFile file(QString::fromLatin1(CalibrationLogFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    bench::Bench bench;
    bench::DecodedLog log;
    bench::LineEncoder *encoder = nullptr;
    // At most one striker at a time; Clear detaches it and drops it.
    std::unique_ptr<FrameStriker> striker;
    QTemporaryDir directory;
    QString previousDirectory;
};

// Copies Memo3's lines, so the checks see a fixed snapshot.
inline std::vector<std::string> Memo3()
{
    std::vector<std::string> lines;
    for (const QString &line : Form1->Memo3->Lines())
        lines.push_back(line.toStdString());
    return lines;
}

inline bool Contains(const std::vector<std::string> &lines, const std::string &text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// --- the actions, as a technician runs them ------------------------------

inline void StopCalibrationIfRunning()
{
    // Button13 is clicked here only while Timer2 runs, to end the run; RunCalibration clicks it
    // with Timer2 off to start one.
    if (Form1->Timer2->Enabled())
        Form1->Button13Click(Form1->Button13);
}

// Button12, the prompt, a power cycle, "FATTO", the verification and verdict.
inline void RunConfiguration(SweepBench &desk)
{
    TForm1 &form = *Form1;
    StopCalibrationIfRunning();
    // CheckBox1 is set, so a verified configuration goes on to the calibration.
    form.CheckBox1->setChecked(true);
    form.Button12Click(form.Button12);
    // Ticks go on while Timer3 runs, for at most 400; a run still going after that is left
    // running, for CheckConfiguration to report.
    for (int tick = 0; tick < 400 && form.Timer3->Enabled(); ++tick) {
        form.Timer3Timer(form.Timer3);
        // At step 4, with the prompt shown, the technician power-cycles the encoder and presses
        // the button that answers the prompt.
        if (ConfigStep == 4 && IsShown(form.Panel4)) {
            desk.bench.powerCycleEncoders();
            form.Button16Click(form.Button16);
        }
    }
}

struct CalibrationOutcome {
    // The defaults describe a run that never reached the serial prompt, so such a run passes the
    // empty-field check.
    bool concluded = false;
    bool serialFieldEmpty = true;
};

// Button13, the ticks until the run concludes, the serial number and the
// ticks until the record is written; a run that does not get there is stopped.
inline CalibrationOutcome RunCalibration(int maxTicks)
{
    TForm1 &form = *Form1;
    CalibrationOutcome outcome;
    StopCalibrationIfRunning();
    form.Button13Click(form.Button13);
    // The loop ends when the prompt (Panel7) shows, when Timer2 stops, or after maxTicks.
    for (int tick = 0; tick < maxTicks && form.Timer2->Enabled() && !IsShown(form.Panel7); ++tick)
        form.Timer2Timer(form.Timer2);
    if (IsShown(form.Panel7)) {
        outcome.concluded = true;
        // Read before the entry is typed: a filled field means an earlier number was left there.
        outcome.serialFieldEmpty = form.Edit5->text().isEmpty();
        // Eight characters get the leading 1, so the record carries 112345678, as ExpectedRecord
        // expects.
        form.Edit5->setText(QStringLiteral("12345678"));
        form.Button17Click(form.Button17);
        for (int tick = 0; tick < 40 && form.Timer2->Enabled(); ++tick)
            form.Timer2Timer(form.Timer2);
    }
    // Whatever happened, no run outlasts the action.
    StopCalibrationIfRunning();
    return outcome;
}

inline void RunReadOut() { Form1->Button10Click(Form1->Button10); }

// --- what must hold --------------------------------------------------------

class Findings {
public:
    // Collects each broken expectation and goes on, so one run can report several.
    void require(bool holds, const std::string &what)
    {
        if (!holds)
            broken_.push_back(what);
    }
    bool held() const { return broken_.empty(); }
    // One indented line per finding, each starting with a line break; the text is empty when
    // everything held.
    std::string text() const
    {
        std::string all;
        for (const std::string &line : broken_)
            all += "\n  " + line;
        return all;
    }

private:
    std::vector<std::string> broken_;
};

// The replies the encoder gave at an address, as the decoded log shows them.
inline std::vector<unsigned> RepliesAt(const bench::DecodedLog &log, std::uint16_t address)
{
    // Values are kept in log order, so back() is the encoder's latest reply at that address; the
    // list is empty if it never answered there.
    std::vector<unsigned> values;
    for (const bench::DecodedEvent &event : log.events())
        if (event.kind == bench::DecodedKind::LineRead && event.address == address)
            values.push_back(event.value);
    return values;
}

// "reg.0x8046 -> 0A" lines: address and value; unread lines are not values.
struct RegisterLine {
    unsigned address;
    unsigned value;
};
// sscanf returns 2 only when nothing follows the two hex digits: extra text fills tail and gives
// 3, and an error line fails on the "reg." prefix. "reg.0x8046 -> 0A" gives {0x8046, 0x0A}.
inline std::vector<RegisterLine> RegisterLines(const std::vector<std::string> &lines)
{
    std::vector<RegisterLine> found;
    for (const std::string &line : lines) {
        unsigned address = 0;
        unsigned value = 0;
        char tail = 0;
        if (std::sscanf(line.c_str(), "reg.0x%4X -> %2X%c", &address, &value, &tail) == 2)
            found.push_back({address, value});
    }
    return found;
}

// For each of the 36 registers, both the live byte and the stored copy must match; the first
// mismatch ends the search with false.
inline bool SetHeldByEncoder(const bench::LineEncoder &encoder)
{
    for (unsigned i = 0; i < ConfiguredCount; ++i) {
        const auto address = static_cast<std::uint16_t>(FirstConfigured + i);
        if (encoder.peek(address) != ConfiguredBytes[i] || encoder.memory().storedByte(address) != ConfiguredBytes[i])
            return false;
    }
    return true;
}

inline void CheckConfiguration(SweepBench &desk, Findings &findings)
{
    const std::vector<std::string> lines = Memo3();
    findings.require(!Form1->Timer3->Enabled(), "the sequencer did not end");
    const std::string last = lines.empty() ? "" : lines.back();
    // Failure is known only by the last line, success by any of three texts, and exactly one of
    // the two must hold.
    const bool failed = last == FailureVerdict;
    const bool succeeded = Contains(lines, "Taratura attivata") ||
                           Contains(lines, "Configurazione verificata... ok ") ||
                           last == "Taratura non avviata: linea di controllo non commutata";
    findings.require(failed != succeeded, "the run ended without a clear verdict: \"" + last + "\"");
    if (succeeded) {
        findings.require(SetHeldByEncoder(*desk.encoder), "success shown, but the encoder does not hold the set");
        // Held means held once the encoder is switched off and on again.
        desk.bench.powerCycleEncoders();
        findings.require(SetHeldByEncoder(*desk.encoder), "success shown, but the encoder loses the set at a power cycle");
    }
    if (failed)
        findings.require(!Form1->Timer2->Enabled(), "a failed configuration started the calibration");
    // Every register line shows what the encoder answered there.
    for (const RegisterLine &line : RegisterLines(lines)) {
        // Any reply at that address counts, not only the last one.
        const std::vector<unsigned> replies = RepliesAt(desk.log, static_cast<std::uint16_t>(line.address));
        findings.require(std::find(replies.begin(), replies.end(), line.value) != replies.end(),
                         Hex("reg.0x%04X", line.address) + " shows a value the encoder never answered");
    }
    // Only the set itself is ever written to the window.
    for (const bench::DecodedEvent &event : desk.log.events()) {
        // Writes outside 0x8044 to 0x8067 are not checked here.
        if (event.kind != bench::DecodedKind::LineWrite || event.address < FirstConfigured ||
            event.address >= FirstConfigured + ConfiguredCount)
            continue;
        findings.require(event.value == ImageByte(event.address),
                         Hex("0x%04X", event.address) + " was written with a value not in the set");
    }
}

// Timestamp and serial are fixed text, so the record matches only with a time source giving that
// moment and the serial entry 12345678; word tracks are read with peekWord, the others with peek.
inline std::string ExpectedRecord(const bench::LineEncoder &encoder)
{
    std::string record = "\n2024/3/7 9:5:3;112345678;";
    for (int i = 0; i < CalibrationTrackCount; ++i) {
        const std::uint16_t address = bench::InterpolatorCalibration::resultAddress(i);
        const unsigned value =
            bench::InterpolatorCalibration::resultIsWord(i) ? encoder.peekWord(address) : encoder.peek(address);
        record += std::to_string(value) + ";";
    }
    return record;
}

inline void CheckCalibration(const SweepBench &desk, const CalibrationOutcome &outcome, Findings &findings)
{
    const std::vector<std::string> lines = Memo3();
    // The constructor leaves the file empty, so any content is an appended record.
    const std::string file = desk.logFile();
    const bool concludedShown = Contains(lines, "Taratura conclusa correttamente");
    findings.require(concludedShown == outcome.concluded, "the conclusion text and the serial prompt disagree");
    findings.require(outcome.serialFieldEmpty, "the serial field held an earlier encoder's number");
    // A record only after a conclusion, and then with the values the encoder holds.
    if (!file.empty()) {
        findings.require(concludedShown, "a record was appended without a concluded run");
        // The file must equal exactly one record, starting with the line break that an empty file
        // gets.
        findings.require(file == ExpectedRecord(*desk.encoder),
                         "the record is not the encoder's values: " + file + " vs " + ExpectedRecord(*desk.encoder));
    }
    // A label shows either no value or the encoder's last answer there.
    TLabel *const labels[] = {Form1->Label11, Form1->Label15, Form1->Label23, Form1->Label24,
                              Form1->Label25, Form1->Label26, Form1->Label27};
    for (int i = 0; i < CalibrationTrackCount; ++i) {
        const std::string shown = labels[i]->text().toStdString();
        if (shown == CalibrationNames[i])
            continue;
        const std::vector<unsigned> replies = RepliesAt(desk.log, CalibrationAddresses[i]);
        const std::string answered =
            replies.empty() ? "<none>" : CalibrationLabelPrefixes[i] + Hex("%04X", replies.back());
        findings.require(shown == answered, "label " + shown + " is not the last answer " + answered);
    }
}

// previous starts at 0, so the first line passes the order test, and each later address must be
// strictly higher than the one before it.
inline void CheckReadOut(const SweepBench &desk, Findings &findings)
{
    unsigned previous = 0;
    for (const RegisterLine &line : RegisterLines(Memo3())) {
        findings.require(line.address > previous && line.address >= ReadOutFirstAddress &&
                             line.address <= ReadOutLastAddress,
                         Hex("reg.0x%04X", line.address) + " out of order or out of range");
        // Compared with what the encoder holds now, not with its replies.
        const unsigned held = desk.encoder->peek(static_cast<std::uint16_t>(line.address));
        findings.require(line.value == held, Hex("reg.0x%04X", line.address) + Hex(" shows %02X", line.value) +
                                                 Hex(", the encoder holds %02X", held));
        previous = line.address;
    }
    // Any write in the decoded log fails this check, so the log must hold only the read-out's
    // traffic.
    findings.require(std::none_of(desk.log.events().begin(), desk.log.events().end(),
                                  [](const bench::DecodedEvent &event) {
                                      return event.kind == bench::DecodedKind::LineWrite;
                                  }),
                     "the read-out wrote to the encoder");
}

// --- faults ----------------------------------------------------------------

// How many transactions and driver calls an action takes without a fault.
struct ActionSize {
    // Counted by Measure from a fault-free run; calibrationTicks is set only for the calibration.
    unsigned frames = 0;
    unsigned writes = 0;
    unsigned reads = 0;
    int calibrationTicks = 0;
};

// Counts only calls made while the call log is enabled, which Measure switches on and the
// constructor switches off.
inline unsigned CountCalls(SweepBench &desk, bench::DriverOp op)
{
    unsigned count = 0;
    for (const bench::DriverCall &call : desk.bench.callLog().calls())
        count += call.op == op ? 1 : 0;
    return count;
}

// For a count of 36, First gives 0, Middle 18 and Last 35; a count of 0 gives 0 for each strike.
inline unsigned Position(Strike strike, unsigned count)
{
    switch (strike) {
    case Strike::First: return 0;
    case Strike::Middle: return count / 2;
    case Strike::Last: return count == 0 ? 0 : count - 1;
    }
    return 0;
}

// The configured register, or the calibration value, the fault is about.
inline std::uint16_t StruckRegister(Strike strike) { return static_cast<std::uint16_t>(FirstConfigured + Position(strike, ConfiguredCount)); }

// Missing replies plus write protection on every address from 0x8040 to 0x80B0; passing false
// undoes both.
inline void SetNoEncoder(bench::LineEncoder &encoder, bool gone)
{
    encoder.setReplyFault(gone ? bench::ReplyFault::Missing : bench::ReplyFault::None);
    for (std::uint32_t address = WindowBase; address <= CommandByte; ++address)
        encoder.setWriteProtected(static_cast<std::uint16_t>(address), gone);
}

// Puts the fault in place for the coming action.
inline void Inject(SweepBench &desk, Fault fault, Strike strike, const ActionSize &size)
{
    bench::LineEncoder &encoder = *desk.encoder;
    bench::FaultPlan &plan = desk.bench.faults();
    // The fault is placed by the strike within the frame count from Measure.
    const unsigned frame = Position(strike, size.frames);
    // Driver faults at a read strike the reply of the frame before them.
    const unsigned readFrame = frame + 1;
    switch (fault) {
    case Fault::DriverWriteError:
        // As in the read-out tests, the last argument counts the calls let through before the
        // failure, so Middle over 36 writes fails the 19th.
        plan.failNext(bench::DriverOp::Write, bench::usb::IoError, 1, Position(strike, size.writes));
        break;
    case Fault::DriverReadError:
        plan.failNext(bench::DriverOp::Read, bench::usb::IoError, 1, Position(strike, size.reads));
        break;
    case Fault::ShortRead:
        // The read fault enters the plan only once the frame count is reached, so earlier reads
        // are untouched.
        desk.strikeAtFrame(readFrame, [&plan] { plan.shortenReads(1, 10); });
        break;
    case Fault::EmptyRead:
        desk.strikeAtFrame(readFrame, [&plan] { plan.timeOutReads(1); });
        break;
    case Fault::NoEncoder:
        // There is no off callback, so the encoder stays gone until Clear.
        desk.strikeAtFrame(frame, [&encoder] { SetNoEncoder(encoder, true); });
        break;
    case Fault::BusyMicrocontroller:
        desk.strikeAtFrame(frame, [&encoder] { encoder.setBusyForPolls(11); });
        break;
    case Fault::DistortedReply:
        // Off runs once the next frame is decoded, so only one transaction is distorted; LateReply
        // works the same way.
        desk.strikeAtFrame(frame, [&encoder] { encoder.setReplyFault(bench::ReplyFault::Distorted); },
                           [&encoder] { encoder.setReplyFault(bench::ReplyFault::None); });
        break;
    case Fault::LateReply:
        desk.strikeAtFrame(frame, [&encoder] { encoder.setReplyFault(bench::ReplyFault::Late); },
                           [&encoder] { encoder.setReplyFault(bench::ReplyFault::None); });
        break;
    case Fault::IgnoresWrites: {
        // The register holds something else in both copies and takes no write.
        const std::uint16_t address = StruckRegister(strike);
        // XOR with 0x5A changes any byte; for example, 0x6C becomes 0x36.
        const auto wrong = static_cast<std::uint8_t>(ImageByte(address) ^ 0x5A);
        encoder.poke(address, wrong);
        encoder.memory().setStoredByte(address, wrong);
        // Both copies hold the wrong byte and writes are refused, so no configuration can set this
        // register.
        encoder.setWriteProtected(address, true);
        break;
    }
    case Fault::ForgetsAtPowerCycle: {
        const std::uint16_t address = StruckRegister(strike);
        encoder.setRevertOnPowerCycle(address, static_cast<std::uint8_t>(ImageByte(address) ^ 0x5A));
        // Outside the configuration nothing else power-cycles the encoder.
        desk.bench.powerCycleEncoders();
        break;
    }
    case Fault::NeverSettles:
        // The track is placed over the seven tracks: First gives 0, Middle 3 and Last 6.
        encoder.calibration().setNeverSettles(static_cast<int>(Position(strike, CalibrationTrackCount)), true);
        break;
    }
}

inline void Clear(SweepBench &desk, Fault fault, Strike strike)
{
    bench::LineEncoder &encoder = *desk.encoder;
    // The fault plan and any striker go for every fault; the switch undoes only what each fault
    // changed in the encoder.
    desk.bench.faults().clear();
    if (desk.striker) {
        desk.bench.wires().detach(*desk.striker);
        desk.striker.reset();
    }
    switch (fault) {
    case Fault::NoEncoder:
        SetNoEncoder(encoder, false);
        break;
    case Fault::BusyMicrocontroller:
        encoder.setBusyForPolls(0);
        break;
    case Fault::DistortedReply:
    case Fault::LateReply:
        encoder.setReplyFault(bench::ReplyFault::None);
        break;
    case Fault::IgnoresWrites:
        // Only the protection is lifted, and the wrong byte stays until something writes the
        // register.
        encoder.setWriteProtected(StruckRegister(strike), false);
        break;
    case Fault::ForgetsAtPowerCycle:
        // Reverting to the right value is no fault any more.
        encoder.setRevertOnPowerCycle(StruckRegister(strike), ImageByte(StruckRegister(strike)));
        break;
    case Fault::NeverSettles:
        encoder.calibration().setNeverSettles(static_cast<int>(Position(strike, CalibrationTrackCount)), false);
        break;
    // The driver, short-read and empty-read faults live only in the fault plan, which is already
    // cleared above.
    default:
        break;
    }
}

// --- the sweep ---------------------------------------------------------------

// Runs an action with nothing injected, on a fresh desk, and measures it.
inline ActionSize Measure(Action action)
{
    // Case 0 keeps the encoder's own targets, and the desk, with its temporary directory, is gone
    // when Measure returns.
    SweepBench desk(0);
    desk.bench.callLog().setEnabled(true);
    desk.bench.callLog().clear();
    desk.log.clear();
    // Frames are counted as a difference, since the constructor's own traffic is already in the
    // count.
    const unsigned framesBefore = desk.encoder->framesDecoded();
    ActionSize size;
    switch (action) {
    case Action::Configure:
        RunConfiguration(desk);
        break;
    case Action::Calibrate: {
        TForm1 &form = *Form1;
        form.Button13Click(form.Button13);
        // calibrationTicks counts the ticks until the serial prompt, at most 400.
        while (size.calibrationTicks < 400 && !IsShown(form.Panel7)) {
            form.Timer2Timer(form.Timer2);
            ++size.calibrationTicks;
        }
        form.Edit5->setText(QStringLiteral("12345678"));
        form.Button17Click(form.Button17);
        // One tick follows once the serial number is confirmed.
        form.Timer2Timer(form.Timer2);
        break;
    }
    case Action::ReadOut:
        RunReadOut();
        break;
    }
    size.frames = desk.encoder->framesDecoded() - framesBefore;
    size.writes = CountCalls(desk, bench::DriverOp::Write);
    size.reads = CountCalls(desk, bench::DriverOp::Read);
    return size;
}

} // namespace tuning_sweep

#pragma once
// What the emulated encoders understood from the wires, in the order they
// understood it. Tests assert on this rather than on pin levels: it is the
// encoder's own view of the traffic, so a tool-side fault shows as a missing,
// wrong or extra entry.
#include "bench/CommandBacklog.h"
#include "bench/VirtualClock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class DecodedKind : std::uint8_t {
    LineRead,          // pulse-width read frame; value = what the encoder replied
    LineWrite,         // pulse-width write frame; value = the 16 data bits
    BusStart,
    BusRepeatedStart,  // start while a transaction was open (no stop before it)
    BusByte,           // one byte on the two-wire bus with its acknowledge
    BusStop,
    BusViolation,      // the master broke the bus timing (see BusViolationKind)
    QuietViolation,    // a transaction began while the encoder keeps the bus quiet (see QuietRule)
};

// The quiet windows of the encoder's timing contract: after these the
// encoder is storing or settling and no transaction may begin until the
// window has passed (measured from the start of the transaction that opened
// it to the start of the next one).
enum class QuietRule : std::uint8_t {
    AfterLineWrite,             // 100 ms after a line write frame
    AfterCommit,                // 300 ms after a code-4 write (only the commit's repeated code 4 may follow)
    AfterControlRegisterWrite,  // 300 ms after a byte written to register 32
};

// The host's waits begin when its write returns, a little before the stream
// reaches the pins: a transaction may come this much early and still kept the wait.
inline constexpr Nanos kQuietTolerance = 1 * kNanosPerMilli;
inline constexpr Nanos kQuietAfterLineWrite = 100 * kNanosPerMilli;
inline constexpr Nanos kQuietAfterCommit = 300 * kNanosPerMilli;
inline constexpr Nanos kQuietAfterControlRegisterWrite = 300 * kNanosPerMilli;
Nanos quietWindowOf(QuietRule rule);

// Two-wire timing the target checks against the fast-mode minima, and data
// changes a target cannot tell apart from a start or a stop.
enum class BusViolationKind : std::uint8_t {
    DataChangeWithRisingClock,  // data and clock rose/changed together: set-up time 0
    StartOrStopInsideByte,      // data changed under a high clock after two bits of a byte or in its 9th clock
    StartHold,                  // start to the next falling clock edge below 0.6 us
    StopSetUp,                  // rising clock edge to the stop below 0.6 us
    ClockLow,                   // below 1.3 us
    ClockHigh,                  // below 0.6 us
};

// The fast-mode minima, in ns, of the timed kinds.
inline constexpr Nanos kMinStartHold = 600, kMinStopSetUp = 600, kMinClockLow = 1300, kMinClockHigh = 600;

struct DecodedEvent {
    Nanos time = 0;
    DecodedKind kind = DecodedKind::LineRead;
    // Line frames.
    std::uint8_t command = 0;
    std::uint16_t address = 0;
    std::uint16_t value = 0;
    // Bus bytes.
    std::uint8_t byte = 0;
    bool acknowledged = false;   // someone pulled the data line in the 9th clock
    bool sentByTarget = false;   // the encoder drove this byte (a read)
    // Bus violations.
    BusViolationKind violation = BusViolationKind::DataChangeWithRisingClock;
    Nanos measured = 0;          // the time that was too short
    // Quiet-window violations (with the frame fields when a line frame broke it).
    QuietRule quietRule = QuietRule::AfterLineWrite;
    bool lineFrameBrokeQuiet = false;
    bool notTaken = false;       // a line frame the encoder ignored: no reply, nothing written

    bool operator==(const DecodedEvent &) const = default;
};

class DecodedLog {
public:
    DecodedLog() { events_.reserve(256); }

    void lineRead(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t reply);
    void lineWrite(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t data);
    // A frame the microcontroller decoded but did not take (it was storing).
    void lineFrameNotTaken(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t data);
    // Inline: the two-wire target adds one per byte it decodes. Entries are
    // filled where they lie: one built aside, field by field, and copied in
    // whole stalls on reading back what was just written.
    void busStart(Nanos t, bool repeated)
    {
        DecodedEvent &event = events_.emplace_back();
        event.time = t;
        event.kind = repeated ? DecodedKind::BusRepeatedStart : DecodedKind::BusStart;
    }
    void busByte(Nanos t, std::uint8_t byte, bool acknowledged, bool sentByTarget)
    {
        DecodedEvent &event = events_.emplace_back();
        event.time = t;
        event.kind = DecodedKind::BusByte;
        event.byte = byte;
        event.acknowledged = acknowledged;
        event.sentByTarget = sentByTarget;
    }
    void busStop(Nanos t)
    {
        DecodedEvent &event = events_.emplace_back();
        event.time = t;
        event.kind = DecodedKind::BusStop;
    }
    void busViolation(Nanos t, BusViolationKind kind, Nanos measured = 0);
    // A line frame (command, address) or, without one, a bus start began `gap`
    // after the transaction that opened the rule's window.
    void quietViolation(Nanos t, QuietRule rule, Nanos gap);
    void quietViolationByFrame(Nanos t, QuietRule rule, Nanos gap, std::uint8_t command, std::uint16_t address);

    // Reading the log first has the bridges of the devices logging into it
    // run what they were written.
    const std::vector<DecodedEvent> &events() const { catchUp(); return events_; }
    bool empty() const { catchUp(); return events_.empty(); }
    std::size_t size() const { catchUp(); return events_.size(); }
    void clear() { catchUp(); events_.clear(); }
    // A device logging here was attached to wires with this backlog (or detached: unlinked).
    void linkBacklog(const CommandBacklogLink &link);
    void unlinkBacklog(const CommandBacklogLink &link);

    // One line per entry group: a line frame is "W 0x8046=0x1234" (byte
    // commands print two digits, word commands four) or "R 0x80B0 -> 0x00",
    // one not taken "R 0x8052 not taken (storing)";
    // a bus transaction is "S A0+ 11+ 55+ P" where "+" is an acknowledge,
    // "-" none and "r" marks a byte the encoder sent; a repeated start opens
    // a line of its own: "Sr A1+ r30-"; a timing violation is a line of its
    // own starting with "!" (see violations()).
    std::vector<std::string> lines() const;
    // lines() joined with '\n'.
    std::string text() const;
    // Only the violations, one line each, as lines() prints them:
    // "! start hold 200 ns < 600 ns", "! data change at a rising clock edge".
    std::vector<std::string> violations() const;
    // The quiet-window violations, one line each (not part of lines(): they
    // are about time, not traffic): "! R 0x8052 began 59.3 ms after a line
    // write (quiet 100 ms)", "! start began 1.8 ms after a write to register 32
    // (quiet 300 ms)".
    std::vector<std::string> quietViolations() const;

private:
    void catchUp() const
    {
        for (const CommandBacklogLink &link : backlogs_)
            CatchUp(link);
    }

    std::vector<DecodedEvent> events_;
    std::vector<CommandBacklogLink> backlogs_; // one entry per attached device
};

// The text of one bus violation as lines() prints it.
std::string describeViolation(const DecodedEvent &event);

// The text of one quiet-window violation as quietViolations() prints it.
std::string describeQuietViolation(const DecodedEvent &event);

// The text of one line frame as lines() prints it.
std::string describeLineFrame(const DecodedEvent &event);

} // namespace bench

/*
 * Collects what the emulated encoders decoded as a flat list of events and turns it back into the
 * text tests compare against. The recording methods each append one entry and fill it in place.
 * The readers first run catchUp() so that every linked device backlog has logged its pending
 * traffic. lines() then folds bus tokens into one line per transaction, violations() and
 * quietViolations() pick out single kinds, and text() joins lines().
 */
#include "bench/encoders/DecodedLog.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {

namespace {

// Command bit 0x20 marks the byte forms (0xA0 write, 0xE0 read); the word forms 0x80 and 0xC0 lack
// it.
bool isByteCommand(std::uint8_t command) { return (command & 0x20) != 0; }

std::string hex(unsigned value, int digits)
{
    char buffer[16];
    // Zero-padded upper-case hex: hex(0x8046, 4) gives "0x8046" and hex(0x5, 2) gives "0x05".
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

std::string busByteText(const DecodedEvent &event)
{
    char buffer[8];
    // A target-sent byte 0x30 with no acknowledge prints "r30-"; a master byte 0xA0 that was
    // acknowledged prints "A0+". At most five characters with the terminator, so the buffer is
    // ample.
    std::snprintf(buffer, sizeof buffer, "%s%02X%c", event.sentByTarget ? "r" : "",
                  event.byte, event.acknowledged ? '+' : '-');
    return buffer;
}

} // namespace

void DecodedLog::lineRead(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t reply)
{
    DecodedEvent &event = events_.emplace_back();
    event.time = t;
    event.kind = DecodedKind::LineRead;
    event.command = command;
    event.address = address;
    event.value = reply;
}

void DecodedLog::lineWrite(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    DecodedEvent &event = events_.emplace_back();
    event.time = t;
    event.kind = DecodedKind::LineWrite;
    event.command = command;
    event.address = address;
    event.value = data;
}

void DecodedLog::lineFrameNotTaken(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    // Bit 0x40 marks the read commands (0xC0, 0xE0); a read that was not taken got no reply, so
    // its value is logged as 0.
    if ((command & 0x40) != 0)
        lineRead(t, command, address, 0);
    else
        lineWrite(t, command, address, data);
    // The entry just appended by lineRead or lineWrite is the one flagged.
    events_.back().notTaken = true;
}

void DecodedLog::busViolation(Nanos t, BusViolationKind kind, Nanos measured)
{
    DecodedEvent &event = events_.emplace_back();
    event.time = t;
    event.kind = DecodedKind::BusViolation;
    event.violation = kind;
    event.measured = measured;
}

std::string describeViolation(const DecodedEvent &event)
{
    // For example, a clock low of 900 ns prints "! clock low 900 ns < 1300 ns".
    const auto timed = [&](const char *what, Nanos minimum) {
        return std::string("! ") + what + " " + std::to_string(event.measured) + " ns < " + std::to_string(minimum)
             + " ns";
    };
    switch (event.violation) {
    case BusViolationKind::DataChangeWithRisingClock: return "! data change at a rising clock edge";
    case BusViolationKind::StartOrStopInsideByte: return "! start or stop inside a byte";
    case BusViolationKind::StartHold: return timed("start hold", kMinStartHold);
    case BusViolationKind::StopSetUp: return timed("stop set-up", kMinStopSetUp);
    case BusViolationKind::ClockLow: return timed("clock low", kMinClockLow);
    case BusViolationKind::ClockHigh: return timed("clock high", kMinClockHigh);
    }
    // Reached only for a value outside the enumerators.
    return "! ?";
}

Nanos quietWindowOf(QuietRule rule)
{
    switch (rule) {
    case QuietRule::AfterLineWrite: return kQuietAfterLineWrite;
    case QuietRule::AfterCommit: return kQuietAfterCommit;
    case QuietRule::AfterControlRegisterWrite: return kQuietAfterControlRegisterWrite;
    }
    // Only for a value outside the enumerators: a zero window.
    return 0;
}

void DecodedLog::quietViolation(Nanos t, QuietRule rule, Nanos gap)
{
    DecodedEvent &event = events_.emplace_back();
    event.time = t;
    event.kind = DecodedKind::QuietViolation;
    event.quietRule = rule;
    event.measured = gap;
}

void DecodedLog::quietViolationByFrame(Nanos t, QuietRule rule, Nanos gap, std::uint8_t command,
                                       std::uint16_t address)
{
    // Appends the plain entry first and then fills the frame fields on that same last entry.
    quietViolation(t, rule, gap);
    DecodedEvent &event = events_.back();
    event.lineFrameBrokeQuiet = true;
    event.command = command;
    event.address = address;
}

std::string describeQuietViolation(const DecodedEvent &event)
{
    const auto milliseconds = [](Nanos ns) {
        char buffer[32];
        // 59,300,000 ns prints "59.3 ms".
        std::snprintf(buffer, sizeof buffer, "%.1f ms", double(ns) / double(kNanosPerMilli));
        return std::string(buffer);
    };
    std::string what = "start";
    // Without a frame the entry stands for a bus start, so the subject stays "start".
    if (event.lineFrameBrokeQuiet)
        what = std::string((event.command & 0x40) != 0 ? "R " : "W ") + hex(event.address, 4);
    const char *after = "";
    switch (event.quietRule) {
    case QuietRule::AfterLineWrite: after = "a line write"; break;
    case QuietRule::AfterCommit: after = "a commit (code 4)"; break;
    case QuietRule::AfterControlRegisterWrite: after = "a write to register 32"; break;
    }
    return "! " + what + " began " + milliseconds(event.measured) + " after " + after + " (quiet "
         + milliseconds(quietWindowOf(event.quietRule)) + ")";
}

std::vector<std::string> DecodedLog::quietViolations() const
{
    // catchUp() comes first so that entries still waiting in a device backlog are included.
    catchUp();
    std::vector<std::string> result;
    for (const DecodedEvent &event : events_)
        if (event.kind == DecodedKind::QuietViolation)
            result.push_back(describeQuietViolation(event));
    return result;
}

std::vector<std::string> DecodedLog::violations() const
{
    catchUp();
    std::vector<std::string> result;
    for (const DecodedEvent &event : events_)
        if (event.kind == DecodedKind::BusViolation)
            result.push_back(describeViolation(event));
    return result;
}

std::string describeLineFrame(const DecodedEvent &event)
{
    // Writes and reads print their value in the command's width; the address always gets four
    // digits.
    const int digits = isByteCommand(event.command) ? 2 : 4;
    // A frame that was not taken has no value worth showing, so the value is dropped from its
    // text.
    if (event.notTaken)
        return (event.kind == DecodedKind::LineRead ? "R " : "W ") + hex(event.address, 4) + " not taken (storing)";
    if (event.kind == DecodedKind::LineRead)
        return "R " + hex(event.address, 4) + " -> " + hex(event.value, digits);
    return "W " + hex(event.address, 4) + "=" + hex(event.value, digits);
}

std::vector<std::string> DecodedLog::lines() const
{
    catchUp();
    std::vector<std::string> result;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // An index rather than a reference, because push_back can reallocate result.
    std::size_t openBusLine = kNone; // the transaction that later bus tokens extend
    for (const DecodedEvent &event : events_) {
        switch (event.kind) {
        case DecodedKind::LineRead:
        case DecodedKind::LineWrite:
            result.push_back(describeLineFrame(event));
            // A line frame ends any open transaction: bus tokens after it start a new line.
            openBusLine = kNone;
            break;
        case DecodedKind::BusStart:
        case DecodedKind::BusRepeatedStart:
            result.emplace_back(event.kind == DecodedKind::BusStart ? "S" : "Sr");
            // A repeated start opens a fresh line instead of extending the open one, as the format
            // for "Sr" requires.
            openBusLine = result.size() - 1;
            break;
        case DecodedKind::BusViolation:
            // A line of its own; the transaction it interrupted goes on in its line.
            result.push_back(describeViolation(event));
            break;
        case DecodedKind::QuietViolation:
            break; // about time, not traffic: quietViolations()
        case DecodedKind::BusByte:
        case DecodedKind::BusStop: {
            const std::string token = event.kind == DecodedKind::BusByte ? busByteText(event)
                                                                         : std::string("P");
            // A byte or stop with no start before it still gets a line, which later tokens then
            // extend until a stop.
            if (openBusLine != kNone) {
                result[openBusLine] += " " + token;
            } else {
                result.push_back(token);
                openBusLine = result.size() - 1;
            }
            // Only a stop closes the line; a violation left openBusLine as it was, so tokens after
            // it still join the interrupted transaction.
            if (event.kind == DecodedKind::BusStop)
                openBusLine = kNone;
            break;
        }
        }
    }
    return result;
}

std::string DecodedLog::text() const
{
    std::string joined;
    for (const std::string &line : lines()) {
        // Separators go only between lines, so an empty log gives an empty string and no trailing
        // newline.
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

} // namespace bench

namespace bench {

void DecodedLog::linkBacklog(const CommandBacklogLink &link)
{
    // Empty links are ignored. The same link given twice is kept twice, and catchUp() then runs it
    // twice.
    if (link)
        backlogs_.push_back(link);
}

void DecodedLog::unlinkBacklog(const CommandBacklogLink &link)
{
    const auto found = std::find(backlogs_.begin(), backlogs_.end(), link);
    // Only the first matching entry is removed, so a link added twice needs two unlinks.
    if (link && found != backlogs_.end())
        backlogs_.erase(found);
}

} // namespace bench

/*
 * Turns a driver recording into a pin trace. The file is read whole into memory, and each line is
 * parsed and checked against the fields its operation must have; the first line that fails stops
 * the replay and names its line number. The kit to trace is the opened kit that was sent the most
 * bytes. Its successful operations then run in order on one bench bridge, with the bench clock
 * moved to each line's recorded time first. ReplayOutcome carries the kit, the count of streams
 * fed and a message for either result.
 */
#include "app/Replay.h"

#include "bench/Bench.h"
#include "kit/RecordingFormat.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A parsed line kept with its 1-based number in the file, so a later failure can still name the
// line.
struct NumberedLine {
    std::size_t number;
    RecordLine line;
};

ReplayOutcome Failed(std::string message)
{
    ReplayOutcome outcome;
    outcome.message = std::move(message);
    return outcome;
}

ReplayOutcome NotUnderstood(std::size_t number, const std::string &why = std::string())
{
    return Failed("Line " + std::to_string(number) + " of the recording is not understood" +
                  (why.empty() ? std::string() : ": " + why) + ".");
}

// The fields of each operation, status last: n a decimal number, h hex bytes
// ("-" for none), t a text (kit/RecordingFormat.h lists them).
const std::map<std::string, std::string> &OperationFields()
{
    // Each letter is one field in order. W's nhnn is the handle, the bytes, how many were written
    // and the status, which is why W's count is read from field 2.
    static const std::map<std::string, std::string> fields = {
        {"list", "nn"},      {"getlist", "nnn"},   {"entry", "nnnnnntt"}, {"open", "tnnn"},
        {"close", "nn"},     {"reset", "nn"},      {"queue", "nnn"},      {"R", "nnhn"},
        {"W", "nhnn"},       {"purge", "nnn"},     {"chars", "nnnnnn"},   {"usb", "nnnn"},
        {"timeouts", "nnnn"}, {"latency", "nnn"},  {"bitmode", "nnnn"},
    };
    return fields;
}

// Why the line is not a recorded operation; nothing when it is one.
std::optional<std::string> Problem(const RecordLine &line)
{
    const auto known = OperationFields().find(line.operation);
    if (known == OperationFields().end())
        return "unknown operation \"" + PrintableText(line.operation) + "\"";
    const std::string &kinds = known->second;
    if (line.fields.size() != kinds.size())
        return line.operation + " has " + std::to_string(kinds.size()) + " fields, not " +
               std::to_string(line.fields.size());
    // Checked field by field, so the message names the first bad field, counted from 1.
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const std::string &field = line.fields[index];
        const std::string which = "field " + std::to_string(index + 1) + " of " + line.operation;
        if (kinds[index] == 'n' && !ParseNumber(field))
            return which + " is not a number: \"" + PrintableText(field) + "\"";
        if (kinds[index] == 'h' && !ParseHexBytes(field))
            return which + " is not hex bytes";
    }
    // Both parses are known to succeed here, since the loop above checked W's fields 1 and 2. A
    // count above the bytes held is refused, for example a count of 4 with 3 bytes.
    if (line.operation == "W" && *ParseNumber(line.fields[2]) > ParseHexBytes(line.fields[1])->size())
        return "W says more bytes were written than it holds";
    return std::nullopt;
}

// A line longer than any recorded operation (the largest stream the tool
// sends is 69,632 bytes, twice that in hex) is not read any further.
constexpr std::size_t MaxLineLength = std::size_t{256} * 1024;

enum class RecordingLineRead { Line, End, TooLong };

// Reads up to a newline without keeping it; a carriage return before it stays in the line. A line
// of exactly MaxLineLength characters is still accepted, because TooLong comes only when one more
// character follows. A last line with no newline comes back as Line, and End only when nothing at
// all is left.
RecordingLineRead ReadBoundedLine(std::istream &in, std::string &line)
{
    line.clear();
    std::streambuf *const buffer = in.rdbuf();
    int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof())
        return RecordingLineRead::End;
    while (c != std::char_traits<char>::eof() && c != '\n') {
        if (line.size() == MaxLineLength)
            return RecordingLineRead::TooLong;
        line.push_back(static_cast<char>(c));
        c = buffer->sbumpc();
    }
    return RecordingLineRead::Line;
}

// Reads the bytes of a file in memory as a stream.
class BytesBuffer : public std::streambuf {
public:
    // The get area points straight into bytes, so the string must outlive the stream and must not
    // change while it is read.
    explicit BytesBuffer(std::string &bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
};

// The device list belongs to no kit.
bool IsListOperation(const std::string &operation)
{
    return operation == "list" || operation == "getlist" || operation == "entry";
}

// The status is the last field of every operation.
bool Succeeded(const RecordLine &line)
{
    // Success means the status parses as zero; a status that is not a number counts as failure.
    return !line.fields.empty() && ParseNumber(line.fields.back()) == 0u;
}

std::optional<std::uint32_t> Field(const RecordLine &line, std::size_t index)
{
    // Nothing when the index is past the fields or the field is not a number.
    return index < line.fields.size() ? ParseNumber(line.fields[index]) : std::nullopt;
}

// Which handle belongs to which kit (by serial), from the opens that succeeded.
std::map<std::uint32_t, std::string> KitsOfHandles(const std::vector<NumberedLine> &lines)
{
    std::map<std::uint32_t, std::string> kits;
    for (const NumberedLine &numbered : lines) {
        const RecordLine &line = numbered.line;
        // A later successful open with the same handle replaces the serial stored for it.
        if (line.operation == "open" && Succeeded(line) && line.fields.size() == 4) {
            if (const std::optional<std::uint32_t> handle = Field(line, 2))
                kits[*handle] = line.fields[0];
        }
    }
    return kits;
}

// Sums the written counts of successful writes per serial, counting only handles that some open
// gave. Ties keep the kit that reached the top first: with kit A at 10 bytes and then kit B at 10,
// A stays. When no write counts, the kit with the lowest handle is taken.
std::string KitSentTheMost(const std::vector<NumberedLine> &lines, const std::map<std::uint32_t, std::string> &kits)
{
    std::map<std::string, std::uint64_t> sent;
    std::string most;
    for (const NumberedLine &numbered : lines) {
        const RecordLine &line = numbered.line;
        if (line.operation != "W" || !Succeeded(line))
            continue;
        const std::optional<std::uint32_t> handle = Field(line, 0);
        const std::optional<std::uint32_t> written = Field(line, 2);
        if (!handle || !written || kits.count(*handle) == 0)
            continue;
        const std::string &serial = kits.at(*handle);
        sent[serial] += *written;
        if (most.empty() || sent[serial] > sent[most])
            most = serial;
    }
    if (most.empty() && !kits.empty())
        most = kits.begin()->second;
    return most;
}

// Applies one recorded operation to the bridge; false when its fields are not
// those of the operation.
bool Apply(const RecordLine &line, bench::Bridge &bridge, std::uint32_t &writes)
{
    const std::string &op = line.operation;
    if (op == "open") {
        bridge.open();
    } else if (op == "close") {
        bridge.close();
    } else if (op == "reset") {
        bridge.reset();
    } else if (op == "purge") {
        const std::optional<std::uint32_t> mask = Field(line, 1);
        if (!mask)
            return false;
        bridge.purge(*mask);
    } else if (op == "bitmode") {
        const std::optional<std::uint32_t> mask = Field(line, 1);
        const std::optional<std::uint32_t> mode = Field(line, 2);
        if (!mask || !mode)
            return false;
        // Mask and mode are narrowed to one byte each, so higher bits of the recorded numbers are
        // dropped.
        bridge.setBitMode(static_cast<std::uint8_t>(*mask), static_cast<std::uint8_t>(*mode));
    } else if (op == "timeouts") {
        const std::optional<std::uint32_t> readMs = Field(line, 1);
        const std::optional<std::uint32_t> writeMs = Field(line, 2);
        if (!readMs || !writeMs)
            return false;
        bridge.setTimeouts(*readMs, *writeMs);
    } else if (op == "W") {
        const std::optional<std::vector<std::uint8_t>> bytes =
            line.fields.size() > 1 ? ParseHexBytes(line.fields[1]) : std::nullopt;
        const std::optional<std::uint32_t> written = Field(line, 2);
        // A recorded write of 3 bytes of which 2 were taken feeds the first two bytes and counts
        // one stream. A count of 0 feeds nothing and counts none.
        if (!bytes || !written || *written > bytes->size())
            return false;
        // Only what the driver took reached the engine.
        if (*written > 0) {
            bridge.write(bytes->data(), *written);
            ++writes;
        }
    }
    // Reads, queue queries and the USB settings leave the pins alone.
    return true;
}

} // namespace

ReplayOutcome ReplayRecording(std::istream &recording, const std::string &tracePath)
{
    // First pass: every line is read and checked before anything runs, so a bad line anywhere
    // stops the replay before a trace is opened.
    std::vector<NumberedLine> lines;
    std::string text;
    for (std::size_t number = 1;; ++number) {
        const RecordingLineRead read = ReadBoundedLine(recording, text);
        if (read == RecordingLineRead::End)
            break;
        if (read == RecordingLineRead::TooLong)
            return NotUnderstood(number, "longer than " + std::to_string(MaxLineLength) + " characters");
        if (std::optional<RecordLine> line = ParseRecordLine(text)) {
            if (const std::optional<std::string> problem = Problem(*line))
                return NotUnderstood(number, *problem);
            lines.push_back({number, std::move(*line)});
        } else if (!text.empty() && text.front() != '#' && text.find_first_not_of(" \r") != std::string::npos) {
            return NotUnderstood(number);
        }
    }
    // Kits and the traced serial are settled over the whole recording before anything is replayed.
    const std::map<std::uint32_t, std::string> kits = KitsOfHandles(lines);
    if (kits.empty())
        return Failed("The recording holds no kit that was opened.");
    const std::string serial = KitSentTheMost(lines, kits);

    bench::Bench bench;
    // One bridge stands for the chosen kit, so every handle an open gave that serial drives this
    // same bridge.
    bench::Bridge &bridge = bench.addKit(bench::kDefaultKitDescription, serial);
    if (!bench.openTrace(tracePath))
        return Failed("Cannot write the pin trace to \"" + tracePath + "\".");
    ReplayOutcome outcome;
    outcome.serial = serial;
    for (const NumberedLine &numbered : lines) {
        const RecordLine &line = numbered.line;
        if (IsListOperation(line.operation))
            continue;
        // Opens carry their handle in field 2, every other operation in field 0.
        const std::optional<std::uint32_t> handle = Field(line, line.operation == "open" ? 2 : 0);
        const auto kit = handle ? kits.find(*handle) : kits.end();
        // Failed operations, and those of other kits or of unknown handles, are skipped.
        if (kit == kits.end() || kit->second != serial || !Succeeded(line))
            continue;
        // The clock moves before the operation, so each write lands at its recorded time and the
        // recorded gaps show in the trace.
        bench.clock().advanceTo(line.nanos);
        if (!Apply(line, bridge, outcome.writes)) {
            // The trace is closed before returning; its own result is not looked at, because the
            // line's failure is the message.
            bench.closeTrace();
            return Failed("Line " + std::to_string(numbered.number) + " of the recording is not understood.");
        }
    }
    // Closing is where writing the trace can fail, and the bridge then says why.
    if (!bench.closeTrace())
        return Failed("Cannot write the pin trace to \"" + tracePath + "\": " + bridge.traceFailure() + ".");
    outcome.ok = true;
    outcome.message = "Replayed " + std::to_string(outcome.writes) + " streams sent to kit " + PrintableText(serial) +
                      " into \"" + tracePath + "\".";
    return outcome;
}

ReplayOutcome ReplayRecordingFile(const std::string &recordingPath, const std::string &tracePath)
{
    // Built up front because the failing open and the failing read both return it.
    ReplayOutcome unreadable = Failed("Cannot read the recording \"" + recordingPath + "\".");
    // Not blocking: a FIFO or a terminal in its place is refused, not waited on.
    const int file = ::open(recordingPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        return unreadable;
    struct stat status {};
    // Only a regular file is read. A directory, device or FIFO is refused here, and the
    // non-blocking open kept it from hanging first.
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return Failed("The recording \"" + recordingPath + "\" is not a regular file.");
    }
    std::string bytes;
    // Read 64 KiB at a time. A read cut short by a signal is retried, any other error gives up,
    // and zero marks the end.
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(file);
            return unreadable;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(file);
    // bytes stays in scope for the whole replay, since the buffer reads from it in place.
    BytesBuffer buffer(bytes);
    std::istream recording(&buffer);
    return ReplayRecording(recording, tracePath);
}

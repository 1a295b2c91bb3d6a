#include "app/Replay.h"

#include "bench/Bench.h"
#include "kit/RecordingFormat.h"

#include <fstream>
#include <map>
#include <optional>
#include <vector>

namespace {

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

// The device list belongs to no kit.
bool IsListOperation(const std::string &operation)
{
    return operation == "list" || operation == "getlist" || operation == "entry";
}

// The status is the last field of every operation.
bool Succeeded(const RecordLine &line)
{
    return !line.fields.empty() && ParseNumber(line.fields.back()) == 0u;
}

std::optional<std::uint32_t> Field(const RecordLine &line, std::size_t index)
{
    return index < line.fields.size() ? ParseNumber(line.fields[index]) : std::nullopt;
}

// Which handle belongs to which kit (by serial), from the opens that succeeded.
std::map<std::uint32_t, std::string> KitsOfHandles(const std::vector<NumberedLine> &lines)
{
    std::map<std::uint32_t, std::string> kits;
    for (const NumberedLine &numbered : lines) {
        const RecordLine &line = numbered.line;
        if (line.operation == "open" && Succeeded(line) && line.fields.size() == 4) {
            if (const std::optional<std::uint32_t> handle = Field(line, 2))
                kits[*handle] = line.fields[0];
        }
    }
    return kits;
}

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
    std::vector<NumberedLine> lines;
    std::string text;
    for (std::size_t number = 1; std::getline(recording, text); ++number) {
        if (std::optional<RecordLine> line = ParseRecordLine(text))
            lines.push_back({number, std::move(*line)});
        else if (!text.empty() && text.front() != '#' && text.find_first_not_of(" \r") != std::string::npos)
            return Failed("Line " + std::to_string(number) + " of the recording is not understood.");
    }
    const std::map<std::uint32_t, std::string> kits = KitsOfHandles(lines);
    if (kits.empty())
        return Failed("The recording holds no kit that was opened.");
    const std::string serial = KitSentTheMost(lines, kits);

    bench::Bench bench;
    bench::Bridge &bridge = bench.addKit(bench::kDefaultKitDescription, serial);
    if (!bench.openTrace(tracePath))
        return Failed("Cannot write the pin trace to \"" + tracePath + "\".");
    ReplayOutcome outcome;
    outcome.serial = serial;
    for (const NumberedLine &numbered : lines) {
        const RecordLine &line = numbered.line;
        if (IsListOperation(line.operation))
            continue;
        const std::optional<std::uint32_t> handle = Field(line, line.operation == "open" ? 2 : 0);
        const auto kit = handle ? kits.find(*handle) : kits.end();
        if (kit == kits.end() || kit->second != serial || !Succeeded(line))
            continue;
        bench.clock().advanceTo(line.nanos);
        if (!Apply(line, bridge, outcome.writes)) {
            bench.closeTrace();
            return Failed("Line " + std::to_string(numbered.number) + " of the recording is not understood.");
        }
    }
    if (!bench.closeTrace())
        return Failed("Cannot write the pin trace to \"" + tracePath + "\".");
    outcome.ok = true;
    outcome.message = "Replayed " + std::to_string(outcome.writes) + " streams sent to kit " + serial + " into \"" +
                      tracePath + "\".";
    return outcome;
}

ReplayOutcome ReplayRecordingFile(const std::string &recordingPath, const std::string &tracePath)
{
    std::ifstream recording(recordingPath);
    if (!recording)
        return Failed("Cannot read the recording \"" + recordingPath + "\".");
    return ReplayRecording(recording, tracePath);
}

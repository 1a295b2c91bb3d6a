// A driver recording as --replay reads it: any text, replayed into a pin trace
// that goes nowhere.
#include "app/Replay.h"
#include "kit/RecordingFormat.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace {
// Operations are written as they are, so only a plain word comes back as one.
bool IsPlainWord(const std::string &text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '\\')
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    // A line that parses keeps its fields when written out and read again.
    const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
    const std::optional<RecordLine> line = ParseRecordLine(firstLine);
    if (line && IsPlainWord(line->operation)) {
        const std::optional<RecordLine> again = ParseRecordLine(FormatRecordLine(*line));
        if (!again || again->nanos != line->nanos || again->fields != line->fields)
            std::abort();
    }

    std::istringstream recording(text);
    const ReplayOutcome outcome = ReplayRecording(recording, "/dev/null");
    if (outcome.message.empty())
        std::abort();
    return 0;
}

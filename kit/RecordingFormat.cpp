/*
 * Converts recording lines to text and back. A line is a time in milliseconds with six fraction
 * digits, the operation, then space-separated fields. A field that is empty or holds a space,
 * quote, backslash or non-printable byte is written quoted, with backslash escapes and \xHH.
 * Parsing splits on spaces, unquotes fields through ReadField and requires the first field to be a
 * valid time, so a formatted line whose operation has no space reads back to the same nanoseconds,
 * operation and fields. Byte buffers travel as uppercase hex, with "-" for none.
 */
#include "kit/RecordingFormat.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr std::uint64_t NanosPerMilli = 1'000'000;
constexpr int FractionDigits = 6;

bool IsPrintable(char c)
{
    return c >= 0x20 && c < 0x7F;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads one field starting at `at`; a quoted one is unescaped. False when a
// quote is not closed or an escape is broken.
bool ReadField(std::string_view text, std::size_t &at, std::string &field)
{
    field.clear();
    // An unquoted field ends at the next space or at the end of the line.
    if (text[at] != '"') {
        const std::size_t end = text.find(' ', at);
        field = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end;
        return true;
    }
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            // A closing quote must be followed by a space or the end, so "ab"c is refused rather
            // than split.
            return at == text.size() || text[at] == ' ';
        }
        if (c != '\\') {
            field += c;
            continue;
        }
        if (++at == text.size())
            return false;
        if (text[at] == 'x') {
            // Two characters must follow the x inside the text; a line ending in \x4 fails here.
            if (at + 2 >= text.size())
                return false;
            const int high = HexValue(text[at + 1]);
            const int low = HexValue(text[at + 2]);
            if (high < 0 || low < 0)
                return false;
            field += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            field += text[at];
        }
    }
    // Reached only when the text ends inside the quotes.
    return false;
}

bool NeedsQuotes(const std::string &field)
{
    // An empty field is written as "" so that it does not vanish between two spaces on reading.
    if (field.empty())
        return true;
    for (const char c : field) {
        if (c == ' ' || c == '"' || c == '\\' || !IsPrintable(c))
            return true;
    }
    return false;
}

} // namespace

std::string HexBytes(const std::uint8_t *bytes, std::size_t count)
{
    // "-" stands for no bytes because an empty field would need quoting; ParseHexBytes reads it
    // back as an empty vector.
    if (count == 0)
        return "-";
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        hex += Digits[bytes[i] >> 4];
        hex += Digits[bytes[i] & 0x0F];
    }
    return hex;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view hex)
{
    std::vector<std::uint8_t> bytes;
    if (hex == "-")
        return bytes;
    // Digits of either case are accepted, though HexBytes writes uppercase.
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string QuotedText(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (IsPrintable(c)) {
            quoted += c;
        } else {
            char escape[5];
            // Five chars hold backslash, x, two digits and the terminator. The unsigned char cast
            // makes a byte above 0x7F print as two digits, e.g. 0xE9 as \xE9.
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
            quoted += escape;
        }
    }
    quoted += '"';
    return quoted;
}

// Same escaping without the surrounding quotes, for showing text in a message.
std::string PrintableText(std::string_view text)
{
    const std::string quoted = QuotedText(text);
    return quoted.substr(1, quoted.size() - 2);
}

std::string Milliseconds(std::uint64_t nanos)
{
    char text[32];
    // 1234567 ns gives "1.234567"; 5 ns gives "0.000005".
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(nanos / NanosPerMilli),
                  static_cast<unsigned long long>(nanos % NanosPerMilli));
    return text;
}

std::optional<std::uint64_t> ParseMilliseconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::uint64_t millis = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), millis);
    if (whole.empty() || error != std::errc() || end != whole.data() + whole.size())
        return std::nullopt;
    std::uint64_t fraction = 0;
    if (point != std::string_view::npos) {
        // Short fractions are padded with zeros on the right, so "2.5" is 2 ms plus 500000 ns;
        // more than six digits is refused rather than rounded.
        const std::string_view digits = text.substr(point + 1);
        if (digits.empty() || digits.size() > FractionDigits)
            return std::nullopt;
        for (int i = 0; i < FractionDigits; ++i) {
            const std::size_t index = static_cast<std::size_t>(i);
            const char c = index < digits.size() ? digits[index] : '0';
            if (c < '0' || c > '9')
                return std::nullopt;
            fraction = fraction * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    // Times past what 64 bits of nanoseconds hold are refused, not wrapped.
    if (millis > (UINT64_MAX - fraction) / NanosPerMilli)
        return std::nullopt;
    return millis * NanosPerMilli + fraction;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign or spaces, and end must reach the end of the text, so "12x" and
    // values above 4294967295 are refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string FormatRecordLine(const RecordLine &line)
{
    std::string text = Milliseconds(line.nanos);
    text += ' ';
    text += line.operation;
    for (const std::string &field : line.fields) {
        text += ' ';
        text += NeedsQuotes(field) ? QuotedText(field) : field;
    }
    return text;
}

std::optional<RecordLine> ParseRecordLine(std::string_view text)
{
    // Trailing CR and LF are stripped, so files with either line ending parse alike.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    // Blank and '#' lines, such as the header the recorder writes, give nullopt just as a broken
    // line does.
    if (text.empty() || text.front() == '#')
        return std::nullopt;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of spaces between fields are skipped, so they count as one separator.
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::string field;
        if (!ReadField(text, at, field))
            return std::nullopt;
        fields.push_back(std::move(field));
    }
    // A time and an operation are required; further fields may be absent.
    if (fields.size() < 2)
        return std::nullopt;
    const std::optional<std::uint64_t> nanos = ParseMilliseconds(fields[0]);
    if (!nanos)
        return std::nullopt;
    RecordLine line;
    line.nanos = *nanos;
    line.operation = fields[1];
    line.fields.assign(fields.begin() + 2, fields.end());
    return line;
}

#pragma once
// The text form of a driver recording (--record), one line per driver
// operation, read back by the replay (--replay):
//
//     12.345678 W 1 8A978D 3 0
//
// the time in milliseconds since the recording began (to the nanosecond), the
// operation, its fields, and the status last. Texts are quoted with C-style
// escapes (\" \\ \xNN) when they hold blanks, quotes, backslashes or control
// bytes; bytes are upper-case hex pairs without blanks, "-" for none; numbers
// are decimal, status 0 is success; handles are the tool's handle numbers.
// Lines starting with '#' are comments. The operations and their fields:
//
//     <ms> list <count> <status>                       create device list
//     <ms> getlist <room> <filled> <status>            get device list, followed by
//     <ms> entry <index> <flags> <type> <id> <location> <handle> <serial> <description>
//                                                      one line per record, no status
//     <ms> open <serial> <flags> <handle> <status>     handle 0 when it failed
//     <ms> close <handle> <status>
//     <ms> reset <handle> <status>
//     <ms> queue <handle> <bytes waiting> <status>     query receive queue
//     <ms> R <handle> <count asked> <hex bytes got> <status>
//     <ms> W <handle> <hex bytes sent> <count written> <status>
//     <ms> purge <handle> <mask> <status>
//     <ms> chars <handle> <event> <enable> <error> <enable> <status>
//     <ms> usb <handle> <in> <out> <status>            USB transfer sizes
//     <ms> timeouts <handle> <read ms> <write ms> <status>
//     <ms> latency <handle> <ms> <status>
//     <ms> bitmode <handle> <mask> <mode> <status>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordLine {
    std::uint64_t nanos = 0;           // since the recording began
    std::string operation;             // "W", "R", "open", "bitmode", ...
    std::vector<std::string> fields;   // as written, texts without their quotes
};

std::string FormatRecordLine(const RecordLine &line);
// Nothing for a comment, a blank line or a line that is not a record.
std::optional<RecordLine> ParseRecordLine(std::string_view text);

std::string HexBytes(const std::uint8_t *bytes, std::size_t count);
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view hex);
// A text field: quoted, with \" \\ and \xNN for anything not printable ASCII.
std::string QuotedText(std::string_view text);
// The same escapes without the quotes: a text from a file made fit to print.
std::string PrintableText(std::string_view text);
std::string Milliseconds(std::uint64_t nanos);
std::optional<std::uint64_t> ParseMilliseconds(std::string_view text);
std::optional<std::uint32_t> ParseNumber(std::string_view text);

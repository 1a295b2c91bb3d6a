// The recording's text form: lines as written and read back, the fields that
// need quoting, times to the nanosecond, and what is not a record.
#include "kit/RecordingFormat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using testing::ElementsAre;

namespace {

// A named case: a record with the exact text it must format to and parse back from.
struct LineCase {
    const char *name;
    RecordLine line;
    const char *text;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const LineCase &c, std::ostream *out) { *out << c.name; }

class RecordLineTest : public testing::TestWithParam<LineCase> {};

// Each case is checked both ways: formatting the record gives the text, and parsing the text gives
// back time, operation and fields.
TEST_P(RecordLineTest, IsWrittenAsShownAndReadBack)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(FormatRecordLine(c.line), c.text);
    const std::optional<RecordLine> parsed = ParseRecordLine(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->nanos, c.line.nanos);
    EXPECT_EQ(parsed->operation, c.line.operation);
    EXPECT_EQ(parsed->fields, c.line.fields);
}

// Times print as milliseconds with six decimals, one digit per nanosecond: 12'345'678 ns is
// 12.345678. A field with a blank is quoted, and so is an empty field. Inside quotes, a quote or
// backslash is escaped with a backslash, and a control byte is written as \x and two hex digits.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordLineTest,
    testing::Values(
        LineCase{"Write", {12'345'678, "W", {"1", "8A978D", "3", "0"}}, "12.345678 W 1 8A978D 3 0"},
        LineCase{"ShortRead", {1'000'000'000'001, "R", {"2", "5", "FAAA", "0"}}, "1000000.000001 R 2 5 FAAA 0"},
        LineCase{"AtTheStart", {0, "list", {"0", "4"}}, "0.000000 list 0 4"},
        LineCase{"DescriptionWithBlanks",
                 {5, "entry", {"0", "2", "6", "67330064", "4660", "0", "FT1X", "KIT_RM/RN40 B"}},
                 "0.000005 entry 0 2 6 67330064 4660 0 FT1X \"KIT_RM/RN40 B\""},
        LineCase{"QuotesBackslashesAndControlBytes",
                 {7, "open", {"A\"B\\C\x01", "1", "0", "2"}},
                 "0.000007 open \"A\\\"B\\\\C\\x01\" 1 0 2"},
        LineCase{"EmptyText", {9, "open", {"", "1", "0", "2"}}, "0.000009 open \"\" 1 0 2"}),
    [](const auto &info) { return std::string(info.param.name); });

// A seventh decimal would be finer than a nanosecond, so that line is refused. "\x4" is broken
// because the escape needs two hex digits.
TEST(RecordLineParseTest, CommentsBlanksAndBrokenLinesAreNoRecords)
{
    EXPECT_FALSE(ParseRecordLine("# encoder-setup driver recording").has_value());
    EXPECT_FALSE(ParseRecordLine("").has_value());
    EXPECT_FALSE(ParseRecordLine("12.5").has_value());
    EXPECT_FALSE(ParseRecordLine("abc W 1 00 1 0").has_value());
    EXPECT_FALSE(ParseRecordLine("1.1234567 W 1 00 1 0").has_value()) << "finer than a nanosecond";
    EXPECT_FALSE(ParseRecordLine("1.5 open \"BENCH 1 0 0").has_value()) << "quote not closed";
    EXPECT_FALSE(ParseRecordLine("1.5 open \"B\\x4\" 1 0 0").has_value()) << "broken escape";
}

// The trailing CR LF is dropped. "3.5" means 3.5 ms, which is 3'500'000 ns, and a bare "42" given
// to ParseMilliseconds is 42 ms.
TEST(RecordLineParseTest, LineEndsAndShortTimesAreAccepted)
{
    const std::optional<RecordLine> line = ParseRecordLine("3.5 reset 1 0\r\n");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->nanos, 3'500'000u);
    EXPECT_THAT(line->fields, ElementsAre("1", "0"));
    EXPECT_EQ(ParseMilliseconds("42"), 42'000'000u);
}

// Output is upper case and input may be either case. An odd digit count, a non-hex digit or an
// empty string fails to parse, and only "-" stands for no bytes.
TEST(HexBytesTest, UpperCasePairsAndADashForNone)
{
    const std::uint8_t bytes[] = {0x00, 0x8A, 0xFF};
    EXPECT_EQ(HexBytes(bytes, 3), "008AFF");
    EXPECT_EQ(HexBytes(bytes, 0), "-");
    EXPECT_EQ(ParseHexBytes("008aFF"), (std::vector<std::uint8_t>{0x00, 0x8A, 0xFF}));
    EXPECT_EQ(ParseHexBytes("-"), std::vector<std::uint8_t>{});
    EXPECT_EQ(ParseHexBytes("ABC"), std::nullopt);
    EXPECT_EQ(ParseHexBytes("0G"), std::nullopt);
    EXPECT_EQ(ParseHexBytes(""), std::nullopt);
}

} // namespace

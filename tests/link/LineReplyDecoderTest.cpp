// Decoding of sampled replies: start run, cell windows, final high run.
#include "link/Line.h"
#include "tests/link/ReplySamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

namespace {

using linktest::ReplySamples;

bool Decode(std::uint8_t command, const ReplySamples &samples)
{
    std::memset(LineReplyBytes, 0, sizeof LineReplyBytes);
    return DecodeLineReply(command, samples.data());
}

// A reply of 0x12, 0x34 whose first cell (the top bit, 0 in 0x12) is replaced
// by a cell of the given high and low runs.
ReplySamples ReplyWithFirstCell(int high, int low)
{
    ReplySamples samples;
    samples.low(4).high(high).low(low);
    for (int bit = 14; bit >= 0; --bit)
        samples.cell((0x1234 >> bit) & 1);
    return samples.highToEnd();
}

struct CellCase {
    const char *name;
    int high;
    int low;
    bool decodes;
    std::uint16_t reply;  // when it decodes
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const CellCase &c, std::ostream *out) { *out << c.name; }

class FirstCell : public testing::TestWithParam<CellCase> {};

TEST_P(FirstCell, IsClassifiedByItsRunWindows)
{
    const CellCase &c = GetParam();
    EXPECT_EQ(Decode(ReadWord, ReplyWithFirstCell(c.high, c.low)), c.decodes);
    if (c.decodes) {
        EXPECT_EQ(LineReply, c.reply);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FirstCell,
    testing::Values(CellCase{"High7Low8IsZero", 7, 8, true, 0x1234},
                    CellCase{"High3Low16IsZero", 3, 16, true, 0x1234},
                    CellCase{"High8Low7IsOne", 8, 7, true, 0x9234},
                    CellCase{"High16Low3IsOne", 16, 3, true, 0x9234},
                    CellCase{"High7Low7Fails", 7, 7, false, 0},
                    CellCase{"High2Low10Fails", 2, 10, false, 0},
                    CellCase{"High17Low3Fails", 17, 3, false, 0},
                    CellCase{"High3Low17Fails", 3, 17, false, 0}),
    [](const testing::TestParamInfo<CellCase> &info) { return std::string(info.param.name); });

struct StartCase {
    const char *name;
    int lowSamples;
    bool decodes;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const StartCase &c, std::ostream *out) { *out << c.name; }

class StartRun : public testing::TestWithParam<StartCase> {};

TEST_P(StartRun, MustBeOneToSevenLowSamples)
{
    const StartCase &c = GetParam();
    ReplySamples samples;
    samples.low(c.lowSamples).byte(0x12).byte(0x34).highToEnd();
    EXPECT_EQ(Decode(ReadWord, samples), c.decodes);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, StartRun,
    testing::Values(StartCase{"FirstSampleHigh", 0, false}, StartCase{"One", 1, true},
                    StartCase{"Seven", 7, true}, StartCase{"Eight", 8, false}),
    [](const testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

TEST(LineReplyDecoder, FirstSampleHighFailsEvenWhenAGoodReplyFollows)
{
    ReplySamples samples;
    samples.high(3).low(4).byte(0x12).byte(0x34).highToEnd();
    EXPECT_FALSE(Decode(ReadWord, samples));
}

// A reply of zero cells whose last closing edge lies `fromEnd` samples before
// the end of the window, the line high from there on. Cells start at their
// widest (7 high, 16 low) and the first ones are narrowed to place the edge.
ReplySamples ReplyWithClosingEdge(int cells, int fromEnd)
{
    constexpr int startLow = 7;
    int excess = startLow + cells * 23 - (ReplySamples::Count - fromEnd);
    ReplySamples samples;
    samples.low(startLow);
    for (int cell = 0; cell < cells; ++cell) {
        const int narrowLow = std::min(excess, 8);
        excess -= narrowLow;
        const int narrowHigh = std::min(excess, 4);
        excess -= narrowHigh;
        samples.high(7 - narrowHigh).low(16 - narrowLow);
    }
    EXPECT_EQ(excess, 0) << "edge out of reach of " << cells << " cells";
    EXPECT_EQ(samples.used(), ReplySamples::Count - fromEnd);
    return samples.highToEnd();
}

struct EdgeCase {
    const char *name;
    int cells;
    int fromEnd;
    bool decodes;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const EdgeCase &c, std::ostream *out) { *out << c.name; }

class FinalHighRun : public testing::TestWithParam<EdgeCase> {};

// Sixteen valid cells end by the 375th sample at the latest, so an edge 24
// samples from the end needs a 17th cell (decoded, not used).
TEST_P(FinalHighRun, MustExceedTwentyFourSamples)
{
    const EdgeCase &c = GetParam();
    EXPECT_EQ(Decode(ReadWord, ReplyWithClosingEdge(c.cells, c.fromEnd)), c.decodes);
}

INSTANTIATE_TEST_SUITE_P(
    EdgePositions, FinalHighRun,
    testing::Values(EdgeCase{"SixteenCells25FromEnd", 16, 25, true},
                    EdgeCase{"SeventeenCells24FromEnd", 17, 24, false},
                    EdgeCase{"SeventeenCells25FromEnd", 17, 25, true}),
    [](const testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

TEST(LineReplyDecoder, ReadWordAndReadByteTakeTheirBytesFromTheSameReply)
{
    ReplySamples samples;
    samples.low(3).byte(0x12).byte(0x34).highToEnd();
    EXPECT_TRUE(Decode(ReadWord, samples));
    EXPECT_EQ(LineReply, 0x1234);
    EXPECT_TRUE(Decode(ReadByte, samples));
    EXPECT_EQ(LineReply, 0x0034);
}

TEST(LineReplyDecoder, LongHighBeforeTwoBytesFails)
{
    ReplySamples samples;
    samples.low(3).byte(0x12).high(41).low(5).byte(0x34).highToEnd();
    EXPECT_FALSE(Decode(ReadWord, samples));
}

TEST(LineReplyDecoder, SilentLineFails)
{
    ReplySamples allLow;
    EXPECT_FALSE(Decode(ReadWord, allLow));
    ReplySamples allHigh;
    EXPECT_FALSE(Decode(ReadWord, allHigh.highToEnd()));
}

TEST(LineReplyDecoder, ReplyCutShortByTheWindowIsIncomplete)
{
    ReplySamples samples;
    samples.low(3).byte(0x12);
    for (int bit = 7; bit >= 1; --bit)
        samples.cell((0x34 >> bit) & 1);
    samples.high(5).low(ReplySamples::Count);  // last cell never closed
    EXPECT_FALSE(Decode(ReadWord, samples));
}

} // namespace

// The line-family microcontroller's answers, as the tool samples them.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

using test::LevelDriver;
using test::SampleRun;

// Parameterised by divisor, but instantiated below only with 936, where one sample lasts one bit
// time.
class ReplyAtBusClock : public ::testing::TestWithParam<unsigned> {};

TEST_P(ReplyAtBusClock, DefaultReplySitsInsideEveryWindow)
{
    LineEncoder encoder;
    // The value is set in the encoder's memory directly, without a frame.
    encoder.pokeWord(0x8046, 0xA5C3);
    LevelDriver bridge(encoder, GetParam());
    const std::vector<bool> samples = test::lineRead(bridge, 0xC0, 0x8046);
    // 50 sampled bytes at 8 samples each give 400 samples.
    ASSERT_EQ(samples.size(), 400u);

    const std::vector<SampleRun> runs = test::runLengths(samples);
    // Start run, 16 cells of high then low, final high.
    ASSERT_EQ(runs.size(), 1u + 32u + 1u);
    EXPECT_EQ(runs[0], (SampleRun{false, 4}));
    const std::uint16_t expected = 0xA5C3;
    // Cells go out MSB first, so cell 0 is bit 15. 0xA5C3 starts with 1, 0, 1, 0.
    for (int bit = 0; bit < 16; ++bit) {
        const SampleRun high = runs[1 + 2 * bit], low = runs[2 + 2 * bit];
        const bool one = (expected >> (15 - bit)) & 1;
        SCOPED_TRACE(bit);
        if (one) {
            // The default cells are 12/5 for a 1 and 5/12 for a 0, both 17 samples long and inside
            // the windows of 8..16 and 3..7.
            EXPECT_EQ(high, (SampleRun{true, 12}));
            EXPECT_EQ(low, (SampleRun{false, 5}));
        } else {
            EXPECT_EQ(high, (SampleRun{true, 5}));
            EXPECT_EQ(low, (SampleRun{false, 12}));
        }
    }
    EXPECT_TRUE(runs.back().high);
    // A final high run of more than 24 samples is what completes the decode.
    EXPECT_GT(runs.back().length, 24);

    const test::DecodedReply reply = test::decodeReply(samples);
    EXPECT_TRUE(reply.ok);
    // The high byte comes first, so 0xA5 is the first byte.
    EXPECT_EQ(reply.first, 0xA5);
    EXPECT_EQ(reply.second, 0xC3);
}

TEST_P(ReplyAtBusClock, ByteReadAnswersZeroThenTheByte)
{
    LineEncoder encoder;
    // A byte read answers a zero first byte, then the byte itself.
    encoder.poke(0x8052, 0x27);
    LevelDriver bridge(encoder, GetParam());
    const test::DecodedReply reply = test::decodeReply(test::lineRead(bridge, 0xE0, 0x8052));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.first, 0x00);
    EXPECT_EQ(reply.second, 0x27);
    EXPECT_EQ(encoder.log().text(), "R 0x8052 -> 0x27");
}

TEST_P(ReplyAtBusClock, LineIsReleasedAfterTheReply)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    test::lineRead(bridge, 0xC0, 0x8046);
    // After the reply the wire is high and the encoder no longer pulls the line low.
    EXPECT_TRUE(bridge.dataLine());
    EXPECT_FALSE(encoder.pullsDataLow(bridge.now()));
}

// The firmware's bit time is that of the 32.02 kHz clock the tool reads at.
INSTANTIATE_TEST_SUITE_P(BusClocks, ReplyAtBusClock, ::testing::Values(936u));

TEST(Reply, SamplingAtAnotherBusClockDoesNotDecode)
{
    // The old bench followed whatever clock the tool sampled with.
    LineEncoder encoder;
    // At 299 the samples no longer match the encoder's bit time, so the runs fall outside the
    // windows. The frame itself decodes at both clocks, as FrameDecoding shows.
    LevelDriver bridge(encoder, 299);
    EXPECT_FALSE(test::decodeReply(test::lineRead(bridge, 0xC0, 0x8046)).ok);
    EXPECT_EQ(encoder.log().text(), "R 0x8046 -> 0x1000") << "the frame itself was understood";
}

TEST(Reply, PauseBetweenFrameAndSamplingMissesTheStartRun)
{
    // The reply runs on the encoder's clock from the frame's end; the old
    // bench waited for the sampling clock however late it came.
    for (const auto &[pauseBits, decodes] : {std::pair{3.5, true}, std::pair{4.0, false}, std::pair{160.0, false}}) {
        SCOPED_TRACE(pauseBits);
        LineEncoder encoder;
        // 0x0800 makes the word read answer 0x08 as its first byte.
        encoder.pokeWord(0x809A, 0x0800);
        LevelDriver bridge(encoder, 936);
        bridge.pinStates(true, true);
        bridge.shiftOut(test::lineFramePattern(0xC0, 0x809A));
        bridge.idle(static_cast<Nanos>(pauseBits * ReplyTiming::kNominalBitNanos));
        const test::DecodedReply reply = test::decodeReply(bridge.shiftIn(50));
        EXPECT_EQ(reply.ok, decodes);
        if (decodes) {
            EXPECT_EQ(reply.first, 0x08);
        }
    }
}

TEST(Reply, EndsOnItsOwnWithoutSampling)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    bridge.pinStates(true, true);
    bridge.shiftOut(test::lineFramePattern(0xC0, 0x809A));  // 0x0000: sixteen 0 cells
    // Eight bit times back is the start of the end marker byte, which is the frame's end.
    const Nanos frameEnd = bridge.now() - static_cast<Nanos>(8 * ReplyTiming::kNominalBitNanos);
    std::vector<Nanos> edges;
    // `nextPullChange(t)` gives the next change after t, and nothing once the reply is over.
    // Chaining the calls lists every edge without sampling.
    for (std::optional<Nanos> t = encoder.nextPullChange(frameEnd); t; t = encoder.nextPullChange(*t))
        edges.push_back(*t);
    // Start run, 16 cells of two runs each, the release: 34 changes, the
    // last after 8.25 + 4 + 16 x 17 bit times.
    ASSERT_EQ(edges.size(), 34u);
    // 8.25 + 4 + 16 × 17 = 284.25 bit times, to within 3 ns.
    EXPECT_NEAR(double(edges.back() - frameEnd), 284.25 * ReplyTiming::kNominalBitNanos, 3.0);
    // The last change is the release of the line.
    EXPECT_FALSE(encoder.pullsDataLow(edges.back()));
}

TEST(Reply, OscillatorDriftStretchesEveryRun)
{
    LineEncoder encoder;
    // A drift of 0.25 stretches every run by a factor of 1.25.
    encoder.setOscillatorDrift(0.25);  // far off, to see whole samples move
    encoder.pokeWord(0x8046, 0x8000);  // a 1, then fifteen 0s
    LevelDriver bridge(encoder, 936);
    bridge.pinStates(true, true);
    bridge.shiftOut(test::lineFramePattern(0xC0, 0x8046));
    bridge.idle(static_cast<Nanos>(2 * ReplyTiming::kNominalBitNanos));  // where the slow start run begins
    const std::vector<SampleRun> runs = test::runLengths(bridge.shiftIn(50));
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0], (SampleRun{false, 5}));  // 4 bit times x 1.25
    EXPECT_EQ(runs[1], (SampleRun{true, 15}));  // 12 x 1.25
    EXPECT_FALSE(runs[2].high);
    // 6.25 bit times cannot show as a whole number of samples, so the run is 6 or 7 samples.
    EXPECT_NEAR(runs[2].length, 6.25, 1.0);     // 5 x 1.25, cut at whole samples
}

// Reply shapes at and beyond the edges of the tool's windows (start low
// 1..7; a 0 is high 3..7 then low 8..16, a 1 high 8..16 then low 3..7).
struct TimingCase {
    const char *name;
    ReplyTiming timing;
    bool accepted;
};

// Builds a ReplyTiming with the five run lengths in samples, leaving any other fields at their
// defaults.
ReplyTiming timing(int startLow, int oneHigh, int oneLow, int zeroHigh, int zeroLow)
{
    ReplyTiming t;
    t.startLow = startLow;
    t.oneHigh = oneHigh;
    t.oneLow = oneLow;
    t.zeroHigh = zeroHigh;
    t.zeroLow = zeroLow;
    return t;
}

TEST(Reply, ShapesAtAndBeyondTheWindowEdges)
{
    // The default 4, 12, 5, 5, 12 is changed one window at a time. Each window's edge values are
    // accepted, and one step beyond is rejected. For example, "zero 7/7" fails because a 0's low
    // run needs at least 8.
    const TimingCase cases[] = {
        {"start 1", timing(1, 12, 5, 5, 12), true},
        {"start 7", timing(7, 12, 5, 5, 12), true},
        {"start 8", timing(8, 12, 5, 5, 12), false},
        {"start 0", timing(0, 12, 5, 5, 12), false},
        {"one 8/7, zero 7/8", timing(4, 8, 7, 7, 8), true},
        {"one 16/3, zero 3/16", timing(4, 16, 3, 3, 16), true},
        {"one 17/3", timing(4, 17, 3, 5, 12), false},
        {"one 8/2", timing(4, 8, 2, 5, 12), false},
        {"one 8/8", timing(4, 8, 8, 5, 12), false},
        {"zero 2/10", timing(4, 12, 5, 2, 10), false},
        {"zero 7/7", timing(4, 12, 5, 7, 7), false},
        {"zero 3/17", timing(4, 12, 5, 3, 17), false},
    };
    for (const TimingCase &c : cases) {
        SCOPED_TRACE(c.name);
        LineEncoder encoder;
        // 0x5A3C starts with a 0 cell and then a 1, so runs 1 to 4 show both cell shapes.
        encoder.pokeWord(0x806C, 0x5A3C);
        encoder.setReplyTiming(c.timing);
        LevelDriver bridge(encoder, 936);
        const std::vector<bool> samples = test::lineRead(bridge, 0xC0, 0x806C);
        const std::vector<SampleRun> runs = test::runLengths(samples);
        // The encoder produced exactly the shape asked for.
        if (c.timing.startLow > 0) {
            EXPECT_EQ(runs[0], (SampleRun{false, c.timing.startLow}));
            // 0x5A3C starts with a 0 then a 1.
            EXPECT_EQ(runs[1], (SampleRun{true, c.timing.zeroHigh}));
            EXPECT_EQ(runs[2], (SampleRun{false, c.timing.zeroLow}));
            EXPECT_EQ(runs[3], (SampleRun{true, c.timing.oneHigh}));
            EXPECT_EQ(runs[4], (SampleRun{false, c.timing.oneLow}));
        } else {
            EXPECT_TRUE(samples.front());
        }
        const test::DecodedReply reply = test::decodeReply(samples);
        EXPECT_EQ(reply.ok, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(reply.first, 0x5A);
            EXPECT_EQ(reply.second, 0x3C);
        }
    }
}

TEST(Reply, FaultsMakeTheReplyUnreadable)
{
    struct FaultCase {
        ReplyFault fault;
        const char *name;
    };
    for (FaultCase c : {FaultCase{ReplyFault::Late, "late"}, FaultCase{ReplyFault::Distorted, "distorted"},
                        FaultCase{ReplyFault::Missing, "missing"}}) {
        SCOPED_TRACE(c.name);
        LineEncoder encoder;
        encoder.setReplyFault(c.fault);
        LevelDriver bridge(encoder, 936);
        const std::vector<bool> samples = test::lineRead(bridge, 0xC0, 0x8046);
        EXPECT_FALSE(test::decodeReply(samples).ok);
        // The encoder still understood the read.
        EXPECT_EQ(encoder.log().text(), "R 0x8046 -> 0x1000");
        const std::vector<SampleRun> runs = test::runLengths(samples);
        switch (c.fault) {
        case ReplyFault::Late:
            // A late reply shows a 12-sample high run before its start run of 4.
            EXPECT_EQ(runs[0], (SampleRun{true, 12}));
            EXPECT_EQ(runs[1], (SampleRun{false, 4}));
            break;
        case ReplyFault::Distorted:  // 0x1000: first cell a 0, fourth a 1
            // The distorted first cell has a high run of 2, below the 0 window's minimum of 3.
            EXPECT_EQ(runs[1], (SampleRun{true, 2}));
            EXPECT_EQ(runs[2], (SampleRun{false, 15}));
            break;
        case ReplyFault::Missing:
            // A missing reply leaves the line high for all 400 samples.
            EXPECT_EQ(runs.size(), 1u);
            EXPECT_TRUE(runs[0].high);
            break;
        // None is listed so the switch covers every fault value.
        case ReplyFault::None:
            break;
        }
    }
}

// Clearing the fault on the same encoder makes the next read decode again.
TEST(Reply, HealedFaultAnswersAgain)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    encoder.setReplyFault(ReplyFault::Missing);
    EXPECT_FALSE(test::decodeReply(test::lineRead(bridge, 0xC0, 0x8046)).ok);
    encoder.setReplyFault(ReplyFault::None);
    EXPECT_TRUE(test::decodeReply(test::lineRead(bridge, 0xC0, 0x8046)).ok);
}

} // namespace
} // namespace bench

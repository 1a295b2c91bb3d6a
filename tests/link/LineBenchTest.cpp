// Line reads and writes through the emulated bridge to the line-family
// microcontroller, as it decoded them.
#include "window/MessageLog.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "link/Line.h"
#include "tests/link/LinkBenchFixture.h"
#include "tests/support/HexText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

using testing::ElementsAre;

namespace {

// What every caller waits after a line write before the next transaction.
constexpr std::uint32_t AfterLineWriteMs = 100;

class LineOnBench : public LinkBenchFixture {
protected:
    void SetUp() override
    {
        attachLineEncoder();
        openKit(LineGrade);
    }
};

struct WordCase {
    std::uint16_t address;
    std::uint16_t value;
    const char *written;
    const char *read;
};

void PrintTo(const WordCase &c, std::ostream *out) { *out << "address " << HexText(c.address, 4); }

class LineWordRoundTrip : public LineOnBench, public testing::WithParamInterface<WordCase> {};

TEST_P(LineWordRoundTrip, ReachesTheMemoryAndComesBack)
{
    const WordCase &c = GetParam();
    ASSERT_TRUE(LineWrite(WriteWord, c.address, c.value));
    EXPECT_EQ(lineEncoder->peekWord(c.address), c.value);
    SleepMilliseconds(AfterLineWriteMs);
    ASSERT_TRUE(LineRead(ReadWord, c.address));
    EXPECT_EQ(LineReply, c.value);
    EXPECT_THAT(decoded(), ElementsAre(c.written, c.read));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LineWordRoundTrip,
    testing::Values(WordCase{0x8046, 0x1234, "W 0x8046=0x1234", "R 0x8046 -> 0x1234"},
                    WordCase{0x804E, 0xBEEF, "W 0x804E=0xBEEF", "R 0x804E -> 0xBEEF"},
                    WordCase{0x8060, 0x8001, "W 0x8060=0x8001", "R 0x8060 -> 0x8001"},
                    WordCase{0x809C, 0x0000, "W 0x809C=0x0000", "R 0x809C -> 0x0000"}));

struct ByteCase {
    std::uint16_t address;
    std::uint8_t value;
    const char *written;
    const char *read;
};

void PrintTo(const ByteCase &c, std::ostream *out) { *out << "address " << HexText(c.address, 4); }

class LineByteRoundTrip : public LineOnBench, public testing::WithParamInterface<ByteCase> {};

TEST_P(LineByteRoundTrip, ReachesTheMemoryAndComesBack)
{
    const ByteCase &c = GetParam();
    lineEncoder->poke(c.address + 1, 0x5A);  // the neighbour must stay untouched
    ASSERT_TRUE(LineWrite(WriteByte, c.address, c.value));
    EXPECT_EQ(lineEncoder->peek(c.address), c.value);
    EXPECT_EQ(lineEncoder->peek(c.address + 1), 0x5A);
    SleepMilliseconds(AfterLineWriteMs);
    ASSERT_TRUE(LineRead(ReadByte, c.address));
    EXPECT_EQ(LineReply, c.value);
    EXPECT_THAT(decoded(), ElementsAre(c.written, c.read));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LineByteRoundTrip,
    testing::Values(ByteCase{0x8052, 0x27, "W 0x8052=0x27", "R 0x8052 -> 0x27"},
                    ByteCase{0x8054, 0x01, "W 0x8054=0x01", "R 0x8054 -> 0x01"},
                    ByteCase{0x8055, 0xFF, "W 0x8055=0xFF", "R 0x8055 -> 0xFF"},
                    ByteCase{0x8044, 0x80, "W 0x8044=0x80", "R 0x8044 -> 0x80"}));

TEST_F(LineOnBench, ReadOfAWordTheEncoderHolds)
{
    lineEncoder->pokeWord(0x809A, 0x0410);
    ASSERT_TRUE(LineRead(ReadWord, 0x809A));
    EXPECT_EQ(LineReply, 0x0410);
    ASSERT_TRUE(LineRead(ReadByte, 0x809A));
    EXPECT_EQ(LineReply, 0x0010);
}

TEST_F(LineOnBench, ReadIsOnePurgeOneFrameStreamOneSamplingStreamAndOneRead)
{
    ASSERT_TRUE(LineRead(ReadByte, 0x80B0));
    const std::vector<std::string> calls = driverCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_THAT(calls[0], testing::StartsWith("Purge("));
    EXPECT_EQ(calls[1], "Write(463)");
    EXPECT_EQ(calls[2], "Write(150)");
    EXPECT_THAT(calls[3], testing::StartsWith("Read("));

    const std::vector<Bytes> sent = streams();
    ASSERT_EQ(sent.size(), 2u);
    Bytes frameStream = {0x80, 0x03, 0x0B};
    for (int i = 0; i < 115; ++i)
        frameStream.insert(frameStream.end(), {0x11, 0x00, 0x00, LineFrame[i]});
    EXPECT_EQ(sent[0], frameStream);
    // Clock-ins only: the lines stay as the frame's end marker left them.
    Bytes samplingStream;
    for (int i = 0; i < 50; ++i)
        samplingStream.insert(samplingStream.end(), {0x20, 0x00, 0x00});
    EXPECT_EQ(sent[1], samplingStream);
}

// How far the encoder's own oscillator may drift, and how long the host may
// stall before the sampling write, for a read to decode. The frame runs 920
// bit times (28.7 ms) on the bus after its write returns, so a stall shorter
// than that costs nothing; beyond it the start run leaves 3.75 bit times
// (117 us) before the reply is missed. Drift: the reply decodes up to +3.1 %
// (beyond, the start run begins after the first sample) and still at -20 %.
// The end marker keeps data-out high throughout, and the encoder pulls the
// line against it through the kit's series resistor: never a conflict.
struct ToleranceCase {
    const char *name;
    double drift;
    double pauseMs;  // before the sampling write
    bool decodes;
};

void PrintTo(const ToleranceCase &c, std::ostream *out) { *out << c.name; }

class LineReadTolerance : public LineOnBench, public testing::WithParamInterface<ToleranceCase> {};

TEST_P(LineReadTolerance, DecodesWithinTheMarginsOnly)
{
    const ToleranceCase &c = GetParam();
    lineEncoder->setOscillatorDrift(c.drift);
    lineEncoder->pokeWord(0x804E, 0xA5C3);
    if (c.pauseMs > 0)
        bench.faults().pauseBeforeWrite(static_cast<bench::Nanos>(c.pauseMs * bench::kNanosPerMilli), 1);
    EXPECT_EQ(LineRead(ReadWord, 0x804E), c.decodes);
    if (c.decodes) {
        EXPECT_EQ(LineReply, 0xA5C3);
    }
    EXPECT_THAT(decoded(), ElementsAre("R 0x804E -> 0xA5C3")) << "the encoder understood the frame";
    kit().wires().checkConflictsUntil(now());
    EXPECT_TRUE(kit().wires().conflicts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    DriftAndPause, LineReadTolerance,
    testing::Values(ToleranceCase{"OnTime", 0.0, 0.0, true},
                    ToleranceCase{"ThreePercentSlow", 0.03, 0.0, true},
                    ToleranceCase{"ThreePercentFast", -0.03, 0.0, true},
                    ToleranceCase{"ThreeAndAHalfPercentSlow", 0.035, 0.0, false},
                    ToleranceCase{"ThreeAndAHalfPercentFast", -0.035, 0.0, true},
                    ToleranceCase{"TwentyPercentFastStillDecodes", -0.20, 0.0, true},
                    ToleranceCase{"PauseWithinTheFrame", 0.0, 28.7, true},
                    ToleranceCase{"PauseOf28_8MsStillCatchesTheStartRun", 0.0, 28.8, true},
                    ToleranceCase{"PauseOf28_9MsMissesTheStartRun", 0.0, 28.9, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineOnBench, WriteIsOnePurgeAndOneStreamOf655Bytes)
{
    ASSERT_TRUE(LineWrite(WriteWord, 0x8046, 0x1234));
    const std::vector<std::string> calls = driverCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_THAT(calls[0], testing::StartsWith("Purge("));
    EXPECT_EQ(calls[1], "Write(655)");
    const Bytes stream = streams().at(0);
    EXPECT_EQ(stream[stream.size() - 5], 0x00);  // last cell's low third
    EXPECT_EQ(stream.back(), 0xFF);             // end marker
}

TEST_F(LineOnBench, FailedFrameIsLoggedAndNothingIsSampled)
{
    failNext(bench::DriverOp::Write, ft::IoError);
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    EXPECT_EQ(DriverStatus, ft::IoError);
    EXPECT_EQ(LastStatusText, "Error: I/O error");
    EXPECT_TRUE(decoded().empty());
    EXPECT_EQ(driverCalls().size(), 2u);  // purge, the failed write

    failNext(bench::DriverOp::Write, ft::FailedToWriteDevice);
    EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x0400));
    EXPECT_EQ(DriverStatus, ft::FailedToWriteDevice);
    EXPECT_NE(lineEncoder->peekWord(0x8046), 0x0400);
}

// A write that reaches the kit only in part may leave the engine inside a
// command; the next transaction first brings it back in step with the
// set-up's bad-command echo, however many bytes the cut command still wants.
struct CutCase {
    const char *name;
    std::uint32_t keepBytes;  // of the write frame's 655-byte stream
    FtStatus status;          // the write's own result
    int echoAttempts;         // 0xAA sent until the engine echoes one
};

void PrintTo(const CutCase &c, std::ostream *out) { *out << c.name; }

class LineWriteCut : public LineOnBench, public testing::WithParamInterface<CutCase> {};

TEST_P(LineWriteCut, TheNextReadIsInStepAgain)
{
    const CutCase &c = GetParam();
    bench.faults().cutWrite(c.keepBytes, static_cast<bench::UsbStatus>(c.status));
    EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x0400));
    SleepMilliseconds(AfterLineWriteMs);
    bench.callLog().clear();
    lineEncoder->pokeWord(0x804E, 0xA5C3);

    ASSERT_TRUE(LineRead(ReadWord, 0x804E));
    EXPECT_EQ(LineReply, 0xA5C3);
    EXPECT_THAT(decoded(), ElementsAre("R 0x804E -> 0xA5C3"));
    EXPECT_EQ(lineEncoder->peekWord(0x8046), 0x1000) << "the cut write changed nothing";
    const std::vector<std::string> calls = driverCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Write(1)"), c.echoAttempts);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, LineWriteCut,
    testing::Values(CutCase{"ShortInsideTheOpeningPinCommand", 2, ft::Ok, 2},
                    CutCase{"ShortBeforeAShiftedByte", 3 + 4 * 10 + 3, ft::Ok, 2},
                    CutCase{"ShortBetweenCommands", 3 + 4 * 10, ft::Ok, 1},
                    CutCase{"FailedAfterPartOfTheStream", 3 + 4 * 10 + 3, ft::IoError, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LineOnBench, AShiftLengthCutInHalfIsReportedNotSentInto)
{
    // Cut after "0x11": the echo's bytes become the shift's length, and the
    // engine shifts out tens of thousands of bytes before it reads commands
    // again. The read does not go out into that; the log says why.
    bench.faults().cutWrite(3 + 4 * 10 + 1);
    EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x0400));
    SleepMilliseconds(AfterLineWriteMs);
    clearDecoded();
    bench.callLog().clear();
    LastStatusText.clear();
    EXPECT_FALSE(LineRead(ReadWord, 0x804E));
    EXPECT_EQ(LastStatusText, "No error") << "the missing echo is logged";
    const std::vector<std::string> calls = driverCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Write(1)"), 4) << "four bad commands, then it gives up";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Write(463)"), 0) << "no frame";
    EXPECT_TRUE(decoded().empty());
}

TEST_F(LineOnBench, UnansweredReadFailsWithoutALogLine)
{
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    LastStatusText.clear();
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    EXPECT_EQ(LastStatusText, "");
}

TEST_F(LineOnBench, LateOrDistortedRepliesDoNotDecode)
{
    lineEncoder->setReplyFault(bench::ReplyFault::Late);
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    lineEncoder->setReplyFault(bench::ReplyFault::Distorted);
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    lineEncoder->setReplyFault(bench::ReplyFault::None);
    EXPECT_TRUE(LineRead(ReadWord, 0x8046));
}

TEST_F(LineOnBench, RepliesAtTheEdgesOfTheWindowsDecode)
{
    bench::ReplyTiming widest;
    widest.startLow = 7;
    widest.oneHigh = 16;
    widest.oneLow = 3;
    widest.zeroHigh = 3;
    widest.zeroLow = 16;
    lineEncoder->setReplyTiming(widest);
    lineEncoder->pokeWord(0x804E, 0xA5C3);
    ASSERT_TRUE(LineRead(ReadWord, 0x804E));
    EXPECT_EQ(LineReply, 0xA5C3);
}

TEST_F(LineOnBench, ReadAndWriteTakeTheirBusClocksWithinTwoPercent)
{
    const double readMs = measureMs([] { ASSERT_TRUE(LineRead(ReadWord, 0x8046)); });
    // A write returns as soon as the stream is queued; the bridge's engine
    // keeps the bus busy until it has shifted the whole frame out.
    const bench::Nanos writeStart = now();
    ASSERT_TRUE(LineWrite(WriteWord, 0x8046, 0x1000));
    const double writeMs = static_cast<double>(kit().engine().busyUntil() - writeStart) / bench::kNanosPerMilli;
    // 920 + 400 and 1,304 bus clocks at 60 MHz / (2 x 937).
    const double clockMs = 2.0 * 937 / 60e6 * 1e3;
    EXPECT_NEAR(readMs, 1320 * clockMs, 0.02 * 1320 * clockMs);
    EXPECT_NEAR(writeMs, 1304 * clockMs, 0.02 * 1304 * clockMs);
}

TEST_F(LineOnBench, AReadWhoseSamplesWereNotFetchedLeavesNothingForTheNextRead)
{
    lineEncoder->pokeWord(0x8046, 0x1111);
    lineEncoder->pokeWord(0x8048, 0x2222);
    // The driver fails the fetch while the kit is still clocking the samples in.
    failNext(bench::DriverOp::Read, ft::IoError);
    EXPECT_FALSE(LineRead(ReadWord, 0x8046));
    ASSERT_TRUE(LineRead(ReadWord, 0x8048));
    EXPECT_EQ(LineReply, 0x2222);
    ASSERT_TRUE(LineRead(ReadByte, 0x8046));
    EXPECT_EQ(LineReply, 0x0011);
}

} // namespace

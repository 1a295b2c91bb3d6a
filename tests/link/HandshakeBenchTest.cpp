// The command-byte handshakes and the error-word clearing, as the line-family
// microcontroller on the virtual bench decoded them.
#include "window/MessageLog.h"
#include "kit/Sleep.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "tests/link/LinkBenchFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

using testing::ElementsAre;
using testing::Each;
using testing::SizeIs;

namespace {

// Decoded bench lines: a read of the command byte finding 0 (idle), a write of code 2 (request)
// and a write of code 4 (commit).
constexpr const char *IdleRead = "R 0x80B0 -> 0x00";
constexpr const char *Request = "W 0x80B0=0x02";
constexpr const char *Commit = "W 0x80B0=0x04";

class HandshakeOnBench : public LinkBenchFixture {
protected:
    void SetUp() override
    {
        attachLineEncoder();
        openKit(LineGrade);
    }

    long countDecoded(const std::string &line) const
    {
        const std::vector<std::string> lines = decoded();
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(HandshakeOnBench, CommitWithAnIdleMicrocontroller)
{
    lineEncoder->setBusyTime(0);
    bool committed = false;
    const double commitMs = measureMs([&] { committed = CommitLineChanges(); });
    EXPECT_TRUE(committed);
    // An idle commit polls, requests, polls again, then writes the commit twice.
    EXPECT_THAT(decoded(), ElementsAre(IdleRead, Request, IdleRead, Commit, Commit));

    // Eight 100 ms waits and two reads of 920 + 400 bus clocks at 60 MHz /
    // (2 x 937); the writes shift out during the waits.
    const double readMs = 1320 * 2.0 * 937 / 60e6 * 1e3;
    // Each read is about 41.2 ms, so about 882.5 ms is expected, with 2 % (about 17.6 ms) allowed
    // either way.
    const double expectedMs = 800.0 + 2 * readMs;
    EXPECT_NEAR(commitMs, expectedMs, 0.02 * expectedMs);
}

TEST_F(HandshakeOnBench, CommittedValueSurvivesAPowerCycleAndAnUncommittedOneDoesNot)
{
    const std::uint16_t delivered = lineEncoder->peekWord(0x8046);
    ASSERT_TRUE(LineWrite(WriteWord, 0x8046, 0x0800));
    SleepMilliseconds(100);
    ASSERT_TRUE(CommitLineChanges());
    SleepMilliseconds(300);  // the store, as every caller waits it out
    ASSERT_TRUE(LineWrite(WriteWord, 0x804E, 0x1FFF));
    SleepMilliseconds(100);
    // The second write was never committed, so the power cycle must lose it.
    bench.powerCycleEncoders();
    ASSERT_TRUE(LineRead(ReadWord, 0x8046));
    EXPECT_EQ(LineReply, 0x0800);
    ASSERT_TRUE(LineRead(ReadWord, 0x804E));
    EXPECT_NE(LineReply, 0x1FFF);
    // The delivered word must differ from 0x0800, or surviving the power cycle would prove
    // nothing.
    EXPECT_NE(delivered, 0x0800);
}

TEST_F(HandshakeOnBench, CommitWaitsOutTheBusyTimeOfTheRequest)
{
    lineEncoder->setBusyForPolls(3);
    EXPECT_TRUE(CommitLineChanges());
    // Three busy polls come before the request, and the second series finds the byte idle at once.
    EXPECT_THAT(decoded(), ElementsAre("R 0x80B0 -> 0x01", "R 0x80B0 -> 0x01", "R 0x80B0 -> 0x01", IdleRead,
                                       Request, IdleRead, Commit, Commit));
    EXPECT_EQ(LineCommandStatus, 0);
}

TEST_F(HandshakeOnBench, CommitGivesUpAfterElevenBusyPolls)
{
    lineEncoder->poke(CommandByteAddress, 1);
    lineEncoder->setStaysBusy(true);
    bool committed = true;
    const double ms = measureMs([&] { committed = CommitLineChanges(); });
    EXPECT_FALSE(committed);
    EXPECT_THAT(decoded(), SizeIs(11));
    EXPECT_THAT(decoded(), Each(std::string("R 0x80B0 -> 0x01")));
    EXPECT_TRUE(decodedWrites().empty());
    EXPECT_EQ(LineCommandStatus, 1);
    // Eleven polls of a 100 ms wait plus a 41.2 ms read each, about 1553 ms, with no write and the
    // last busy value left in LineCommandStatus.
    EXPECT_NEAR(ms, 11 * (100.0 + 41.2), 11.0);
}

TEST_F(HandshakeOnBench, CommitGivesUpWhenTheRequestNeverCompletes)
{
    lineEncoder->setBusyTime(10'000 * bench::kNanosPerMilli);
    EXPECT_FALSE(CommitLineChanges());
    const std::vector<std::string> lines = decoded();
    // The idle read, the request, and eleven polls still reading 0x02 make 13 lines, with no
    // commit.
    ASSERT_THAT(lines, SizeIs(13));
    EXPECT_EQ(lines[0], IdleRead);
    EXPECT_EQ(lines[1], Request);
    EXPECT_EQ(countDecoded("R 0x80B0 -> 0x02"), 11);
    EXPECT_EQ(countDecoded(Commit), 0);
}

TEST_F(HandshakeOnBench, FailedRequestSkipsTheSecondSeriesAndStillCommits)
{
    lineEncoder->setBusyTime(0);
    // The poll's read is two writes (frame, sampling); the request is the third.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 2);
    EXPECT_TRUE(CommitLineChanges());
    // The failed request and its second series leave no lines, yet both commits go out and the
    // error text remains.
    EXPECT_THAT(decoded(), ElementsAre(IdleRead, Commit, Commit));
    EXPECT_EQ(LastStatusText, "Error: I/O error");
}

struct CommitWriteFailure {
    const char *name;
    std::uint32_t failedWrites;  // counted from the first code-4 write
    bool committed;
    int commitsDecoded;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const CommitWriteFailure &c, std::ostream *out) { *out << c.name; }

class CommitCodeFourFailures : public HandshakeOnBench, public testing::WithParamInterface<CommitWriteFailure> {};

// Before the first code-4 stream: two polls of two streams each and the request.
TEST_P(CommitCodeFourFailures, OneCodeFourWriteIsEnough)
{
    const CommitWriteFailure &c = GetParam();
    lineEncoder->setBusyTime(0);
    // Five writes pass, then failedWrites code-4 writes fail; one code-4 write getting through is
    // enough to commit.
    failNext(bench::DriverOp::Write, ft::IoError, c.failedWrites, 5);
    EXPECT_EQ(CommitLineChanges(), c.committed);
    EXPECT_EQ(countDecoded(Commit), c.commitsDecoded);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, CommitCodeFourFailures,
    testing::Values(CommitWriteFailure{"FirstFails", 1, true, 1}, CommitWriteFailure{"BothFail", 2, false, 0}),
    [](const testing::TestParamInfo<CommitWriteFailure> &info) { return std::string(info.param.name); });

TEST_F(HandshakeOnBench, UnansweredPollsCountAsBusy)
{
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    EXPECT_FALSE(CommitLineChanges());
    // Unanswered polls count as busy: all eleven go out as frames and nothing is written.
    EXPECT_EQ(lineEncoder->framesDecoded(), 11u);
    EXPECT_TRUE(decodedWrites().empty());
}

TEST_F(HandshakeOnBench, AwaitIdleThenCommitRequestsCodeTwoOnly)
{
    lineEncoder->setBusyForPolls(2);
    AwaitLineIdleThenCommit();
    // Waiting for idle ends after the code-2 request, with no second series and no code 4.
    EXPECT_THAT(decoded(), ElementsAre("R 0x80B0 -> 0x01", "R 0x80B0 -> 0x01", IdleRead, Request));
}

TEST_F(HandshakeOnBench, AwaitIdleThenCommitWritesNothingWhileBusy)
{
    lineEncoder->setStaysBusy(true);
    AwaitLineIdleThenCommit();
    EXPECT_THAT(decoded(), SizeIs(11));
    EXPECT_TRUE(decodedWrites().empty());
}

TEST_F(HandshakeOnBench, ClearingWithNoErrorsReadsOnceAndWritesNothing)
{
    lineEncoder->setErrorWords(0, 0);
    const double ms = measureMs([] { ClearLineErrorWords(); });
    EXPECT_THAT(decoded(), ElementsAre("R 0x809A -> 0x0000", "R 0x809C -> 0x0000"));
    // 300 ms of waits plus two reads of about 41.2 ms, within 2 ms.
    EXPECT_NEAR(ms, 300.0 + 2 * 41.2, 2.0);
}

TEST_F(HandshakeOnBench, ClearingWritesTheSetWordCommitsAndChecksAgain)
{
    lineEncoder->setBusyTime(0);
    lineEncoder->setErrorWords(0, 0x0100);
    ClearLineErrorWords();
    // Only the set word is written back to zero, then the full commit runs and both words are read
    // again.
    EXPECT_THAT(decoded(), ElementsAre("R 0x809A -> 0x0000", "R 0x809C -> 0x0100", "W 0x809C=0x0000", IdleRead,
                                       Request, IdleRead, Commit, Commit, "R 0x809A -> 0x0000",
                                       "R 0x809C -> 0x0000"));
    EXPECT_EQ(SpStatusWord, 0);
    EXPECT_EQ(EeStatusWord, 0);
}

TEST_F(HandshakeOnBench, ClearingGivesUpAfterSixPassesOnAStickyWord)
{
    lineEncoder->setBusyTime(0);
    lineEncoder->setErrorWords(0x0004, 0);
    lineEncoder->setStickyErrors(0x0004, 0);
    ClearLineErrorWords();
    // The sticky bit never clears: six passes, each writing 0x809A only and committing twice
    // (twelve code-4 writes), leaving the last read in SpStatusWord.
    EXPECT_EQ(countDecoded("R 0x809A -> 0x0004"), 6);
    EXPECT_EQ(countDecoded("R 0x809C -> 0x0000"), 6);
    EXPECT_EQ(countDecoded("W 0x809A=0x0000"), 6);
    EXPECT_EQ(countDecoded("W 0x809C=0x0000"), 0);
    EXPECT_EQ(countDecoded(Commit), 12);
    EXPECT_EQ(SpStatusWord, 0x0004);
    EXPECT_EQ(EeStatusWord, 0);
}

TEST_F(HandshakeOnBench, FailedReadsKeepTheLastValueAndRetry)
{
    SpStatusWord = 0x0020;  // from an earlier status read
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    ClearLineErrorWords();
    // Each pass stops at the failed first read; nothing is written.
    EXPECT_EQ(lineEncoder->framesDecoded(), 6u);
    EXPECT_TRUE(decodedWrites().empty());
    // A failed read leaves the earlier value in SpStatusWord.
    EXPECT_EQ(SpStatusWord, 0x0020);
}

} // namespace

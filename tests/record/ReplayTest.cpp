// A recording replayed through a fresh bench bridge gives the waveform the
// bench traced live for the same session: every change of the pins the bridge
// drives, at the same nanosecond. Replies of the encoder are not replayed.
#include "app/Replay.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "tests/record/RecordingFixture.h"
#include "tests/record/VcdChanges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <fstream>
#include <ostream>
#include <sstream>

using testing::HasSubstr;

namespace {

// Builds on RecordingFixture, which supplies bench, recordingText() and writes(), and adds a
// temporary folder holding the live and replayed traces.
class ReplayTest : public RecordingFixture {
protected:
    std::string path(const char *name) const { return (directory_.path() + "/" + name).toStdString(); }

    // Runs the session with the live trace on, then replays its recording.
    void traceLiveAndReplay(const std::function<void()> &session)
    {
        ASSERT_TRUE(directory_.isValid());
        // The live trace must be open before the session so it covers every pin change from the
        // connection on. It is closed before the replay so that file is complete when read.
        ASSERT_TRUE(bench.openTrace(path("live.vcd")));
        session();
        bench.closeTrace();
        // The recording text is taken only after the session; the replay reads it from a string
        // stream, so no recording file is written to disk.
        std::istringstream recording(recordingText());
        outcome = ReplayRecording(recording, path("replay.vcd"));
        // A failed ASSERT here returns only from this helper, so the calling test still runs its
        // EXPECTs, against empty maps.
        ASSERT_TRUE(outcome.ok) << outcome.message;
        live = ReadVcdChanges(path("live.vcd"));
        replayed = ReadVcdChanges(path("replay.vcd"));
    }
    std::size_t successfulWrites()
    {
        // The replay's own write count must equal the number of entries the fixture's writes()
        // holds for the live session.
        return writes().size();
    }

    ReplayOutcome outcome;
    // Both maps are keyed by VCD identifier, as in vcd::Clock, and are filled by
    // traceLiveAndReplay.
    std::map<char, SignalChanges> live;
    std::map<char, SignalChanges> replayed;

private:
    QTemporaryDir directory_;
};

TEST_F(ReplayTest, ConnectionAndLineReadGiveTheLiveWaveform)
{
    // The line encoder is preloaded with 0x2710 at word 0x8046, so the read in the session has a
    // known reply to check.
    attachLineEncoder().pokeWord(0x8046, 0x2710);
    traceLiveAndReplay([this] {
        startAndConnect();
        ASSERT_TRUE(LineRead(ReadWord, 0x8046));
        ASSERT_EQ(LineReply, 0x2710);
    });

    EXPECT_EQ(outcome.serial, "BENCH0001B");
    EXPECT_EQ(outcome.writes, successfulWrites());
    // These lower bounds keep the equality checks below from passing on two traces that are empty
    // or nearly empty.
    EXPECT_GT(live[vcd::Clock].size(), 1000u);
    EXPECT_GT(live[vcd::DataOut].size(), 100u);
    EXPECT_EQ(replayed[vcd::Clock], live[vcd::Clock]);
    EXPECT_EQ(replayed[vcd::DataOut], live[vcd::DataOut]);
    EXPECT_EQ(replayed[vcd::Gpio3], live[vcd::Gpio3]);
    EXPECT_EQ(replayed[vcd::Control], live[vcd::Control]);
    // The encoder's replies exist only in the live trace.
    EXPECT_NE(replayed[vcd::DataLine], live[vcd::DataLine]);
}

TEST_F(ReplayTest, RegisterReadAndWriteGiveTheLiveWaveform)
{
    attachRegisterEncoder();
    traceLiveAndReplay([this] {
        openKit(1);
        ASSERT_TRUE(WireSelect(25));
        ASSERT_TRUE(WireReadByte(25));
        ASSERT_TRUE(WireWriteStop(16, 0x81));
    });

    // The register session is shorter, so the floor for clock changes is lower than in the line
    // test.
    EXPECT_GT(live[vcd::Clock].size(), 50u);
    EXPECT_EQ(replayed[vcd::Clock], live[vcd::Clock]);
    EXPECT_EQ(replayed[vcd::DataOut], live[vcd::DataOut]);
}

// Feeds hand-written recording text to the replay and writes the trace to trace.vcd in a temporary
// folder.
class ReplayTextTest : public testing::Test {
protected:
    ReplayOutcome replay(const std::string &recording)
    {
        std::istringstream text(recording);
        return ReplayRecording(text, trace());
    }
    std::string trace() const { return (directory_.path() + "/trace.vcd").toStdString(); }

    QTemporaryDir directory_;
};

TEST_F(ReplayTextTest, TheRecordedGapsSeparateTheStreams)
{
    // Each line holds a time in seconds, an operation and its fields. The two W lines here send
    // three bytes each to handle 1 and say all three were written; they are 5 s apart in the
    // recording.
    const ReplayOutcome outcome = replay("# made by hand\n"
                                         "0.000000 open K1 1 1 0\n"
                                         "0.100000 bitmode 1 0 2 0\n"
                                         "1.000000 W 1 800001 3 0\n"
                                         "6.000000 W 1 800101 3 0\n");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const SignalChanges clock = ReadVcdChanges(trace())[vcd::Clock];
    // Three clock changes are expected: the level at time 0, then one fall and one rise. The gap
    // is checked between the fall and the rise.
    ASSERT_EQ(clock.size(), 3u);
    EXPECT_EQ(clock[0], (std::pair<std::uint64_t, char>{0, '1'}));
    EXPECT_EQ(clock[1].second, '0');
    EXPECT_EQ(clock[2].second, '1');
    EXPECT_EQ(clock[2].first - clock[1].first, 50'000u);  // 5 ms in the trace's 100 ns units
}

TEST_F(ReplayTextTest, BytesBeforeTheEngineIsOnAndFailedWritesDoNotReachIt)
{
    const ReplayOutcome outcome = replay("0.000000 open K1 1 1 0\n"
                                         "1.000000 W 1 800001 3 0\n"
                                         "2.000000 bitmode 1 0 2 0\n"
                                         "3.000000 W 1 800001 0 4\n");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // Neither W reaches the trace: the first comes before bitmode, and the second says 0 bytes
    // were written. Only the starting levels remain.
    EXPECT_EQ(ReadVcdChanges(trace())[vcd::Clock].size(), 1u) << "only the levels at the start";
}

TEST_F(ReplayTextTest, OfSeveralKitsTheOneSentTheMostIsTraced)
{
    // K1 opens as handle 1 and K2 as handle 2, and one byte goes to handle 1 against two to handle
    // 2. K2 is traced because it received more bytes, and writes is 1 because K2 got one W line.
    const ReplayOutcome outcome = replay("0.000000 open K1 1 1 0\n"
                                         "0.000000 open K2 1 2 0\n"
                                         "0.000000 open K3 1 0 2\n"
                                         "1.000000 W 1 87 1 0\n"
                                         "1.000000 W 2 8787 2 0\n");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.serial, "K2");
    EXPECT_EQ(outcome.writes, 1u);
}

// name labels the case, recording is the whole text replayed, and message is the exact refusal
// expected.
struct RefusedCase {
    const char *name;
    const char *recording;
    const char *message;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.name; }

class ReplayRefusedTest : public ReplayTextTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(ReplayRefusedTest, SaysWhy)
{
    const ReplayOutcome outcome = replay(GetParam().recording);
    EXPECT_FALSE(outcome.ok);
    // The message is compared in full, so the line number and the reason after the colon must both
    // match.
    EXPECT_EQ(outcome.message, GetParam().message);
}

// Every line that is not a recorded operation stops the replay with its number.
INSTANTIATE_TEST_SUITE_P(
    Recordings, ReplayRefusedTest,
    testing::Values(
        RefusedCase{"NoKitOpened", "0.000000 list 0 0\n0.1 open K1 1 0 2\n",
                    "The recording holds no kit that was opened."},
        RefusedCase{"GarbledLine", "0.000000 open K1 1 1 0\nnonsense\n", "Line 2 of the recording is not understood."},
        RefusedCase{"BadBytes", "0.000000 open K1 1 1 0\n# fine\n0.5 W 1 8G 1 0\n",
                    "Line 3 of the recording is not understood: field 2 of W is not hex bytes."},
        RefusedCase{"MoreWrittenThanSent", "0.000000 open K1 1 1 0\n0.5 W 1 87 2 0\n",
                    "Line 2 of the recording is not understood: W says more bytes were written than it holds."},
        RefusedCase{"UnknownOperation", "0.000000 open K1 1 1 0\n0.5 Wx 1 87 1 0\n",
                    "Line 2 of the recording is not understood: unknown operation \"Wx\"."},
        RefusedCase{"UnknownOperationEscaped", "0.000000 open K1 1 1 0\n0.5 \"\\x1B[2J\" 1 0\n",
                    "Line 2 of the recording is not understood: unknown operation \"\\x1B[2J\"."},
        RefusedCase{"HandleNotANumber", "0.000000 open K1 1 1 0\n0.5 W one 87 1 0\n",
                    "Line 2 of the recording is not understood: field 1 of W is not a number: \"one\"."},
        RefusedCase{"OpenHandleNotANumber", "0.000000 open K1 1 x1 0\n",
                    "Line 1 of the recording is not understood: field 3 of open is not a number: \"x1\"."},
        RefusedCase{"NegativeStatus", "0.000000 open K1 1 1 -1\n",
                    "Line 1 of the recording is not understood: field 4 of open is not a number: \"-1\"."},
        RefusedCase{"HandlePast32Bits", "0.000000 open K1 1 4294967296 0\n",
                    "Line 1 of the recording is not understood: field 3 of open is not a number: \"4294967296\"."},
        RefusedCase{"FieldMissing", "0.000000 open K1 1 1 0\n0.5 bitmode 1 2 0\n",
                    "Line 2 of the recording is not understood: bitmode has 4 fields, not 3."},
        RefusedCase{"FieldTooMany", "0.000000 open K1 1 1 0\n0.5 close 1 0 0\n",
                    "Line 2 of the recording is not understood: close has 2 fields, not 3."},
        RefusedCase{"TimePast64Bits", "0.000000 open K1 1 1 0\n18446744073709.551616 close 1 0\n",
                    "Line 2 of the recording is not understood."},
        RefusedCase{"MillisecondsPast64Bits", "0.000000 open K1 1 1 0\n18446744073709551616 close 1 0\n",
                    "Line 2 of the recording is not understood."},
        RefusedCase{"TimeNotANumber", "0.000000 open K1 1 1 0\n1e3 close 1 0\n",
                    "Line 2 of the recording is not understood."},
        RefusedCase{"UnclosedQuote", "0.000000 open \"K1 1 1 0\n", "Line 1 of the recording is not understood."},
        RefusedCase{"TimeOnly", "0.000000 open K1 1 1 0\n0.5\n", "Line 2 of the recording is not understood."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReplayTextTest, TheLatestTimeThatFitsIsReplayed)
{
    // Read as whole microseconds, this time is 18446744073709551615, the largest 64-bit unsigned
    // value; the refused TimePast64Bits case is one microsecond more.
    const ReplayOutcome outcome = replay("0.000000 open K1 1 1 0\n18446744073709.551615 close 1 0\n");
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(ReplayTextTest, ALineWithoutEndIsReadNoFurtherThanTheLongestOperation)
{
    // As from a file that never ends: one line of 300,000 characters.
    const ReplayOutcome outcome = replay("0.000000 open K1 1 1 0\n0.5 W 1 " + std::string(300'000, '8'));
    EXPECT_FALSE(outcome.ok);
    // 262144 is 256 × 1024. The 300,000-character line is refused at that limit rather than read
    // to its end.
    EXPECT_EQ(outcome.message, "Line 2 of the recording is not understood: longer than 262144 characters.");
}

TEST_F(ReplayTextTest, TheLargestStreamTheToolSendsFitsOnALine)
{
    // 69632 bytes take 2 × 69632 = 139,264 hex characters, well under the 262,144-character line
    // limit, and the written count of 69632 matches the bytes the line holds.
    const std::string stream(2 * 69632, '8');
    const ReplayOutcome outcome = replay("0.000000 open K1 1 1 0\n0.5 W 1 " + stream + " 69632 0\n");
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(ReplayTextTest, TheSerialIsPrintedEscaped)
{
    const ReplayOutcome outcome = replay("0.000000 open \"K\\x1B]0;x\\x07\" 1 1 0\n");
    ASSERT_TRUE(outcome.ok) << outcome.message;
    // The serial holds ESC and BEL written as \x escapes inside quotes. The outcome message gives
    // them back in the same escaped form, not as raw control bytes.
    EXPECT_THAT(outcome.message, HasSubstr("sent to kit K\\x1B]0;x\\x07 into"));
}

TEST_F(ReplayTextTest, ATraceThatCannotBeWrittenFailsTheReplay)
{
    std::istringstream text("0.000000 open K1 1 1 0\n0.1 bitmode 1 0 2 0\n1.0 W 1 800001 3 0\n");
    // The trace is written only once the replay runs, so the error appears after reading succeeds
    // and carries the system's reason.
    const ReplayOutcome outcome = ReplayRecording(text, "/dev/full");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "Cannot write the pin trace to \"/dev/full\": No space left on device.");
}

TEST(ReplayFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    QTemporaryDir directory;
    const std::string fifo = (directory.path() + "/kit.rec").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a folder and a character device are all refused by the regular-file check before any
    // read, so the FIFO never blocks and /dev/zero is never read without end.
    EXPECT_EQ(ReplayRecordingFile(fifo, "/dev/null").message, "The recording \"" + fifo + "\" is not a regular file.");
    EXPECT_EQ(ReplayRecordingFile(directory.path().toStdString(), "/dev/null").message,
              "The recording \"" + directory.path().toStdString() + "\" is not a regular file.");
    EXPECT_EQ(ReplayRecordingFile("/dev/zero", "/dev/null").message,
              "The recording \"/dev/zero\" is not a regular file.");
}

TEST(ReplayFileTest, MissingFilesAreNamed)
{
    EXPECT_EQ(ReplayRecordingFile("/nonexistent/kit.rec", "/tmp/unused.vcd").message,
              "Cannot read the recording \"/nonexistent/kit.rec\".");
    QTemporaryDir directory;
    const std::string recording = (directory.path() + "/kit.rec").toStdString();
    // A one-line recording that reads without error, so the trace folder that cannot be written is
    // the failure that gets reported. Unlike /dev/full, that message carries no system reason.
    std::ofstream(recording) << "0.000000 open K1 1 1 0\n";
    EXPECT_EQ(ReplayRecordingFile(recording, "/nonexistent/trace.vcd").message,
              "Cannot write the pin trace to \"/nonexistent/trace.vcd\".");
}

} // namespace

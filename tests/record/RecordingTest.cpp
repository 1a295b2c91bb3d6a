// The recording of a session on the bench: every stream sent and every byte
// read, at the moment the driver was asked, the set-up in order, the list and
// the open, and the status of a failed step.
#include "kit/BenchDriver.h"
#include "link/Line.h"
#include "tests/record/RecordingFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::Contains;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

class RecordingTest : public RecordingFixture {
protected:
    // Joins the operation and the parsed fields with single spaces, without the file's quoting. A
    // description with a blank therefore reads unquoted in the expected list.
    static std::string Text(const RecordLine &line)
    {
        std::string text = line.operation;
        for (const std::string &field : line.fields)
            text += ' ' + field;
        return text;
    }
};

// Every W record must hold the stream bytes, a written count equal to their length, and status 0.
// The recorder's clock is the bench clock, so the record times must equal the bench call log's
// write times exactly.
TEST_F(RecordingTest, EveryStreamSentIsRecordedWithItsTime)
{
    attachLineEncoder();
    startAndConnect();
    ASSERT_TRUE(LineWrite(WriteWord, 0x8046, 0x1234));

    std::vector<std::vector<std::uint8_t>> recorded;
    std::vector<std::uint64_t> recordedTimes;
    for (const RecordLine &line : recordsOf("W")) {
        ASSERT_EQ(line.fields.size(), 4u);
        recorded.push_back(*ParseHexBytes(line.fields[1]));
        recordedTimes.push_back(line.nanos);
        EXPECT_EQ(line.fields[2], std::to_string(recorded.back().size()));
        EXPECT_EQ(line.fields[3], "0");
    }
    std::vector<std::uint64_t> sentTimes;
    for (const bench::DriverCall &call : bench.callLog().calls()) {
        if (call.op == bench::DriverOp::Write)
            sentTimes.push_back(call.time);
    }
    EXPECT_EQ(recorded, writes());
    EXPECT_EQ(recordedTimes, sentTimes);
    EXPECT_GT(recorded.size(), 20u);
}

// Each R record's handle, count asked and bytes must match the bench's read calls one for one. At
// least one read returns bytes ending in FAAA.
TEST_F(RecordingTest, EveryByteReadIsRecordedWithTheCountAsked)
{
    attachLineEncoder();
    startAndConnect();

    std::vector<std::string> recorded;
    for (const RecordLine &line : recordsOf("R"))
        recorded.push_back(line.fields[0] + " " + line.fields[1] + " " + line.fields[2]);
    std::vector<std::string> read;
    for (const bench::DriverCall &call : bench.callLog().calls()) {
        if (call.op == bench::DriverOp::Read)
            read.push_back(std::to_string(call.handle) + " " + std::to_string(call.args[0]) + " " +
                           HexBytes(call.bytes.data(), call.bytes.size()));
    }
    EXPECT_EQ(recorded, read);
    EXPECT_THAT(recorded, Contains(testing::EndsWith("FAAA")));
}

// Queue, read and write records are filtered out, leaving listing, opening and set-up. Their order
// must match exactly, ending with the two bitmode calls.
TEST_F(RecordingTest, TheKitIsListedOpenedAndSetUpInOrder)
{
    openKit(2);

    std::vector<std::string> lines;
    for (const RecordLine &line : records()) {
        if (line.operation != "queue" && line.operation != "R" && line.operation != "W")
            lines.push_back(Text(line));
    }
    EXPECT_THAT(lines, ElementsAre("list 1 0", "getlist 20 1 0",
                                   "entry 0 2 6 67330064 " + std::to_string(kit().identity().location) +
                                       " 0 BENCH0001B KIT_RM/RN40 B",
                                   "open BENCH0001B 1 1 0", "reset 1 0", "usb 1 16384 16384 0",
                                   "chars 1 0 0 0 0 0", "timeouts 1 300 300 0", "latency 1 1 0",
                                   "bitmode 1 0 0 0", "bitmode 1 0 2 0"));
    EXPECT_THAT(recordingText(), StartsWith("# "));
}

// The failed write is recorded with a written count of 0 and the failure's status, "4" here. Its
// bytes field still holds the whole stream the tool tried to send.
TEST_F(RecordingTest, AFailedStepIsRecordedWithItsStatus)
{
    attachLineEncoder();
    openKit(2);
    failNext(bench::DriverOp::Write, ft::IoError);

    EXPECT_FALSE(LineWrite(WriteWord, 0x8046, 0x1234));

    const RecordLine failed = recordsOf("W").back();
    ASSERT_EQ(failed.fields.size(), 4u);
    EXPECT_EQ(failed.fields[2], "0") << "nothing written";
    EXPECT_EQ(failed.fields[3], "4");
    EXPECT_GT(ParseHexBytes(failed.fields[1])->size(), 100u) << "the stream the tool tried to send";
}

// Destroying the form closes the kit, so the last record must be the close of the handle the
// active kit held.
TEST_F(RecordingTest, TheClosingOfTheKitEndsTheRecording)
{
    startTool();
    const FtHandle handle = KitDeviceTable[ActiveKitIndex].handle;
    DestroyForm1();

    const RecordLine last = records().back();
    EXPECT_EQ(Text(last), "close " + std::to_string(handle) + " 0");
}

// A bench driver that overrides only the open-failure hint.
class AdvisingDriver : public BenchDriver {
public:
    using BenchDriver::BenchDriver;
    const char *OpenFailureHint() const override { return "Hint: unplug the kit."; }
};

// The recorder must return the wrapped driver's hint rather than one of its own.
TEST(RecordingAdviceTest, TheRecordedDriversAdviceIsPassedOn)
{
    bench::Bench bench;
    AdvisingDriver advising(bench);
    std::ostringstream recording;
    TrafficRecordingDriver recorder(advising, recording, [] { return std::uint64_t{0}; });

    EXPECT_STREQ(recorder.OpenFailureHint(), "Hint: unplug the kit.");
}

} // namespace

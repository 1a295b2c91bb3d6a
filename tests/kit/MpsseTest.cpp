// The MPSSE engine's streams, byte for byte, and its set-up and synchronisation,
// on a recording driver.
#include "window/Form1.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "tests/kit/CapturingDriver.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

namespace {
// A two-wire write's shape: start, acknowledge clocks, hold, stop, both lines
// low between bytes.
constexpr ShiftOptions EveryShiftOption{
    .withStart = true, .withStop = true, .ackEachByte = true, .holdAtEnd = true, .lowBetweenBytes = true};

using Bytes = CapturingDriver::Bytes;

// Appends times copies of the three-byte pin command 0x80, value, direction, so a run adds 3 x
// times bytes and a count of zero adds nothing. Every expected waveform below is built from these
// runs.
void AppendRun(Bytes &stream, std::uint8_t value, std::uint8_t direction, std::uint32_t times)
{
    for (std::uint32_t i = 0; i < times; ++i)
        stream.insert(stream.end(), {0x80, value, direction});
}

// The waveform's pin-command runs for one divisor, counted by hand (N/12 and
// N/24 pin commands, the end hold N).
struct WaveformRuns {
    // Integer division truncates: divisor 936 gives 78 and 39, and divisor 299 gives 24 and 12,
    // since 299/12 is 24.9.
    std::uint32_t twelfth;
    std::uint32_t twentyFourth;
    std::uint32_t hold;
};

// The acknowledge slot drives bit 0 only (direction 0x01), taking it low, high, then low for a
// twelfth each. One slot therefore costs 9 x twelfth bytes, which is 702 at divisor 936.
void AppendAck(Bytes &stream, const WaveformRuns &runs)
{
    AppendRun(stream, 0x00, 0x01, runs.twelfth);
    AppendRun(stream, 0x01, 0x01, runs.twelfth);
    AppendRun(stream, 0x00, 0x01, runs.twelfth);
}

// For divisor 299 and three bytes, the length works out as 3 + 72 + 72 for the start, 3 x 220 for
// the bytes plus 6 for two gaps, 108 for the stop, 3 for the release and 897 for the hold, giving
// 1821.
Bytes TwoWireWriteWithStop(const Bytes &data, const WaveformRuns &runs)
{
    Bytes stream{0x80, 0x03, 0x0B};
    // Start shape: both lines high, then bit 1 falls while bit 0 stays high, then both go low.
    AppendRun(stream, 0x03, 0x0B, runs.twelfth);
    AppendRun(stream, 0x01, 0x0B, runs.twentyFourth);
    AppendRun(stream, 0x00, 0x0B, runs.twentyFourth);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The both-low pin command between bytes comes before every byte but the first.
        if (i > 0)
            AppendRun(stream, 0x00, 0x0B, 1);
        // 0x11 with a zero length field carries exactly one data byte, so each byte costs four
        // stream bytes.
        stream.insert(stream.end(), {0x11, 0x00, 0x00, data[i]});
        AppendAck(stream, runs);
    }
    // Stop shape: both low, then bit 0 rises, then bit 1 rises, each for a twenty-fourth.
    AppendRun(stream, 0x00, 0x0B, runs.twentyFourth);
    AppendRun(stream, 0x01, 0x0B, runs.twentyFourth);
    AppendRun(stream, 0x03, 0x0B, runs.twentyFourth);
    // Direction 0x00 releases every line after the stop, before the hold drives bit 0 alone low
    // for N commands.
    AppendRun(stream, 0x03, 0x00, 1);
    AppendRun(stream, 0x00, 0x01, runs.hold);
    return stream;
}

class MpsseTest : public ::testing::Test {
protected:
    // The sleep handler records each requested wait instead of sleeping, so timing assertions
    // compare milliseconds asked for, not time passed.
    void SetUp() override
    {
        InstallDriver(&driver);
        InstallSleepHandler([this](std::uint32_t ms) { waits.push_back(ms); });
        CreateForm1();  // lists no kit: nothing is opened
        // Whatever the form's creation recorded is dropped, so each test sees only its own calls
        // and waits.
        driver.calls.clear();
        waits.clear();
    }
    void TearDown() override
    {
        DestroyForm1();
        InstallSleepHandler(nullptr);
        InstallDriver(nullptr);
    }

    QStringList logLines() const { return Form1->Memo3->Lines(); }
    // Sums the recorded waits as an unsigned 32-bit total, the unit of EchoCase::waitedMs.
    std::uint32_t waitedMs() const { return std::accumulate(waits.begin(), waits.end(), 0u); }

    CapturingDriver driver;
    std::vector<std::uint32_t> waits;
    const FtHandle handle = 7;
};

// low and high are the two bytes after 0x86: the new divisor, least significant byte first. 936 =
// 0x03A8 gives 0xA8 then 0x03, and 299 = 0x012B gives 0x2B then 0x01.
struct GradeCase {
    int grade;
    std::uint32_t divisorBefore;
    std::uint32_t divisorAfter;
    std::uint8_t low;
    std::uint8_t high;
};

void PrintTo(const GradeCase &c, std::ostream *out)
{
    *out << "grade " << c.grade << " after divisor " << c.divisorBefore;
}

class InitMpsseGradeTest : public MpsseTest, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(InitMpsseGradeTest, SetsUpSynchronisesAndSendsTheClockStreams)
{
    const GradeCase c = GetParam();
    ClockDivisor = c.divisorBefore;

    // InitMpsse reports success as 1 and failure as 0, not as a driver status.
    EXPECT_EQ(InitMpsse(handle, c.grade), 1);

    EXPECT_EQ(ClockDivisor, c.divisorAfter);
    // Two one-byte bad commands, each followed by a two-byte read of its answer, then the clock
    // settings, the pin command with the divisor, and 0x85, each as a write of its own.
    EXPECT_EQ(driver.writes, (std::vector<Bytes>{{0xAA},
                                                 {0xAB},
                                                 {0x8A, 0x97, 0x8D},
                                                 {0x80, 0x0B, 0x0B, 0x86, c.low, c.high},
                                                 {0x85}}));
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"ResetDevice()", "SetUSBParameters(16384, 16384)",
                                                      "SetChars(0, 0, 0, 0)", "SetTimeouts(300, 300)",
                                                      "SetLatencyTimer(1)", "SetBitMode(0, 0)", "SetBitMode(0, 2)",
                                                      "Write(1)", "Read(2)", "Write(1)", "Read(2)", "Write(3)",
                                                      "Write(6)", "Write(1)"}));
    // Exactly three waits in this order; the failing echo cases get only as far as the first.
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{50, 20, 30}));
    EXPECT_TRUE(logLines().isEmpty());
    // The pending command length is back to zero, so the next stream carries no set-up bytes.
    EXPECT_EQ(CommandLength, 0u);
}

INSTANTIATE_TEST_SUITE_P(Grades, InitMpsseGradeTest,
                         ::testing::Values(GradeCase{2, 0, 936, 0xA8, 0x03}, GradeCase{1, 0, 299, 0x2B, 0x01},
                                           // another grade keeps the divisor of the last set-up
                                           GradeCase{3, 299, 299, 0x2B, 0x01}));

TEST_F(MpsseTest, SetUpDrainsStaleBytesAtMostABufferAtATime)
{
    // With 1000 stale bytes waiting, the drain must read 512 and then 488 (1000 - 512), never
    // everything at once.
    driver.received.assign(1000, 0x33);

    EXPECT_EQ(InitMpsse(handle, 2), 1);

    ASSERT_GE(driver.readSizes.size(), 2u);
    EXPECT_EQ(driver.readSizes[0], 512u);
    EXPECT_EQ(driver.readSizes[1], 488u);
}

TEST_F(MpsseTest, FailedSetUpCallIsLoggedOnceAndNothingIsSent)
{
    driver.failingCall = "SetLatencyTimer";
    driver.failingStatus = ft::IoError;

    // The failing latency call stops set-up before its first wait and its first write.
    EXPECT_EQ(InitMpsse(handle, 2), 0);

    EXPECT_TRUE(driver.writes.empty());
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(logLines(), QStringList{"Error: I/O error using RN40_SPI_Initial"});
}

// before is queued ahead of the echo, answer decides whether bad commands are answered at all, and
// withoutCommand makes the echo 0xFA alone. waitedMs is checked only on failure.
struct EchoCase {
    const char *name;
    Bytes before;
    bool answer;
    bool withoutCommand;
    int result;
    std::uint32_t waitedMs;  // 50 of them are the set-up's own
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const EchoCase &c, std::ostream *out) { *out << c.name; }

class EchoSearchTest : public MpsseTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoSearchTest, FindsTheAnswerToTheBadCommandOrRefuses)
{
    const EchoCase c = GetParam();
    driver.bytesBeforeEcho = c.before;
    driver.answerBadCommands = c.answer;
    driver.echoWithoutCommand = c.withoutCommand;

    EXPECT_EQ(InitMpsse(handle, 2), c.result);

    if (c.result == 1) {
        EXPECT_TRUE(logLines().isEmpty());
        EXPECT_EQ(driver.writes.size(), 5u);
    } else {
        // On failure the search stops after the first bad command: one write and one log line
        // naming 0xAA.
        EXPECT_EQ(logLines(), QStringList{"No error using synchronization MPSSE with command '0xAA'"});
        EXPECT_EQ(driver.writes, std::vector<Bytes>{{0xAA}});
        EXPECT_EQ(waitedMs(), c.waitedMs);
    }
}

// The echo is found behind four unrelated bytes with no extra wait. 0xFA without the command byte
// is refused. No answer costs 300 ms beyond set-up's 50. An echo past the 512 bytes read is never
// seen.
INSTANTIATE_TEST_SUITE_P(
    Echoes, EchoSearchTest,
    ::testing::Values(EchoCase{"AfterOtherBytes", {0x00, 0x12, 0xFA, 0x99}, true, false, 1, 0},
                      EchoCase{"FaAlone", {}, true, true, 0, 50},
                      EchoCase{"NoAnswerWithinTheTimeOut", {}, false, false, 0, 50 + 300},
                      // only the first 512 bytes waiting are read and searched
                      EchoCase{"BeyondTheSyncBuffer", Bytes(600, 0x00), true, false, 0, 50}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MpsseTest, SecondBadCommandWithoutEchoIsReportedWithItsOwnLabel)
{
    // The first bad command is answered and the second is not, so both go out and the log names
    // 0xAB.
    driver.unansweredCommand = 0xAB;

    EXPECT_EQ(InitMpsse(handle, 2), 0);

    EXPECT_EQ(driver.writes, (std::vector<Bytes>{{0xAA}, {0xAB}}));
    EXPECT_EQ(logLines(), QStringList{"No error using synchronization MPSSE with command '0xAB'"});
}

TEST_F(MpsseTest, FailedQueueQueryEndsTheWaitAndIsReported)
{
    driver.answerBadCommands = false;
    driver.failingCall = "GetQueueStatus";
    driver.failingCallPasses = 1;  // the set-up's own query goes through
    driver.failingStatus = ft::IoError;

    EXPECT_EQ(InitMpsse(handle, 2), 0);

    // The failed query ends the wait at once: nothing beyond set-up's 50 ms, unlike the 300 ms of
    // an unanswered search.
    EXPECT_EQ(waitedMs(), 50u);
    EXPECT_EQ(logLines(), QStringList{"Error: I/O error using synchronization MPSSE with command '0xAA'"});
}

TEST_F(MpsseTest, ShiftOutOfOneAddressByteWithStartAckAndHold)
{
    ClockDivisor = 936;
    const std::uint8_t address = 0xA1;

    EXPECT_EQ(ShiftOut(handle, &address, 1, {.withStart = true, .ackEachByte = true, .holdAtEnd = true}), ft::Ok);

    Bytes expected{0x80, 0x03, 0x0B};
    AppendRun(expected, 0x03, 0x0B, 78);
    AppendRun(expected, 0x01, 0x0B, 39);
    AppendRun(expected, 0x00, 0x0B, 39);
    expected.insert(expected.end(), {0x11, 0x00, 0x00, 0xA1});
    AppendAck(expected, {78, 39, 936});
    AppendRun(expected, 0x00, 0x01, 936);
    ASSERT_EQ(driver.writes.size(), 1u);
    // 3 opening + 234 + 117 + 117 for the start + 4 for the shift + 702 for the ack + 2808 for the
    // hold = 3985 bytes, all in one write.
    EXPECT_EQ(driver.writes[0].size(), 3985u);
    EXPECT_EQ(driver.writes[0], expected);
    EXPECT_EQ(CommandLength, 0u);
}

struct PlainShiftCase {
    std::uint32_t count;
    std::size_t length;
};

void PrintTo(const PlainShiftCase &c, std::ostream *out) { *out << c.count << " pattern bytes"; }

class PlainShiftOutTest : public MpsseTest, public ::testing::WithParamInterface<PlainShiftCase> {};

TEST_P(PlainShiftOutTest, LinePatternBecomesOneByteShiftEach)
{
    const PlainShiftCase c = GetParam();
    Bytes pattern(c.count);
    for (std::uint32_t i = 0; i < c.count; ++i)
        pattern[i] = static_cast<std::uint8_t>(i % 3 == 2 ? 0x00 : 0xFF);
    ClockDivisor = 936;

    EXPECT_EQ(ShiftOut(handle, pattern.data(), c.count, ShiftOptions{}), ft::Ok);

    // With no options there are no waveform runs: the opening pin command plus four bytes per
    // pattern byte.
    Bytes expected{0x80, 0x03, 0x0B};
    for (std::uint8_t byte : pattern)
        expected.insert(expected.end(), {0x11, 0x00, 0x00, byte});
    ASSERT_EQ(driver.writes.size(), 1u);
    EXPECT_EQ(driver.writes[0].size(), c.length);
    EXPECT_EQ(driver.writes[0], expected);
}

// 3 + 4 x 115 = 463 and 3 + 4 x 163 = 655.
INSTANTIATE_TEST_SUITE_P(Frames, PlainShiftOutTest,
                         ::testing::Values(PlainShiftCase{115, 463}, PlainShiftCase{163, 655}));

struct WriteStopCase {
    std::uint32_t divisor;
    WaveformRuns runs;
    std::size_t length;
};

void PrintTo(const WriteStopCase &c, std::ostream *out) { *out << "divisor " << c.divisor; }

class WriteWithStopTest : public MpsseTest, public ::testing::WithParamInterface<WriteStopCase> {};

TEST_P(WriteWithStopTest, ThreeByteWriteWithStopIsOneStream)
{
    const WriteStopCase c = GetParam();
    ClockDivisor = c.divisor;
    const Bytes data{0xA0, 0x20, 0x01};

    EXPECT_EQ(ShiftOut(handle, data.data(), 3, EveryShiftOption), ft::Ok);

    ASSERT_EQ(driver.writes.size(), 1u);
    EXPECT_EQ(driver.writes[0].size(), c.length);
    EXPECT_EQ(driver.writes[0], TwoWireWriteWithStop(data, c.runs));
}

// For 936: 471 start + 2124 for bytes and gaps + 351 stop + 3 release + 2808 hold = 5757.
INSTANTIATE_TEST_SUITE_P(Divisors, WriteWithStopTest,
                         ::testing::Values(WriteStopCase{299, {24, 12, 299}, 1821},
                                           WriteStopCase{936, {78, 39, 936}, 5757}));

TEST_F(MpsseTest, ShiftInOfFiftyBytesSendsReadCommandsOnlyAndReadsFifty)
{
    ClockDivisor = 936;

    // With neither acknowledge nor hold there is no pin command: fifty three-byte read commands go
    // out in one write, followed by one read of exactly fifty bytes.
    EXPECT_EQ(ShiftInBytes(handle, 50, false, false), ft::Ok);

    Bytes expected;
    for (int i = 0; i < 50; ++i)
        expected.insert(expected.end(), {0x20, 0x00, 0x00});
    EXPECT_EQ(driver.writes, std::vector<Bytes>{expected});
    EXPECT_EQ(driver.readSizes, std::vector<std::uint32_t>{50});
    EXPECT_EQ(SampleCount, 50u);
    EXPECT_EQ(SampleBuffer[0], 0x5A);
    EXPECT_EQ(SampleBuffer[49], 0x5A);
}

TEST_F(MpsseTest, ShiftInOfOneAcknowledgedByteWithHold)
{
    ClockDivisor = 299;

    EXPECT_EQ(ShiftInBytes(handle, 1, true, true), ft::Ok);

    // One read command, then the acknowledge slot and the hold at divisor 299: 3 + 216 + 897 =
    // 1116 bytes.
    Bytes expected{0x20, 0x00, 0x00};
    AppendAck(expected, {24, 12, 299});
    AppendRun(expected, 0x00, 0x01, 299);
    EXPECT_EQ(driver.writes, std::vector<Bytes>{expected});
    EXPECT_EQ(SampleCount, 1u);
}

TEST_F(MpsseTest, ReleaseAndHighByteCommands)
{
    EXPECT_EQ(ReleaseLines(handle), ft::Ok);
    EXPECT_EQ(WriteGpioHigh(handle, 0xF0, 0x11), ft::Ok);

    // WriteGpioHigh sends its second argument first, as the value, and its first argument as the
    // direction.
    EXPECT_EQ(driver.writes, (std::vector<Bytes>{{0x80, 0x00, 0x00}, {0x82, 0x11, 0xF0}}));
}

TEST_F(MpsseTest, KitControlLineFromAFreshStart)
{
    EXPECT_TRUE(SetGpioBit2());
    EXPECT_TRUE(ClearGpioBit2());
    EXPECT_TRUE(SetGpioBit2());

    // Each call writes the whole high byte with every direction out, setting or clearing only bit
    // 2 (0x04).
    EXPECT_EQ(driver.writes, (std::vector<Bytes>{{0x82, 0x04, 0xFF}, {0x82, 0x00, 0xFF}, {0x82, 0x04, 0xFF}}));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(MpsseTest, KitControlLineFailureIsLogged)
{
    driver.failingCall = "Write";
    driver.failingStatus = ft::IoError;

    EXPECT_FALSE(ClearGpioBit2());

    EXPECT_EQ(DriverStatus, ft::IoError);
    EXPECT_EQ(logLines(), QStringList{"Error: I/O error using FT_WriteGPIO"});
}

TEST_F(MpsseTest, StreamTooLongForTheBufferIsRefusedWholeAndTheNextOneIsClean)
{
    ClockDivisor = 936;
    const Bytes many(100, 0x55);  // about 709 command bytes each

    // At divisor 936 each fully optioned byte costs 4 + 702 + 3 = 709 bytes, about 70,900 for 100.
    // The whole stream is refused, nothing is sent and the pending length is reset.
    EXPECT_EQ(ShiftOut(handle, many.data(), 100, EveryShiftOption), ft::InvalidParameter);
    EXPECT_TRUE(driver.writes.empty());
    EXPECT_EQ(CommandLength, 0u);

    EXPECT_EQ(ReleaseLines(handle), ft::Ok);
    // The refused bytes must not leak: the release goes out as its own three bytes.
    EXPECT_EQ(driver.writes, (std::vector<Bytes>{{0x80, 0x00, 0x00}}));
}

TEST_F(MpsseTest, ShortWriteIsAFailure)
{
    // The driver accepts only two of the release's three bytes, and that short count alone counts
    // as a failure.
    driver.writeLimit = 2;

    EXPECT_EQ(ReleaseLines(handle), ft::FailedToWriteDevice);
}

} // namespace

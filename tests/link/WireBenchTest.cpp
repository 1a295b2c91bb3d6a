// Two-wire register transactions through the emulated bridge to the
// register-family target, as it decoded them.
#include "window/MessageLog.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "link/Wire.h"
#include "tests/link/LinkBenchFixture.h"
#include "tests/support/HexText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

using testing::ElementsAre;

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes ReleaseAll = {0x80, 0x00, 0x00};

void AppendPins(Bytes &stream, std::uint8_t value, std::uint8_t direction, std::uint32_t times)
{
    for (std::uint32_t i = 0; i < times; ++i)
        stream.insert(stream.end(), {0x80, value, direction});
}

class WireOnBench : public LinkBenchFixture {
protected:
    void SetUp() override
    {
        attachRegisterEncoder();
        openKit(RegisterGrade);
    }

    std::vector<bench::Nanos> decodedTimesOf(bench::DecodedKind kind) const
    {
        std::vector<bench::Nanos> times;
        for (const bench::DecodedEvent &event : decodedLog.events()) {
            if (event.kind == kind)
                times.push_back(event.time);
        }
        return times;
    }
};

TEST_F(WireOnBench, WriteWithoutStopIsOneStreamThenTheLinesAreReleased)
{
    const bench::Nanos start = now();
    ASSERT_TRUE(WireWrite(17, 0x55));

    EXPECT_THAT(decoded(), ElementsAre("S A0+ 11+ 55+"));
    EXPECT_EQ(registerEncoder->peek(17), 0x55);

    const std::vector<bench::DriverCall> &calls = bench.callLog().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, bench::DriverOp::Purge);
    EXPECT_GE(calls[0].time, start + 2 * bench::kNanosPerMilli);  // the lead wait comes first
    EXPECT_EQ(calls[1].op, bench::DriverOp::Write);
    EXPECT_EQ(calls[2].bytes, ReleaseAll);

    // Divisor 299: phases of 24 and 12 pin commands, a hold of 299.
    Bytes expected = {0x80, 0x03, 0x0B};
    AppendPins(expected, 0x03, 0x0B, 24);
    AppendPins(expected, 0x01, 0x0B, 12);
    AppendPins(expected, 0x00, 0x0B, 12);
    const Bytes sentBytes = {0xA0, 0x11, 0x55};
    for (std::size_t i = 0; i < sentBytes.size(); ++i) {
        if (i > 0)
            AppendPins(expected, 0x00, 0x0B, 1);
        expected.insert(expected.end(), {0x11, 0x00, 0x00, sentBytes[i]});
        AppendPins(expected, 0x00, 0x01, 24);
        AppendPins(expected, 0x01, 0x01, 24);
        AppendPins(expected, 0x00, 0x01, 24);
    }
    AppendPins(expected, 0x00, 0x01, 299);
    EXPECT_EQ(calls[1].bytes, expected);
}

TEST_F(WireOnBench, WriteWithStopEndsWithTheStopCondition)
{
    ASSERT_TRUE(WireWriteStop(22, 0x01));
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 16+ 01+ P"));
    EXPECT_EQ(registerEncoder->peek(22), 0x01);
    const std::vector<Bytes> sent = streams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 1821u);
    EXPECT_EQ(sent[1], ReleaseAll);
}

TEST_F(WireOnBench, ReadOfRegister25ChangesOnlyItsOwnEntry)
{
    std::fill(std::begin(WireReadBuffer), std::end(WireReadBuffer), 0xEE);
    registerEncoder->poke(25, 0x3C);
    ASSERT_TRUE(WireSelect(25));
    ASSERT_TRUE(WireReadByte(25));
    EXPECT_EQ(WireReadBuffer[25], 0x3C);
    for (int reg = 0; reg < WireBufferSize; ++reg) {
        if (reg != 25) {
            EXPECT_EQ(WireReadBuffer[reg], 0xEE) << "register " << reg;
        }
    }
    // No stop between them: the target sees the read's start as a repeated one.
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 19+", "Sr A1+ r3C-"));
    // Select and read each release the lines afterwards.
    const std::vector<Bytes> sent = streams();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1], ReleaseAll);
    EXPECT_EQ(sent[4], ReleaseAll);
}

TEST_F(WireOnBench, ControlCodeIsWrittenThenClearedAfter300Milliseconds)
{
    ASSERT_TRUE(SendControlCode(4));
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 20+ 04+ P", "S A0+ 20+ 00+ P"));
    const std::vector<bench::Nanos> stops = decodedTimesOf(bench::DecodedKind::BusStop);
    const std::vector<bench::Nanos> starts = decodedTimesOf(bench::DecodedKind::BusStart);
    ASSERT_EQ(stops.size(), 2u);
    ASSERT_EQ(starts.size(), 2u);
    const double gapMs = static_cast<double>(starts[1] - stops[0]) / bench::kNanosPerMilli;
    EXPECT_GE(gapMs, 300.0);
    EXPECT_LT(gapMs, 310.0);
    EXPECT_EQ(registerEncoder->peek(32), 0x00);
}

TEST_F(WireOnBench, ControlCodeStopsAfterAFailedFirstWrite)
{
    failNext(bench::DriverOp::Write, ft::IoError);
    const bench::Nanos start = now();
    EXPECT_FALSE(SendControlCode(1));
    EXPECT_TRUE(decodedWrites().empty());
    EXPECT_EQ(LastStatusText, "Error: I/O error");
    EXPECT_EQ(DriverStatus, ft::IoError);
    // Only the release after the failed stream reached the bridge, and no 300 ms wait passed.
    EXPECT_THAT(streams(), ElementsAre(ReleaseAll));
    EXPECT_LT(nowMs() - static_cast<double>(start) / bench::kNanosPerMilli, 100.0);
}

TEST_F(WireOnBench, ReadWithoutItsAddressByteFailsAndReleasesTheLinesAfterAFailure)
{
    // Without its 0xA1 stream the clock-in runs into the select's open byte,
    // and the next start lands inside it.
    busViolationsExpected = true;
    registerEncoder->poke(25, 0x3C);
    ASSERT_TRUE(WireSelect(25));
    WireReadBuffer[25] = 0xEE;
    failNext(bench::DriverOp::Write, ft::IoError);  // the 0xA1 stream
    // The byte clocked in then is the released line's, not register 25's.
    EXPECT_FALSE(WireReadByte(25));
    EXPECT_EQ(WireReadBuffer[25], 0xEE);
    EXPECT_EQ(LastStatusText, "Error: I/O error");

    clearDriverCalls();
    // The echo that brings the engine back in step after the failed write
    // is read first; the byte read after it fails.
    failNext(bench::DriverOp::Read, ft::IoError, 1, 1);
    EXPECT_FALSE(WireReadByte(25));
    EXPECT_EQ(WireReadBuffer[25], 0xEE);
    EXPECT_EQ(DriverStatus, ft::IoError);
    EXPECT_EQ(streams().back(), ReleaseAll);
}

TEST_F(WireOnBench, SelectSendsNoStop)
{
    ASSERT_TRUE(WireSelect(7));
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 07+"));
}

struct RegisterCase {
    int grade;
    std::uint8_t reg;
    std::uint8_t value;
    std::uint8_t rewritten;  // another byte with its parity bit, written with a stop
};

void PrintTo(const RegisterCase &c, std::ostream *out)
{
    *out << "grade " << c.grade << " register " << int(c.reg) << " value " << HexText(c.value, 2);
}

class WireRoundTrip : public LinkBenchFixture, public testing::WithParamInterface<RegisterCase> {
protected:
    void SetUp() override
    {
        attachRegisterEncoder();
        openKit(GetParam().grade);
    }
};

TEST_P(WireRoundTrip, WrittenByteIsReadBack)
{
    const RegisterCase &c = GetParam();
    ASSERT_TRUE(WireWrite(c.reg, c.value));
    EXPECT_EQ(registerEncoder->peek(c.reg), c.value);
    WireReadBuffer[c.reg] = static_cast<std::uint8_t>(~c.value);
    ASSERT_TRUE(WireSelect(c.reg));
    ASSERT_TRUE(WireReadByte(c.reg));
    EXPECT_EQ(WireReadBuffer[c.reg], c.value);

    ASSERT_TRUE(WireWriteStop(c.reg, c.rewritten));
    ASSERT_TRUE(WireSelect(c.reg));
    ASSERT_TRUE(WireReadByte(c.reg));
    EXPECT_EQ(WireReadBuffer[c.reg], c.rewritten);
}

INSTANTIATE_TEST_SUITE_P(
    Divisors, WireRoundTrip,
    testing::Values(RegisterCase{1, 0, 0x03, 0x82}, RegisterCase{1, 7, 0xA5, 0x24}, RegisterCase{1, 17, 0x55, 0xD4},
                    RegisterCase{2, 3, 0x87, 0x06}, RegisterCase{2, 14, 0x90, 0x11}, RegisterCase{2, 15, 0xFF, 0x7E}));

// Bus time of each transaction from its waveform, worked out by hand for both
// divisors N: pin commands of 200 ns (start N/12 + 2 x N/24, acknowledge clock
// 3 x N/12, stop 3 x N/24 + 1, end hold N, the lines released) and byte shifts
// of 8 periods of 60 MHz / (2 x (1 + N)).
struct TimingCase {
    int grade;
    const char *name;
    double selectMs;     // at 299: 494 pin commands and 2 bytes
    double readMs;       // 792 pin commands and 2 bytes
    double writeStopMs;  // 604 pin commands and 3 bytes
};

class WireTiming : public LinkBenchFixture, public testing::WithParamInterface<TimingCase> {
protected:
    void SetUp() override
    {
        attachRegisterEncoder();
        openKit(GetParam().grade);
    }
    // Bus time of one transaction: from the end of its 2 ms lead wait to the
    // end of what the engine ran for it.
    template <class Step>
    double busMs(Step &&step)
    {
        const bench::Nanos start = now() + 2 * bench::kNanosPerMilli;
        step();
        return static_cast<double>(kit().engine().busyUntil() - start) / bench::kNanosPerMilli;
    }
};

TEST_P(WireTiming, ReadAndWriteTakeTheirWaveformTimeWithinTwoPercent)
{
    const TimingCase &c = GetParam();
    const double select = busMs([] { ASSERT_TRUE(WireSelect(25)); });
    const double read = busMs([] { ASSERT_TRUE(WireReadByte(25)); });
    const double write = busMs([] { ASSERT_TRUE(WireWriteStop(17, 0x55)); });
    EXPECT_NEAR(select, c.selectMs, 0.02 * c.selectMs);
    EXPECT_NEAR(read, c.readMs, 0.02 * c.readMs);
    EXPECT_NEAR(write, c.writeStopMs, 0.02 * c.writeStopMs);
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 19+", "Sr A1+ r30-", "Sr A0+ 11+ 55+ P"));
}

// Divisor 936: 1563, 2498 and 1916 pin commands.
INSTANTIATE_TEST_SUITE_P(Divisors, WireTiming,
                         testing::Values(TimingCase{1, "Divisor299", 0.2588, 0.3184, 0.3608},
                                         TimingCase{2, "Divisor936", 0.8123, 0.9993, 1.1328}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WireOnBench, TimingMarginsAt100Kilohertz)
{
    // The shortest phases the target saw, against the fast-mode minima of
    // 0.6 / 0.6 / 1.3 / 0.6 us: start hold and stop set-up are N/24 pin
    // commands, the shortest clock low and high the N/12 of the acknowledge clock.
    ASSERT_TRUE(WireSelect(25));
    ASSERT_TRUE(WireReadByte(25));
    ASSERT_TRUE(WireWriteStop(17, 0x55));
    const bench::BusTimingMinima &seen = registerEncoder->timingMinima();
    EXPECT_EQ(seen.startHold, 2400u);
    EXPECT_EQ(seen.stopSetUp, 2400u);
    EXPECT_EQ(seen.clockLow, 4800u);
    EXPECT_EQ(seen.clockHigh, 4800u);
    EXPECT_TRUE(decodedLog.violations().empty());
}

class WireAtDivisor936 : public LinkBenchFixture {
protected:
    void SetUp() override
    {
        attachRegisterEncoder();
        openKit(LineGrade);
    }
};

TEST_F(WireAtDivisor936, WriteWithStopIs5757Bytes)
{
    ASSERT_TRUE(WireWriteStop(32, 0x02));
    EXPECT_EQ(streams().at(0).size(), 5757u);
    EXPECT_THAT(decoded(), ElementsAre("S A0+ 20+ 02+ P"));
}

} // namespace

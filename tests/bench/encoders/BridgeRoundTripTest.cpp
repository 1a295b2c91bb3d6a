// The encoders behind the emulated bridge: MPSSE streams built by hand from
// the command set, executed by the bench's engine, decoded by the encoders.
#include "LevelDriver.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

class BridgeRoundTrip : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override
    {
        Bridge &kit = bench.addKit();
        ASSERT_EQ(bench.usb().openEx(kit.identity().serial, usb::OpenBySerialNumber, handle), usb::Ok);
        ASSERT_EQ(bench.usb().setTimeouts(handle, 300, 300), usb::Ok);
        ASSERT_EQ(bench.usb().setBitMode(handle, 0, usb::BitModeMpsse), usb::Ok);
        const unsigned divisor = GetParam();
        write({0x8A, 0x97, 0x8D});
        write({0x80, 0x0B, 0x0B, 0x86, std::uint8_t(divisor), std::uint8_t(divisor >> 8)});
        write({0x85});
    }

    void write(const Bytes &bytes)
    {
        std::uint32_t written = 0;
        ASSERT_EQ(bench.usb().write(handle, bytes.data(), std::uint32_t(bytes.size()), written), usb::Ok);
    }
    Bytes read(std::uint32_t count)
    {
        Bytes bytes(count);
        std::uint32_t got = 0;
        EXPECT_EQ(bench.usb().read(handle, bytes.data(), count, got), usb::Ok);
        bytes.resize(got);
        return bytes;
    }
    void sleepMs(Nanos ms) { bench.clock().advanceBy(ms * kNanosPerMilli); }

    static void pinState(Bytes &stream, std::uint8_t value, std::uint8_t direction, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            stream.insert(stream.end(), {0x80, value, direction});
    }
    static void shiftBytes(Bytes &stream, const Bytes &bytes)
    {
        const std::size_t n = bytes.size() - 1;
        stream.insert(stream.end(), {0x11, std::uint8_t(n), std::uint8_t(n >> 8)});
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }

    std::vector<bool> lineReadSamples(std::uint8_t command, std::uint16_t address)
    {
        Bytes stream = {0x80, 0x03, 0x0B};
        shiftBytes(stream, test::lineFramePattern(command, address));
        write(stream);
        write({0x20, 49, 0x00});
        const Bytes sampled = read(50);
        std::vector<bool> samples;
        for (std::uint8_t byte : sampled)
            for (int bit = 7; bit >= 0; --bit)
                samples.push_back((byte >> bit) & 1);
        return samples;
    }
    test::DecodedReply lineRead(std::uint8_t command, std::uint16_t address)
    {
        return test::decodeReply(lineReadSamples(command, address));
    }
    void lineWrite(std::uint8_t command, std::uint16_t address, std::uint16_t data)
    {
        Bytes stream = {0x80, 0x03, 0x0B};
        shiftBytes(stream, test::lineFramePattern(command, address, data));
        write(stream);
    }

    // Two-wire waveforms: start, bytes with acknowledge clocks and both lines
    // low between them, optional stop, end hold; then the lines released.
    void acknowledgeClock(Bytes &stream)
    {
        const unsigned n = GetParam();
        pinState(stream, 0x00, 0x01, n / 12);
        pinState(stream, 0x01, 0x01, n / 12);
        pinState(stream, 0x00, 0x01, n / 12);
    }
    void busWrite(const Bytes &bytes, bool withStop)
    {
        write(busWriteStream(bytes, withStop));
        write({0x80, 0x00, 0x00});
    }
    Bytes busWriteStream(const Bytes &bytes, bool withStop)
    {
        const unsigned n = GetParam();
        Bytes stream = {0x80, 0x03, 0x0B};
        pinState(stream, 0x03, 0x0B, n / 12);
        pinState(stream, 0x01, 0x0B, n / 24);
        pinState(stream, 0x00, 0x0B, n / 24);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                pinState(stream, 0x00, 0x0B, 1);
            shiftBytes(stream, {bytes[i]});
            acknowledgeClock(stream);
        }
        if (withStop) {
            pinState(stream, 0x00, 0x0B, n / 24);
            pinState(stream, 0x01, 0x0B, n / 24);
            pinState(stream, 0x03, 0x0B, n / 24);
            pinState(stream, 0x03, 0x00, 1);
        }
        pinState(stream, 0x00, 0x01, n);
        return stream;
    }
    std::uint8_t busReadRegister(std::uint8_t reg)
    {
        busWrite({0xA0, reg}, false);
        const unsigned n = GetParam();
        Bytes stream = {0x80, 0x03, 0x0B};
        pinState(stream, 0x03, 0x0B, n / 12);
        pinState(stream, 0x01, 0x0B, n / 24);
        pinState(stream, 0x00, 0x0B, n / 24);
        shiftBytes(stream, {0xA1});
        acknowledgeClock(stream);
        pinState(stream, 0x00, 0x01, n);
        write(stream);
        Bytes clockIn = {0x20, 0x00, 0x00};
        acknowledgeClock(clockIn);
        pinState(clockIn, 0x00, 0x01, n);
        write(clockIn);
        const Bytes got = read(1);
        write({0x80, 0x00, 0x00});
        return got.empty() ? 0 : got[0];
    }

    Bench bench;
    std::uint32_t handle = 0;
};

// The line family's firmware times its answer on its own oscillator, one
// bit time being a bus clock at divisor 936 (32.02 kHz): its reads work at
// that clock only. (Its frames carry their clock in the lead-in, so writes
// are understood at any divisor; see LineAtTheTwoWireClock.)
class LineRoundTrip : public BridgeRoundTrip {};

TEST_P(LineRoundTrip, LineReadsAndWrites)
{
    LineEncoder encoder;
    bench.wires().attach(encoder, bench.now());

    const test::DecodedReply resolution = lineRead(0xC0, 0x8046);
    EXPECT_TRUE(resolution.ok);
    EXPECT_EQ(resolution.first, 0x10);
    EXPECT_EQ(resolution.second, 0x00);

    lineWrite(0x80, 0x8046, 0x2000);
    sleepMs(100);
    lineWrite(0xA0, 0x80B0, 2);  // apply: busy, but listening
    const test::DecodedReply busy = lineRead(0xE0, 0x80B0);
    EXPECT_TRUE(busy.ok);
    EXPECT_EQ(busy.second, 2);
    sleepMs(300);
    lineWrite(0xA0, 0x80B0, 4);  // store: deaf until it is done
    EXPECT_FALSE(lineRead(0xE0, 0x80B0).ok);
    sleepMs(300);
    const test::DecodedReply idle = lineRead(0xE0, 0x80B0);
    EXPECT_TRUE(idle.ok);
    EXPECT_EQ(idle.second, 0);

    EXPECT_EQ(encoder.log().lines(),
              (std::vector<std::string>{"R 0x8046 -> 0x1000", "W 0x8046=0x2000", "W 0x80B0=0x02",
                                        "R 0x80B0 -> 0x02", "W 0x80B0=0x04", "R 0x80B0 not taken (storing)",
                                        "R 0x80B0 -> 0x00"}));
    EXPECT_EQ(encoder.log().quietViolations(),
              (std::vector<std::string>{"! R 0x80B0 began 40.7 ms after a line write (quiet 100.0 ms)",
                                        "! R 0x80B0 began 40.7 ms after a commit (code 4) (quiet 300.0 ms)"}));
    EXPECT_EQ(encoder.memory().storedWord(0x8046), 0x2000);
}

TEST_P(LineRoundTrip, ReplyRunsHaveTheirLengthsInSamples)
{
    LineEncoder encoder;
    bench.wires().attach(encoder, bench.now());
    // 0x1000: start run, then cells 0, 0, 0, 1, ...
    const std::vector<test::SampleRun> runs = test::runLengths(lineReadSamples(0xC0, 0x8046));
    ASSERT_GE(runs.size(), 9u);
    EXPECT_EQ(runs[0], (test::SampleRun{false, 4}));
    EXPECT_EQ(runs[1], (test::SampleRun{true, 5}));
    EXPECT_EQ(runs[2], (test::SampleRun{false, 12}));
    EXPECT_EQ(runs[7], (test::SampleRun{true, 12}));
    EXPECT_EQ(runs[8], (test::SampleRun{false, 5}));
}

TEST_P(LineRoundTrip, LineReplyFaultFailsTheRead)
{
    LineEncoder encoder;
    bench.wires().attach(encoder, bench.now());
    encoder.setReplyFault(ReplyFault::Late);
    EXPECT_FALSE(lineRead(0xC0, 0x809A).ok);
    encoder.setReplyFault(ReplyFault::None);
    EXPECT_TRUE(lineRead(0xC0, 0x809A).ok);
}

TEST_P(LineRoundTrip, CalibrationRunsWhileTheControlLineIsLow)
{
    LineEncoder encoder;
    bench.wires().attach(encoder, bench.now());
    write({0x82, 0x04, 0xFF});
    write({0x82, 0x00, 0xFF});  // control line low
    sleepMs(2000);
    const test::DecodedReply gain = lineRead(0xC0, 0x806C);
    ASSERT_TRUE(gain.ok);
    EXPECT_LE(std::abs((gain.first << 8 | gain.second) - int(encoder.calibration().target(0))), 2);
    EXPECT_FALSE(encoder.controlLineHigh());
    write({0x82, 0x04, 0xFF});
    EXPECT_TRUE(encoder.controlLineHigh());
}

TEST_P(BridgeRoundTrip, RegisterWritesAndReads)
{
    RegisterEncoder encoder;
    bench.wires().attach(encoder, bench.now());
    busWrite({0xA0, 0x11, 0x55}, false);
    busWrite({0xA0, 0x20, 0x01}, true);
    // Storing: the device acknowledges no address and answers nothing.
    EXPECT_EQ(busReadRegister(25), 0xFF);
    sleepMs(300);
    EXPECT_EQ(busReadRegister(25), 0x30);
    EXPECT_EQ(busReadRegister(17), 0x55);
    EXPECT_EQ(encoder.storedRegister(17), 0x55);
    EXPECT_EQ(encoder.log().lines(),
              (std::vector<std::string>{"S A0+ 11+ 55+", "Sr A0+ 20+ 01+ P", "S A0-", "Sr A1-", "Sr A0+ 19+",
                                        "Sr A1+ r30-", "Sr A0+ 11+", "Sr A1+ r55-"}));
    EXPECT_EQ(encoder.log().quietViolations().size(), 2u) << "the two starts of the read during the store";
}

// The chip drops on a transmit purge every command it has not begun: a write
// stream cut after its second data byte leaves the third and the stop unsent.
TEST_P(BridgeRoundTrip, TransmitPurgeDropsTheCommandsNotBegunByItsMoment)
{
    RegisterEncoder encoder;
    bench.wires().attach(encoder, bench.now());
    const Bytes stream = busWriteStream({0xA0, 0x11, 0x55, 0x66}, true);
    // Where the bytes fall: the whole stream once, unpurged.
    const Nanos firstStart = bench.now();
    write(stream);
    ASSERT_EQ(encoder.log().lines(), (std::vector<std::string>{"S A0+ 11+ 55+ 66+ P"}));
    const Nanos secondByteOffset = encoder.log().events()[3].time - firstStart;
    bench.clock().advanceTo(bench.kit(0).engine().busyUntil() + kNanosPerMilli);
    encoder.log().clear();
    encoder.poke(0x11, 0x00);
    encoder.poke(0x12, 0x00);

    const Nanos secondStart = bench.now();
    write(stream);
    bench.clock().advanceTo(secondStart + secondByteOffset);
    ASSERT_EQ(bench.usb().purge(handle, usb::PurgeTx), usb::Ok);
    write({0x80, 0x00, 0x00});
    bench.clock().advanceBy(kNanosPerMilli);

    EXPECT_EQ(encoder.log().lines(), (std::vector<std::string>{"S A0+ 11+ 55+"}));
    EXPECT_EQ(encoder.peek(0x11), 0x55);
    EXPECT_EQ(encoder.peek(0x12), 0x00) << "the third data byte never reached the wires";
    EXPECT_EQ(bench.kit(0).purgesCuttingStreams(), std::vector<Nanos>{secondStart + secondByteOffset});
}

TEST_P(BridgeRoundTrip, AbsentRegisterDeviceReadsAllOnes)
{
    RegisterEncoder encoder;
    encoder.setAbsent(true);
    bench.wires().attach(encoder, bench.now());
    EXPECT_EQ(busReadRegister(25), 0xFF);
    EXPECT_TRUE(encoder.log().empty());
}

INSTANTIATE_TEST_SUITE_P(BusClocks, BridgeRoundTrip, ::testing::Values(936u, 299u));
INSTANTIATE_TEST_SUITE_P(LineClock, LineRoundTrip, ::testing::Values(936u));

// At the two-wire bus's 100 kHz (divisor 299) a line frame is still decoded,
// but the 400 samples of a read come every 10 us, about 3.1 per bit time of
// the firmware, and span 4 ms of a reply that lasts about 8.9 ms (8.25 bit
// times of delay, the start run, 16 cells of 17 bit times): the start run
// shows three times too long and the read cannot be decoded. This is why the
// line family is only ever read at divisor 936.
class LineAtTheTwoWireClock : public BridgeRoundTrip {};

TEST_P(LineAtTheTwoWireClock, FramesAreUnderstoodButTheReplyIsNotCaught)
{
    LineEncoder encoder;
    bench.wires().attach(encoder, bench.now());
    lineWrite(0x80, 0x8046, 0x2000);
    EXPECT_EQ(encoder.memory().word(0x8046), 0x2000);

    const std::vector<bool> samples = lineReadSamples(0xC0, 0x8046);
    EXPECT_EQ(encoder.log().lines(), (std::vector<std::string>{"W 0x8046=0x2000", "R 0x8046 -> 0x2000"}));
    EXPECT_FALSE(test::decodeReply(samples).ok);
    const std::vector<test::SampleRun> runs = test::runLengths(samples);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_FALSE(runs[1].high);
    EXPECT_NEAR(runs[1].length, 4 * 3.12, 1.0) << "the start run, 4 bit times";
}

INSTANTIATE_TEST_SUITE_P(TwoWireClock, LineAtTheTwoWireClock, ::testing::Values(299u));

} // namespace
} // namespace bench

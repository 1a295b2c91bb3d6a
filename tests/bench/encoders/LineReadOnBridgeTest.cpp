// A line read through the emulated bridge, byte stream by byte stream: the
// encoder answers on its own clock from the end of the frame, whatever the
// bridge does meanwhile. On the kit as built data-out reaches the line
// through a resistor, so the end marker left driving high is no conflict;
// a kit wired with data-out straight on the line records one.
#include "../BenchTestDevices.h"
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"

#include <gtest/gtest.h>

namespace {

using namespace benchtest;
using bench::usb::Ok;
using Bytes = std::vector<std::uint8_t>;

constexpr double kBitNanos = bench::ReplyTiming::kNominalBitNanos;

class LineReadOnBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.addKit();
        bench.wires().attach(encoder, bench.now());
        handle = OpenInMpsseMode(bench);
        bench.usb().setTimeouts(handle, 300, 300);
        ASSERT_EQ(Write(bench, handle, {0x8A, 0x97, 0x8D, 0x80, 0x0B, 0x0B, 0x86, 0xA8, 0x03, 0x85}), Ok);
        bench.clock().advanceTo(bench.kit(0).engine().busyUntil() + bench::kNanosPerMilli);
        encoder.pokeWord(0x8046, 0xA5C3);
    }
    Bytes frameStream() const
    {
        Bytes stream = {0x80, 0x03, 0x0B};
        for (std::uint8_t byte : bench::test::lineFramePattern(0xC0, 0x8046))
            stream.insert(stream.end(), {0x11, 0x00, 0x00, byte});
        return stream;
    }
    static Bytes samplingStream()
    {
        Bytes stream;
        for (int i = 0; i < 50; ++i)
            stream.insert(stream.end(), {0x20, 0x00, 0x00});
        return stream;
    }
    // Frame, optional release of the lines, a pause of the host, sampling.
    bench::test::DecodedReply read(bool release, bench::Nanos pause = 0)
    {
        EXPECT_EQ(Write(bench, handle, frameStream()), Ok);
        if (release) {
            EXPECT_EQ(Write(bench, handle, {0x80, 0x00, 0x00}), Ok);
        }
        bench.clock().advanceBy(pause);
        EXPECT_EQ(Write(bench, handle, samplingStream()), Ok);
        const Bytes bytes = Read(bench, handle, 50);
        std::vector<bool> samples;
        for (std::uint8_t byte : bytes)
            for (int bit = 7; bit >= 0; --bit)
                samples.push_back((byte >> bit) & 1);
        return bench::test::decodeReply(samples);
    }

    bench::Bench bench;
    bench::LineEncoder encoder;
    std::uint32_t handle = 0;
};

TEST_F(LineReadOnBridge, ReleasedLineCarriesTheReplyWithoutConflict)
{
    const bench::test::DecodedReply reply = read(true);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.first, 0xA5);
    EXPECT_EQ(reply.second, 0xC3);
    bench.wires().checkConflictsUntil(bench.now());
    EXPECT_TRUE(bench.wires().conflicts().empty());
}

TEST_F(LineReadOnBridge, EndMarkerLeftDrivingHighCarriesTheReplyOnTheKitAsBuilt)
{
    // The sampling stream as the tool sends it: clock-ins only.
    const bench::test::DecodedReply reply = read(false);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.first, 0xA5);
    EXPECT_EQ(reply.second, 0xC3);
    bench.wires().checkConflictsUntil(bench.now());
    EXPECT_TRUE(bench.wires().conflicts().empty());
}

TEST_F(LineReadOnBridge, DataOutStraightOnTheLineFightsTheReply)
{
    // Without the series resistor the reply still decodes (the encoder wins
    // here), but the pin and the encoder would fight over the line.
    bench.wires().setDataOutDirect(true);
    const bench::test::DecodedReply reply = read(false);
    EXPECT_TRUE(reply.ok);
    ASSERT_EQ(bench.wires().conflicts().size(), 1u);
}

TEST_F(LineReadOnBridge, ACommandCutInHalfSwallowsTheNextStreamsFirstBytes)
{
    // A write lost after "0x80 0x03": the engine waits for the direction
    // byte, and a purge of the chip's buffers does not end its wait. The next
    // frame's opening pin command completes it and leaves data-out released:
    // the encoder sees no frame.
    bench.faults().cutWrite(2);
    EXPECT_EQ(Write(bench, handle, frameStream()), Ok);
    EXPECT_EQ(bench.usb().purge(handle, bench::usb::PurgeRx | bench::usb::PurgeTx), Ok);
    EXPECT_FALSE(read(false).ok);
    EXPECT_TRUE(encoder.log().empty());
}

TEST_F(LineReadOnBridge, HostPauseLongerThanTheFrameMissesTheStartRun)
{
    // The frame takes 920 bit times on the bus; the sampling written during
    // that time starts right after it. The old bench followed the sampling
    // clock and answered however late it came.
    const bench::Nanos frame = static_cast<bench::Nanos>(920 * kBitNanos);
    EXPECT_TRUE(read(true, frame).ok);
    encoder.log().clear();
    EXPECT_TRUE(read(true, frame + static_cast<bench::Nanos>(3.5 * kBitNanos)).ok);
    EXPECT_FALSE(read(true, frame + static_cast<bench::Nanos>(4 * kBitNanos)).ok);
    EXPECT_FALSE(read(true, frame + 5 * bench::kNanosPerMilli).ok);
    EXPECT_EQ(encoder.log().size(), 3u) << "the encoder understood every read";
}

TEST_F(LineReadOnBridge, SlowOscillatorStartsTheReplyAfterTheFirstSample)
{
    encoder.setOscillatorDrift(0.03);
    EXPECT_TRUE(read(true).ok);
    encoder.setOscillatorDrift(0.035);
    EXPECT_FALSE(read(true).ok);
}

TEST_F(LineReadOnBridge, FastOscillatorPullsWhileTheEndMarkerIsDriven)
{
    // A fast encoder begins its reply while the released line would still
    // carry the end marker: only a kit without the resistor fights it.
    encoder.setOscillatorDrift(-0.035);
    EXPECT_TRUE(read(true).ok) << "the encoder wins the line and the reply still decodes";
    bench.wires().checkConflictsUntil(bench.now());
    EXPECT_TRUE(bench.wires().conflicts().empty());
    bench.wires().setDataOutDirect(true);
    encoder.setOscillatorDrift(-0.03);
    EXPECT_TRUE(read(true).ok);
    bench.wires().checkConflictsUntil(bench.now());
    EXPECT_TRUE(bench.wires().conflicts().empty()) << "released in time";
    encoder.setOscillatorDrift(-0.035);
    EXPECT_TRUE(read(true).ok);
    EXPECT_EQ(bench.wires().conflicts().size(), 1u);
}

} // namespace

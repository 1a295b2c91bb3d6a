// The line receiver's tolerance: how far a cell may stray before the frame
// is dropped.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/PulseFrameDecoder.h"
#include "bench/encoders/RegisterEncoder.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

constexpr double kPeriod = 31'233.3;  // divisor 936

// Feeds a ReadByte frame for 0x80B0 whose last cell has the given high and
// low lengths in clocks; returns whether a frame came out, and which.
std::optional<LineFrame> readFrameWithLastCell(double highClocks, double lowClocks)
{
    PulseFrameDecoder decoder;
    double t = 1e6;
    bool complete = false;
    auto level = [&](bool high, double clocks) {
        complete = decoder.dataChanged(Nanos(t), high) || complete;
        t += clocks * kPeriod;
    };
    level(false, PulseFrameDecoder::kLeadInClocks);
    const std::uint32_t bits = 0xE080B0;
    for (int k = 0; k < 23; ++k) {
        const bool one = (bits >> (23 - k)) & 1;
        level(true, one ? 16 : 8);
        level(false, one ? 8 : 16);
    }
    level(true, highClocks);
    level(false, lowClocks);
    level(true, 8);  // end marker
    if (!complete)
        return std::nullopt;
    return decoder.frame();
}

TEST(PulseFrameDecoder, CellToleranceTable)
{
    struct CellCase {
        double high, low;
        std::optional<int> lastBit;  // nullopt: frame dropped
    };
    const CellCase cases[] = {
        {16, 8, 1},    {8, 16, 0},    // nominal
        {14, 10, 1},   {10, 14, 0},   // shares 0.58 and 0.42
        {19, 5, 1},    {5, 19, 0},    // shares 0.79 and 0.21
        {12, 12, std::nullopt},       // a half share says nothing
        {4, 20, std::nullopt},        // share 0.17: a sliver
        {20, 4, std::nullopt},        // share 0.83
        {19, 10, 1},   {10, 19, 0},   // a fifth long
        {21, 11, std::nullopt},       // a third long
        {13, 6, 1},    {6, 13, 0},    // a fifth short
        {11, 5, std::nullopt},        // a third short
    };
    for (const CellCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.high << "/" << c.low);
        const std::optional<LineFrame> frame = readFrameWithLastCell(c.high, c.low);
        ASSERT_EQ(frame.has_value(), c.lastBit.has_value());
        if (frame) {
            EXPECT_EQ(frame->command, 0xE0);
            EXPECT_EQ(frame->address, 0x80B0 | *c.lastBit);
        }
    }
}

TEST(PulseFrameDecoder, SharedWiresDoNotConfuseTheTwoFamilies)
{
    DecodedLog log;
    LineEncoder line(&log);
    RegisterEncoder registers(&log);
    struct Both : WireDevice {
        WireDevice &a, &b;
        Both(WireDevice &a, WireDevice &b) : a(a), b(b) {}
        void bridgeChanged(Nanos t, BridgeLines l) override { a.bridgeChanged(t, l); b.bridgeChanged(t, l); }
        bool pullsDataLow(Nanos t) override { return a.pullsDataLow(t) || b.pullsDataLow(t); }
    } both(line, registers);
    test::LevelDriver bridge(both, 299);
    // The tool waits between transactions; a frame right after the release
    // would be a clock high too short for the two-wire target.
    test::busWrite(bridge, {0xA0, 0x11, 0x55}, {.withStop = true});
    bridge.idle(kNanosPerMilli);
    test::lineWrite(bridge, 0xA0, 0x8054, 1);
    bridge.idle(kNanosPerMilli);
    test::busWrite(bridge, {0xA0, 0x10, 0x22}, {.withStop = true});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"S A0+ 11+ 55+ P", "W 0x8054=0x01", "S A0+ 10+ 22+ P"}));
    EXPECT_EQ(line.rejectedFrames(), 0u);
}

} // namespace
} // namespace bench

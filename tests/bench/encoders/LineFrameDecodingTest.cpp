// The line-family microcontroller decoding frames from the line's levels.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

using test::LevelDriver;

// Each case is one frame shifted through the bridge. `logged` is the encoder's whole log after
// that frame alone: word writes show four hex digits, byte writes two, and reads show the value
// the encoder answered with.
struct FrameCase {
    std::uint8_t command;
    std::uint16_t address;
    std::uint16_t data;
    const char *logged;
};

class FrameDecoding : public ::testing::TestWithParam<unsigned> {};

TEST_P(FrameDecoding, EveryCommandIsDecodedWithAddressAndData)
{
    // Commands 0x80 and 0xA0 write a word and a byte, and 0xC0 and 0xE0 read a word and a byte.
    // Reads hit a fresh encoder, so they answer the factory values (0x8046 gives 0x1000, 0x8055
    // gives 0x1A).
    const FrameCase cases[] = {
        {0x80, 0x8046, 0x1234, "W 0x8046=0x1234"},
        {0x80, 0x804E, 0xFFFF, "W 0x804E=0xFFFF"},
        {0xA0, 0x80B0, 0x0002, "W 0x80B0=0x02"},
        {0xA0, 0x8052, 0x0027, "W 0x8052=0x27"},
        {0xC0, 0x8046, 0, "R 0x8046 -> 0x1000"},
        {0xE0, 0x8055, 0, "R 0x8055 -> 0x1A"},
    };
    for (const FrameCase &c : cases) {
        // A new encoder for each case keeps the log to this one frame, so `text()` can be compared
        // whole.
        LineEncoder encoder;
        LevelDriver bridge(encoder, GetParam());
        // Bit 0x40 is set only in the two read commands. A read also samples the reply after the
        // frame, and a write only shifts the frame out.
        if (c.command & 0x40)
            test::lineRead(bridge, c.command, c.address);
        else
            test::lineWrite(bridge, c.command, c.address, c.data);
        EXPECT_EQ(encoder.log().text(), c.logged) << "divisor " << GetParam();
        EXPECT_EQ(encoder.rejectedFrames(), 0u);
    }
}

// A word write of 0x1234 at 0x8046 puts 0x34 at 0x8046 and 0x12 at 0x8047. The byte write at
// 0x8054 must leave 0x8055 at its factory 0x1A.
TEST_P(FrameDecoding, WordsLandLittleEndianAndBytesAlone)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    test::lineWrite(bridge, 0x80, 0x8046, 0x1234);
    test::lineWrite(bridge, 0xA0, 0x8054, 0x0001);
    EXPECT_EQ(encoder.peek(0x8046), 0x34);
    EXPECT_EQ(encoder.peek(0x8047), 0x12);
    EXPECT_EQ(encoder.peek(0x8054), 0x01);
    EXPECT_EQ(encoder.peek(0x8055), 0x1A) << "a byte write must not touch the next address";
}

TEST_P(FrameDecoding, BackToBackTransactionsAreEachDecoded)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    test::lineRead(bridge, 0xE0, 0x80B0);
    test::lineWrite(bridge, 0xA0, 0x80B0, 2);
    test::lineRead(bridge, 0xC0, 0x809A);
    // Each transaction logs one line in order, whether a read or a write comes before or after it.
    EXPECT_EQ(encoder.log().lines(),
              (std::vector<std::string>{"R 0x80B0 -> 0x00", "W 0x80B0=0x02", "R 0x809A -> 0x0000"}));
}

// The same frames are shifted at two divisors, so the decoding must not depend on one bus clock.
INSTANTIATE_TEST_SUITE_P(BusClocks, FrameDecoding, ::testing::Values(936u, 299u));

TEST(FrameDecoding, CellWithWrongProportionsRejectsTheFrameButNotTheNextOne)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    std::vector<std::uint8_t> broken = test::lineFramePattern(0xA0, 0x8054, 1);
    // Bit 12 (in the address) with its middle third half high: 12 of 24
    // clocks high is neither a 0 nor a 1.
    broken[42 + 3 * 12 + 1] = 0xF0;
    // Both lines start high, so the first lead-in byte gives the falling edge the frame begins
    // with.
    bridge.pinStates(true, true);
    bridge.shiftOut(broken);
    EXPECT_TRUE(encoder.log().empty());
    EXPECT_EQ(encoder.rejectedFrames(), 1u);
    // A rejected frame writes nothing: 0x8054 keeps its factory 0x00.
    EXPECT_EQ(encoder.peek(0x8054), 0x00);

    // The decoder recovers at once, so the next intact frame on the same encoder decodes normally.
    test::lineWrite(bridge, 0xA0, 0x8054, 1);
    EXPECT_EQ(encoder.log().text(), "W 0x8054=0x01");
}

TEST(FrameDecoding, UnknownCommandIsIgnored)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    // 0x90 is none of the four commands. The frame still counts as rejected and nothing is logged.
    test::lineWrite(bridge, 0x90, 0x8054, 1);
    EXPECT_TRUE(encoder.log().empty());
    EXPECT_EQ(encoder.rejectedFrames(), 1u);
}

TEST(FrameDecoding, ShortLeadInIsNotAFrame)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    std::vector<std::uint8_t> pattern = test::lineFramePattern(0xA0, 0x8054, 1);
    // Dropping 40 of the 42 lead-in bytes leaves 2 bytes, which is 16 clocks of the 336 needed.
    pattern.erase(pattern.begin(), pattern.begin() + 40);  // 16 clocks low instead of 336
    bridge.pinStates(true, true);
    bridge.shiftOut(pattern);
    EXPECT_TRUE(encoder.log().empty());
}

TEST(FrameDecoding, FrameCarriesMeasuredBusPeriod)
{
    // The decoder is driven directly with timed level changes instead of through the bridge and an
    // encoder.
    PulseFrameDecoder decoder;
    std::vector<std::uint8_t> pattern = test::lineFramePattern(0x80, 0x8046, 0x0400);
    Nanos t = 1'000'000;
    bool high = true, complete = false;
    for (std::uint8_t byte : pattern) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool level = (byte >> bit) & 1;
            // Only real level changes reach the decoder, so it sees edges, never clocks. Repeated
            // bits just let time pass, 10 000 ns per bit.
            if (level != high) {
                // The call comes first so that it runs for every edge. With `complete ||` first,
                // short-circuiting would skip every edge after the frame completes.
                complete = decoder.dataChanged(t, level) || complete;
                high = level;
            }
            t += 10'000;  // 100 kHz
        }
    }
    ASSERT_TRUE(complete);
    // The period is measured from the edge spacing, so it comes out at the 10 000 ns per bit the
    // loop used.
    EXPECT_NEAR(decoder.frame().busPeriodNanos, 10'000.0, 1.0);
    EXPECT_EQ(decoder.frame().data, 0x0400);
}

} // namespace
} // namespace bench

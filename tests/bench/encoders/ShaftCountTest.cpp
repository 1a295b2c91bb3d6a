// The line-family position count following the shaft.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

using test::LevelDriver;

struct CountCase {
    std::uint16_t resolutionWord;
    std::uint8_t direction;
    std::uint16_t indexPosition;
    double revolutions;
    std::uint32_t count;
};

TEST(ShaftCount, FollowsResolutionDirectionAndIndex)
{
    // A word of 0x1000 gives 4096 counts per turn, so 0.25 turn is 1024 and 2.5 turns is 10240;
    // 0x27 counts down. With the index at 8192 (half a turn), 0.75 turn gives 3072 − 2048 = 1024,
    // while 0.25 turn gives −1024, which wraps to 0xFFFFFC00.
    const CountCase cases[] = {
        {0x1000, 0x26, 0, 0.25, 1024},
        {0x1000, 0x23, 0, 2.5, 10240},
        {0x1000, 0x27, 0, 0.25, 0xFFFFFC00u},          // counts down, wraps
        {0x0FA0, 0x26, 0, 1.0, 4000},                  // 1000 pulses
        {0x0000, 0x26, 0, 1.0, 65536},                 // 0 stands for 65536
        {0x1000, 0x26, 8192, 0.75, 1024},              // index half a turn on
        {0x1000, 0x26, 8192, 0.25, 0xFFFFFC00u},
        {0x1000, 0x27, 4096, -0.25, 0},                // inverted, index a quarter on
        {0x1000, 0x26, 0, -1.0 / 4096, 0xFFFFFFFFu},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.resolutionWord << " dir " << int(c.direction)
                                        << " index " << c.indexPosition << " revs " << c.revolutions);
        LineEncoder encoder;
        encoder.pokeWord(0x8046, c.resolutionWord);
        encoder.poke(0x8052, c.direction);
        encoder.pokeWord(0x804E, c.indexPosition);
        encoder.writeByte(0, 0x80B0, 2);
        encoder.shaft().setPosition(0, c.revolutions);
        // The count is taken at time 0, the same moment the shaft was placed.
        EXPECT_EQ(encoder.count(0), c.count);
    }
}

TEST(ShaftCount, TurnsWithVirtualTime)
{
    LineEncoder encoder;
    // With 4096 counts per turn, 250 ms at 60 rpm is a quarter turn (1024); stopping at 500 ms
    // freezes the count at half a turn (2048).
    encoder.shaft().setSpeedRpm(0, 60.0);  // one turn a second
    EXPECT_EQ(encoder.count(250 * kNanosPerMilli), 1024u);
    encoder.shaft().setSpeedRpm(500 * kNanosPerMilli, 0.0);
    EXPECT_EQ(encoder.count(900 * kNanosPerMilli), 2048u);
}

TEST(ShaftCount, PositionWordsReadOverTheLine)
{
    LineEncoder encoder;
    encoder.pokeWord(0x8046, 0x0000);
    encoder.writeByte(0, 0x80B0, 2);
    // A word of 0 means 65536 counts per turn, so this position is count 0x12345: 0x2345 in the
    // word at 0xA18E and 0x0001 in the word at 0xA190.
    encoder.shaft().setPosition(0, 1.0 + 0x2345 / 65536.0);
    LevelDriver bridge(encoder, 936);
    const test::DecodedReply low = test::decodeReply(test::lineRead(bridge, 0xC0, 0xA18E));
    const test::DecodedReply high = test::decodeReply(test::lineRead(bridge, 0xC0, 0xA190));
    ASSERT_TRUE(low.ok && high.ok);
    EXPECT_EQ(low.first << 8 | low.second, 0x2345);
    EXPECT_EQ(high.first << 8 | high.second, 0x0001);
    EXPECT_EQ(encoder.log().lines(),
              (std::vector<std::string>{"R 0xA18E -> 0x2345", "R 0xA190 -> 0x0001"}));
}

TEST(ShaftCount, HighWordBelongsToTheCountLatchedWithTheLowWord)
{
    LineEncoder encoder;
    encoder.pokeWord(0x8046, 0x0000);
    encoder.writeByte(0, 0x80B0, 2);
    encoder.shaft().setPosition(0, 1.0 - 2.0 / 65536.0);
    LevelDriver bridge(encoder, 936);
    // Reading the low word latches the whole count; the high word read next comes from that latch.
    const test::DecodedReply low = test::decodeReply(test::lineRead(bridge, 0xC0, 0xA18E));
    // The shaft crosses a 16-bit boundary between the two reads.
    encoder.shaft().setPosition(bridge.now(), 1.0 + 2.0 / 65536.0);
    const test::DecodedReply high = test::decodeReply(test::lineRead(bridge, 0xC0, 0xA190));
    ASSERT_TRUE(low.ok && high.ok);
    // At 1 − 2/65536 turn the count is 0xFFFE with a high word of 0, even though the shaft has
    // since passed 0x10002.
    EXPECT_EQ(low.first << 8 | low.second, 0xFFFE);
    EXPECT_EQ(high.first << 8 | high.second, 0x0000);

    // The next pair reads the new count.
    const test::DecodedReply low2 = test::decodeReply(test::lineRead(bridge, 0xC0, 0xA18E));
    const test::DecodedReply high2 = test::decodeReply(test::lineRead(bridge, 0xC0, 0xA190));
    EXPECT_EQ(low2.first << 8 | low2.second, 0x0002);
    EXPECT_EQ(high2.first << 8 | high2.second, 0x0001);
}

} // namespace
} // namespace bench

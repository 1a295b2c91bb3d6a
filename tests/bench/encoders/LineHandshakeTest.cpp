// The command byte handshake, commit and power cycle of the line-family
// microcontroller.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"

#include <gtest/gtest.h>

namespace bench {
namespace {

using test::LevelDriver;

using test::kMs;

// A byte read (0xE0) of 0x80B0. The byte comes back as the reply's second byte, after a zero first
// byte.
std::uint8_t readCommandByte(LevelDriver &bridge)
{
    const test::DecodedReply reply = test::decodeReply(test::lineRead(bridge, 0xE0, 0x80B0));
    EXPECT_TRUE(reply.ok);
    return reply.second;
}

TEST(CommandByte, ReadsTheCodeForTheBusyTimeThenZero)
{
    LineEncoder encoder;
    // The command byte keeps showing the written code for 150 ms from the write.
    encoder.setBusyTime(150 * kMs);
    LevelDriver bridge(encoder, 936);
    test::lineWrite(bridge, 0xA0, 0x80B0, 2);
    // The busy time counts from the write's log time, not from the bridge's current time.
    const Nanos written = encoder.log().events().back().time;

    // The read frame takes about 29 ms before the encoder answers.
    EXPECT_EQ(readCommandByte(bridge), 2);
    // Idling to 100 ms after the write, plus the read frame's own time, still falls inside the 150
    // ms.
    bridge.idle(written + 100 * kMs - bridge.now());
    EXPECT_EQ(readCommandByte(bridge), 2);
    // Idling to 150 ms and then sending a read frame means the encoder answers past the busy time,
    // so the code reads 0.
    bridge.idle(written + 150 * kMs - bridge.now());
    EXPECT_EQ(readCommandByte(bridge), 0);
    // Every read is logged with the value it answered, so the log shows the code falling from 2 to
    // 0.
    EXPECT_EQ(encoder.log().lines(),
              (std::vector<std::string>{"W 0x80B0=0x02", "R 0x80B0 -> 0x02", "R 0x80B0 -> 0x02",
                                        "R 0x80B0 -> 0x00"}));
}

// No bridge is used here: `readByte` and `writeByte` take their times directly.
TEST(CommandByte, BusyFaults)
{
    LineEncoder encoder;
    encoder.setStaysBusy(true);
    // With staysBusy set, the byte is nonzero even at time 0 with no write yet. After writing 4,
    // it still reads 4 ten thousand seconds later.
    EXPECT_NE(encoder.readByte(0, 0x80B0), 0);
    encoder.writeByte(kMs, 0x80B0, 4);
    EXPECT_EQ(encoder.readByte(10'000 * kMs, 0x80B0), 4) << "stays busy for ever";

    encoder.setStaysBusy(false);
    // All four reads happen at the same time, so the count of polls ends the busy state, not the
    // time: three nonzero answers, then 0.
    encoder.setBusyForPolls(3);
    const Nanos late = 20'000 * kMs;
    EXPECT_NE(encoder.readByte(late, 0x80B0), 0);
    EXPECT_NE(encoder.readByte(late, 0x80B0), 0);
    EXPECT_NE(encoder.readByte(late, 0x80B0), 0);
    EXPECT_EQ(encoder.readByte(late, 0x80B0), 0);
}

TEST(CommandByte, WindowWritesTakeEffectOnlyWhenApplied)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    // The shaft is placed a quarter turn along at time 0. At the factory 4096 counts a turn, that
    // gives the 1024 checked below.
    encoder.shaft().setPosition(0, 0.25);
    test::lineWrite(bridge, 0x80, 0x8046, 0x2000);  // 2048 pulses
    test::lineWrite(bridge, 0xA0, 0x8052, 0x27);    // inverted

    EXPECT_EQ(encoder.peekWord(0x8046), 0x2000) << "working memory changes at once";
    // `applied()` still holds the factory 0x1000 until a command applies the window.
    EXPECT_EQ(encoder.memory().applied().resolutionWord, 0x1000);
    EXPECT_EQ(encoder.count(bridge.now()), 1024u) << "still counting 4096 a turn, upwards";

    // Writing code 2 applies the window: the resolution becomes 0x2000, and the inversion written
    // to 0x8052 makes the quarter turn count 2048 below zero, wrapped as unsigned.
    test::lineWrite(bridge, 0xA0, 0x80B0, 2);
    EXPECT_EQ(encoder.memory().applied().resolutionWord, 0x2000);
    EXPECT_EQ(encoder.count(bridge.now()), std::uint32_t(-2048));
    // Code 2 only applies, so the stored copy keeps the factory value.
    EXPECT_EQ(encoder.memory().storedWord(0x8046), 0x1000) << "applied, not stored";
}

TEST(CommandByte, PowerCycleKeepsStoredValuesAndLosesTheRest)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 299);
    test::lineWrite(bridge, 0x80, 0x8046, 0x2000);
    // Code 4 applies and stores, so 0x2000 survives the power cycle below.
    test::lineWrite(bridge, 0xA0, 0x80B0, 4);   // applies and stores
    // Written but never committed, so the power cycle drops it back to 0x00.
    test::lineWrite(bridge, 0xA0, 0x8054, 1);   // never committed
    // Code 2 after the store sets a busy time that the power cycle must end.
    test::lineWrite(bridge, 0xA0, 0x80B0, 2);   // applied only

    encoder.powerCycle(bridge.now());
    EXPECT_EQ(encoder.peekWord(0x8046), 0x2000);
    EXPECT_EQ(encoder.memory().applied().resolutionWord, 0x2000);
    EXPECT_EQ(encoder.peek(0x8054), 0x00);
    // Read at the same time as the power cycle, the command byte is already 0.
    EXPECT_EQ(encoder.readByte(bridge.now(), 0x80B0), 0) << "a power cycle ends any busy time";
}

TEST(CommandByte, FactoryStateAfterPowerCycle)
{
    LineEncoder encoder;
    // A power cycle on an untouched encoder shows the factory contents of these registers.
    encoder.powerCycle(kMs);
    EXPECT_EQ(encoder.peekWord(0x8046), 0x1000);
    EXPECT_EQ(encoder.peek(0x8052), 0x26);
    EXPECT_EQ(encoder.peek(0x8054), 0x00);
    EXPECT_EQ(encoder.peek(0x8055), 0x1A);
    EXPECT_EQ(encoder.peekWord(0x804E), 0x0000);
    EXPECT_EQ(encoder.peekWord(0x809A), 0x0000);
    EXPECT_EQ(encoder.peekWord(0x809C), 0x0000);
}

TEST(ErrorWords, ClearedByWritingZeroUnlessSticky)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    // The two words set here are the contents of 0x809A and 0x809C, as the later `peekWord` calls
    // show. A word read sends the high byte first, so 0x0801 answers 0x08 as the first byte.
    encoder.setErrorWords(0x0801, 0x0004);
    EXPECT_EQ(test::decodeReply(test::lineRead(bridge, 0xC0, 0x809A)).first, 0x08);

    // With 0x0800 sticky in the first word, writing 0 clears only its 0x0001 bit.
    encoder.setStickyErrors(0x0800, 0);
    test::lineWrite(bridge, 0x80, 0x809A, 0);
    test::lineWrite(bridge, 0x80, 0x809C, 0);
    EXPECT_EQ(encoder.peekWord(0x809A), 0x0800) << "the sticky bit comes back";
    EXPECT_EQ(encoder.peekWord(0x809C), 0x0000);

    // With no sticky bits left, writing zero clears the whole word.
    encoder.setStickyErrors(0, 0);
    test::lineWrite(bridge, 0x80, 0x809A, 0);
    EXPECT_EQ(encoder.peekWord(0x809A), 0x0000);
}

TEST(MisbehavingRegisters, WriteProtectedAndRevertingAfterPowerCycle)
{
    LineEncoder encoder;
    LevelDriver bridge(encoder, 936);
    // 0x805B ignores writes and keeps its factory value. 0x804A is put back to 0x6D by every power
    // cycle, whatever was stored.
    encoder.setWriteProtected(0x805B, true);
    encoder.setRevertOnPowerCycle(0x804A, 0x6D);

    test::lineWrite(bridge, 0xA0, 0x805B, 0x24);
    test::lineWrite(bridge, 0xA0, 0x804A, 0x6C);
    // Code 4 stores 0x804A = 0x6C, yet the power cycle below still brings back 0x6D.
    test::lineWrite(bridge, 0xA0, 0x80B0, 4);
    EXPECT_EQ(encoder.peek(0x805B), 0x20) << "factory value kept";
    EXPECT_EQ(encoder.peek(0x804A), 0x6C);

    encoder.powerCycle(bridge.now());
    EXPECT_EQ(encoder.peek(0x804A), 0x6D);
    // The reverted value is also what the encoder answers on the line, not only in its memory.
    const test::DecodedReply reply = test::decodeReply(test::lineRead(bridge, 0xE0, 0x804A));
    EXPECT_EQ(reply.second, 0x6D);

    // Rewritten and stored, it holds until the next power cycle.
    test::lineWrite(bridge, 0xA0, 0x804A, 0x6C);
    test::lineWrite(bridge, 0xA0, 0x80B0, 4);
    EXPECT_EQ(encoder.peek(0x804A), 0x6C);
}

} // namespace
} // namespace bench

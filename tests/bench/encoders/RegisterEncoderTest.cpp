// The register-family two-wire target on the master's waveforms.
#include "LevelDriver.h"
#include "bench/encoders/RegisterEncoder.h"

#include <gtest/gtest.h>

#include <bit>

namespace bench {
namespace {

using test::LevelDriver;

// The parameter is the clock divisor given to LevelDriver, run at 299 and 936.
class RegisterBus : public ::testing::TestWithParam<unsigned> {};

TEST_P(RegisterBus, WriteIsAcknowledgedAndApplied)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    // There is no stop, so the log ends with the third byte; each "+" marks a byte the target
    // acknowledged.
    const std::vector<bool> acks = test::busWrite(bridge, {0xA0, 0x11, 0x55});
    EXPECT_EQ(acks, (std::vector<bool>{true, true, true}));
    // 0x11 is register 17, so the data byte lands in the register named by the second byte.
    EXPECT_EQ(encoder.peek(17), 0x55);
    // Lines low between bytes and the end hold are no start or stop.
    EXPECT_EQ(encoder.log().text(), "S A0+ 11+ 55+");
}

TEST_P(RegisterBus, WriteWithStop)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    test::busWrite(bridge, {0xA0, 0x20, 0x02}, {.withStop = true});
    EXPECT_EQ(encoder.log().text(), "S A0+ 20+ 02+ P");
    // 0x02 written to register 0x20 (32) starts the position output, and the "P" confirms a stop
    // was decoded.
    EXPECT_TRUE(encoder.positionOutputRunning());
}

TEST_P(RegisterBus, SelectThenReadAnswersThePointedRegister)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    // Register 25 reads 0x30 from the factory, as FactoryConfiguration also checks.
    EXPECT_EQ(test::busReadRegister(bridge, 25), 0x30);
    // The select is a write of 0x19 without a stop, then a repeated start with read address A1;
    // the "-" after r30 is the master's no-acknowledge that ends the read.
    EXPECT_EQ(encoder.log().lines(), (std::vector<std::string>{"S A0+ 19+", "Sr A1+ r30-"}));
    // After the no-acknowledge the target must not hold the data line.
    EXPECT_FALSE(encoder.pullsDataLow(bridge.now())) << "released after the master's no-acknowledge";
}

TEST_P(RegisterBus, EveryBitPatternReadsBack)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, GetParam());
    // All zeros, all ones, each end bit alone and both alternating patterns, so a dropped or
    // shifted bit shows in either direction.
    for (std::uint8_t value : {0x00, 0xFF, 0x80, 0x01, 0xA5, 0x5A}) {
        encoder.poke(26, value);
        EXPECT_EQ(test::busReadRegister(bridge, 26), value);
    }
}

INSTANTIATE_TEST_SUITE_P(BusClocks, RegisterBus, ::testing::Values(299u, 936u));

TEST(RegisterTarget, PointerAdvancesAfterEachDataByte)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, 299);
    test::busWrite(bridge, {0xA0, 3, 0x11, 0x22, 0x33});
    EXPECT_EQ(encoder.peek(3), 0x11);
    EXPECT_EQ(encoder.peek(4), 0x22);
    EXPECT_EQ(encoder.peek(5), 0x33);
}

TEST(RegisterTarget, MasterAcknowledgeContinuesWithTheNextRegister)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, 299);
    // n is the divisor; the hand-built phases below last n / 12 or n / 24, like the tool's.
    const unsigned n = 299;
    // Leaves the pointer at 24 with no stop; the poke afterwards sets what that register will
    // answer.
    test::busWrite(bridge, {0xA0, 24});
    encoder.poke(24, 0x0B);
    // pinStates takes clock then data: both high, then data falls while the clock stays high (a
    // repeated start), then both low.
    bridge.pinStates(true, true, 1 + n / 12);  // start
    bridge.pinStates(true, false, n / 24);
    bridge.pinStates(false, false, n / 24);
    bridge.shiftOut({0xA1});
    // Ninth clock with data released; this is where the target acknowledges A1.
    bridge.pinStates(false, true, n / 12);
    bridge.pinStates(true, true, n / 12);
    bridge.pinStates(false, true, n / 12);
    const std::vector<bool> first = bridge.shiftIn(1);
    // The master holds data low across the clock, so the target moves on to the next register.
    bridge.pinStates(false, false, n / 12);  // the master acknowledges
    bridge.pinStates(true, false, n / 12);
    bridge.pinStates(false, true, n / 12);
    // The pointer has advanced to 25, so this byte is the identification 0x30.
    const std::vector<bool> second = bridge.shiftIn(1);
    // Data released on this ninth clock is the no-acknowledge, after which the target lets go of
    // the line.
    bridge.pinStates(false, true, n / 12);  // and not the second byte
    bridge.pinStates(true, true, n / 12);
    bridge.pinStates(false, true, n / 12);
    // Assembles samples most significant bit first.
    auto byteOf = [](const std::vector<bool> &samples) {
        std::uint8_t value = 0;
        for (bool sample : samples)
            value = std::uint8_t(value << 1 | (sample ? 1 : 0));
        return value;
    };
    EXPECT_EQ(byteOf(first), 0x0B);
    EXPECT_EQ(byteOf(second), 0x30);
    EXPECT_FALSE(encoder.pullsDataLow(bridge.now()));
    // 0x18 is register 24, the register the pointer was set to before the read.
    EXPECT_EQ(encoder.log().lines(), (std::vector<std::string>{"S A0+ 18+", "Sr A1+ r0B+ r30-"}));
}

TEST(RegisterTarget, OtherAddressIsNeitherAcknowledgedNorWritten)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, 299);
    const std::vector<bool> acks = test::busWrite(bridge, {0xA2, 0x03, 0x11});
    // 0xA2 is not this target's address, so nothing is acknowledged and decoding stops after the
    // address byte.
    EXPECT_EQ(acks, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(encoder.peek(3), 0x00);
    EXPECT_EQ(encoder.log().text(), "S A2-");
}

TEST(RegisterTarget, AbsentAndSilentFaults)
{
    {
        RegisterEncoder encoder;
        // An absent target logs nothing, and a read sees 0xFF because no one pulls the data line.
        encoder.setAbsent(true);
        LevelDriver bridge(encoder, 299);
        EXPECT_EQ(test::busWrite(bridge, {0xA0, 0x03, 0x11}), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(test::busReadRegister(bridge, 25), 0xFF);
        EXPECT_TRUE(encoder.log().empty());
        EXPECT_EQ(encoder.peek(3), 0x00);
    }
    {
        RegisterEncoder encoder;
        // A silent target still decodes and logs its address, but never acknowledges and applies
        // nothing.
        encoder.setSilent(true);
        LevelDriver bridge(encoder, 299);
        EXPECT_EQ(test::busWrite(bridge, {0xA0, 0x03, 0x11}), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(encoder.log().text(), "S A0-");
        EXPECT_EQ(encoder.peek(3), 0x00);
    }
}

TEST(RegisterTarget, FactoryConfiguration)
{
    RegisterEncoder encoder;
    // Each of registers 0 to 17 holds an even number of set bits.
    for (int reg = 0; reg <= 17; ++reg)
        EXPECT_EQ(std::popcount(unsigned(encoder.peek(std::uint8_t(reg)))) % 2, 0) << "parity of " << reg;
    // The value is split as 7 bits of register 15, 7 of 16 and 4 of 17; 4095 is 0x7F + 0x1F·128 +
    // 0·16384.
    const unsigned raw = (encoder.peek(15) & 0x7F) | (encoder.peek(16) & 0x7F) << 7 | (encoder.peek(17) & 0x0F) << 14;
    EXPECT_EQ(raw, 4095u);
    EXPECT_EQ(encoder.peek(7) & 0x20, 0x20);
    EXPECT_EQ(encoder.peek(14) & 0x1F, 0x10);
    EXPECT_EQ(encoder.peek(18), 0x01);
    EXPECT_EQ(encoder.peek(22), 0x00);
    EXPECT_EQ(encoder.peek(23), 0x00);
    EXPECT_EQ(encoder.peek(24), 0x00);
    EXPECT_EQ(encoder.peek(25), 0x30);
}

TEST(RegisterTarget, StoreCodeKeepsConfigurationOverPowerCycle)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, 299);
    // Register 14 is stored by code 1 and the closing 0; register 22 is written after that store,
    // so the power cycle brings back 0 for it.
    test::busWrite(bridge, {0xA0, 14, 0x00}, {.withStop = true});
    test::busWrite(bridge, {0xA0, 32, 1}, {.withStop = true});
    test::busWrite(bridge, {0xA0, 32, 0}, {.withStop = true});
    test::busWrite(bridge, {0xA0, 22, 1}, {.withStop = true});  // not stored
    encoder.powerCycle(bridge.now());
    EXPECT_EQ(encoder.peek(14), 0x00);
    EXPECT_EQ(encoder.peek(22), 0x00);
}

TEST(RegisterTarget, RevertingRegisterAfterPowerCycle)
{
    RegisterEncoder encoder;
    // Register 7 comes back as 0x00 after every power cycle, whatever was stored.
    encoder.setRevertOnPowerCycle(7, 0x00);
    encoder.powerCycle(0);
    EXPECT_EQ(encoder.peek(7), 0x00);
}

TEST(RegisterTarget, ResetDuringReadLeavesTheReleasedLineAndTheStoredRegisters)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, 299);
    test::busWrite(bridge, {0xA0, 7, 0x00}, {.withStop = true});  // not stored
    // With this setting, the read of register 25 below still completes, the next read is cut by
    // the reset, and the one after answers normally.
    encoder.resetDuringRead(1);
    EXPECT_EQ(test::busReadRegister(bridge, 25), 0x30);
    encoder.log().clear();
    EXPECT_EQ(test::busReadRegister(bridge, 7), 0xFF);
    // The address was taken, no byte was sent; the reset dropped the working 0.
    EXPECT_EQ(encoder.log().lines(), (std::vector<std::string>{"Sr A0+ 07+", "Sr A1+"}));
    // The reset dropped the working 0 and left the stored 0xA0, which has bit 0x20 set as
    // FactoryConfiguration expects.
    EXPECT_EQ(encoder.peek(7), 0xA0);
    EXPECT_EQ(test::busReadRegister(bridge, 7), 0xA0) << "one read only";
}

TEST(RegisterTarget, ErrorBitsClearByWritingThem)
{
    RegisterEncoder encoder;
    // Writing ones clears those error bits: 0x05 & ~0x05 = 0x00 and 0x0B & ~0x03 = 0x08.
    encoder.poke(23, 0x05);
    encoder.poke(24, 0x0B);
    LevelDriver bridge(encoder, 299);
    test::busWrite(bridge, {0xA0, 23, 0x05}, {.withStop = true});
    test::busWrite(bridge, {0xA0, 24, 0x03});
    EXPECT_EQ(encoder.peek(23), 0x00);
    EXPECT_EQ(encoder.peek(24), 0x08);
    test::busWrite(bridge, {0xA0, 25, 0x10});
    EXPECT_EQ(encoder.peek(25), 0x30) << "identification is read-only";
}

// XOR of the code with all its right shifts; for example, 0b110 gives 110 ^ 011 ^ 001 = 100, which
// is 4.
std::uint32_t grayToBinary(std::uint32_t gray)
{
    std::uint32_t binary = 0;
    for (; gray; gray >>= 1)
        binary ^= gray;
    return binary;
}

std::uint32_t readPosition(LevelDriver &bridge)
{
    const std::uint32_t high = test::busReadRegister(bridge, 19);
    const std::uint32_t middle = test::busReadRegister(bridge, 20);
    const std::uint32_t low = test::busReadRegister(bridge, 21);
    // All 8 bits of registers 19 and 20 and the top 2 bits of register 21 make an 18-bit Gray
    // value, which is converted to binary.
    return grayToBinary(high << 10 | middle << 2 | low >> 6);
}

TEST(RegisterPosition, GrayCodedWhileOutputRuns)
{
    struct PositionCase {
        double revolutions;
        bool standard;
        std::uint32_t binary;
    };
    // The full range is 2^18 = 262144 counts; clearing register 7 makes the count run the other
    // way, so half a turn reads 262143 − 131072 = 131071 and zero reads 262143.
    const PositionCase cases[] = {
        {0.5, true, 131072}, {0.25, true, 65536}, {0.5, false, 131071}, {0.0, false, 262143},
    };
    for (const PositionCase &c : cases) {
        RegisterEncoder encoder;
        if (!c.standard)
            encoder.poke(7, 0x00);
        encoder.shaft().setPosition(0, c.revolutions);
        LevelDriver bridge(encoder, 299);
        test::busWrite(bridge, {0xA0, 32, 2}, {.withStop = true});
        EXPECT_EQ(readPosition(bridge), c.binary) << c.revolutions;
    }
}

// 4000 counts times 64 is 256000; the remaining 262144 − 256000 = 6144 is split 3072 below and
// 3072 above, and half a turn adds 128000.
TEST(RegisterPosition, ScaledRangeIsCentredForOtherResolutions)
{
    RegisterEncoder encoder;
    // 1000 pulses: 3999 = 0x0F9F as 7+7+4 bits; the 4000 counts scaled by 64
    // leave 3072 below and above.
    encoder.poke(15, 0x1F);
    encoder.poke(16, 0x1F);
    encoder.poke(17, 0x00);
    LevelDriver bridge(encoder, 299);
    test::busWrite(bridge, {0xA0, 32, 2}, {.withStop = true});
    EXPECT_EQ(readPosition(bridge), 3072u);
    encoder.shaft().setPosition(bridge.now(), 0.5);
    EXPECT_EQ(readPosition(bridge), 3072u + 128000u);
}

TEST(RegisterPosition, FrozenWhenStoppedAndIndexSetMovesZero)
{
    RegisterEncoder encoder;
    LevelDriver bridge(encoder, 299);
    encoder.shaft().setPosition(0, 0.25);
    test::busWrite(bridge, {0xA0, 32, 2}, {.withStop = true});
    EXPECT_EQ(readPosition(bridge), 65536u);
    test::busWrite(bridge, {0xA0, 32, 0}, {.withStop = true});
    encoder.shaft().setPosition(bridge.now(), 0.5);
    EXPECT_EQ(readPosition(bridge), 65536u) << "no update while the output is off";

    // Code 4 makes the shaft's present half turn the new zero; the 300 ms idle covers the store
    // and its quiet window before output restarts.
    test::busWrite(bridge, {0xA0, 32, 4}, {.withStop = true});  // index here
    bridge.idle(300 * kNanosPerMilli);  // the device stores meanwhile
    test::busWrite(bridge, {0xA0, 32, 2}, {.withStop = true});
    EXPECT_EQ(readPosition(bridge), 0u);
    encoder.shaft().setPosition(bridge.now(), 0.75);
    // 0.75 is a quarter turn past the new zero, which is 65536 of the 262144 counts.
    EXPECT_EQ(readPosition(bridge), 65536u);
}

} // namespace
} // namespace bench

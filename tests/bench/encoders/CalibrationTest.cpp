// The interpolator's calibration results while the kit control line is low.
#include "LevelDriver.h"
#include "bench/encoders/LineEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bench {
namespace {

using test::kMs;

// Reads result slot i at time t through the encoder's read path, as a word or a single byte as
// resultIsWord says.
std::uint16_t result(LineEncoder &encoder, Nanos t, int i)
{
    const std::uint16_t address = InterpolatorCalibration::resultAddress(i);
    return InterpolatorCalibration::resultIsWord(i) ? encoder.readWord(t, address)
                                                    : encoder.readByte(t, address);
}

TEST(Calibration, ResultsSitInTheRegisterWindow)
{
    const std::uint16_t addresses[] = {0x806C, 0x806E, 0x8070, 0x8072, 0x8074, 0x8075, 0x8076};
    // The expected table has seven entries, so the loop relies on kResults being at most seven.
    for (int i = 0; i < InterpolatorCalibration::kResults; ++i)
        EXPECT_EQ(InterpolatorCalibration::resultAddress(i), addresses[i]);
}

TEST(Calibration, HoldsWhileTheControlLineIsHigh)
{
    LineEncoder encoder;
    const std::uint16_t before = encoder.peekWord(0x806C);
    EXPECT_EQ(result(encoder, 5'000 * kMs, 0), before);
    // A low period of zero length must leave the result as it was.
    encoder.controlLineChanged(6'000 * kMs, false);
    encoder.controlLineChanged(6'000 * kMs, true);
    EXPECT_EQ(result(encoder, 9'000 * kMs, 0), before);
}

TEST(Calibration, ConvergesInLargeStepsThenStaysWithinTwo)
{
    LineEncoder encoder;
    encoder.controlLineChanged(0, false);
    const int start = encoder.peekWord(0x806C);
    const std::uint16_t target = encoder.calibration().target(0);
    const int afterOneStep = result(encoder, InterpolatorCalibration::kDefaultStepPeriod, 0);
    // If start were 0 and the target 0x1000, the value after one kDefaultStepPeriod would have to
    // be at least 0x0800 from start.
    EXPECT_GE(std::abs(afterOneStep - start), std::abs(int(target) - start) / 2)
        << "the first step covers at least half the way";

    for (int i = 0; i < InterpolatorCalibration::kResults; ++i) {
        // From 1 s to 4 s, every 100 ms, each result stays within 2 of its target.
        for (Nanos t = 1'000 * kMs; t < 4'000 * kMs; t += 100 * kMs) {
            const int value = result(encoder, t, i);
            EXPECT_LE(std::abs(value - int(encoder.calibration().target(i))), 2) << "result " << i;
        }
    }
    // And it is not frozen on the target: the noise shows.
    bool moved = false;
    // At least one of the 20 samples between 4 s and 6 s must differ from the target.
    for (Nanos t = 4'000 * kMs; t < 6'000 * kMs; t += 100 * kMs)
        moved = moved || result(encoder, t, 0) != target;
    EXPECT_TRUE(moved);
}

TEST(Calibration, ValuesStopWhenTheLineGoesHigh)
{
    LineEncoder encoder;
    encoder.controlLineChanged(0, false);
    encoder.controlLineChanged(2'000 * kMs, true);
    // The value when the line rises must equal every later sample.
    const std::uint16_t held = result(encoder, 2'000 * kMs, 4);
    for (Nanos t = 2'100 * kMs; t < 5'000 * kMs; t += 300 * kMs)
        EXPECT_EQ(result(encoder, t, 4), held);
}

TEST(Calibration, ConfigurableTargetIsReachedAndReadOverTheLine)
{
    LineEncoder encoder;
    // Slot 3 sits at 0x8072 by the address table above, the address the line read uses.
    encoder.calibration().setTarget(3, 0x0400);
    encoder.controlLineChanged(0, false);
    // The driver's clock starts at 2000 ms, so the read comes after two seconds of calibration.
    test::LevelDriver bridge(encoder, 936, 2'000 * kMs);
    const test::DecodedReply reply = test::decodeReply(test::lineRead(bridge, 0xC0, 0x8072));
    ASSERT_TRUE(reply.ok);
    EXPECT_LE(std::abs((reply.first << 8 | reply.second) - 0x0400), 2);
}

TEST(Calibration, UnsettledResultKeepsJumping)
{
    LineEncoder encoder;
    encoder.calibration().setNeverSettles(1, true);
    encoder.controlLineChanged(0, false);
    std::uint16_t previous = result(encoder, 100 * kMs, 1);
    for (Nanos t = 200 * kMs; t < 3'000 * kMs; t += 100 * kMs) {
        const std::uint16_t value = result(encoder, t, 1);
        const int distance = std::abs(int(value) - int(previous));
        // Each 100 ms step of the unsettled slot moves at least 5.
        EXPECT_GE(distance, 5) << "at " << t / kMs << " ms";
        previous = value;
    }
    // The others settle as usual.
    EXPECT_LE(std::abs(int(result(encoder, 3'000 * kMs, 0)) - int(encoder.calibration().target(0))), 2);
}

} // namespace
} // namespace bench

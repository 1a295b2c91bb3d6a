// The reply's pull asked for a clocked byte's eight rising edges in one pass
// answers as asking each time alone does.
#include "bench/encoders/PulseReplyShaper.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace bench {
namespace {

// Reference answer: asks pulling() once per time from index first on and sets bit 0x80 >> k for
// each time that pulls, so times[0] maps to the top bit and bits before first stay clear.
std::uint8_t PullingOneTimeAtATime(const PulseReplyShaper &reply, const std::array<Nanos, 8> &times, int first)
{
    std::uint8_t pulled = 0;
    for (int k = first; k < 8; ++k)
        if (reply.pulling(times[k]))
            pulled = static_cast<std::uint8_t>(pulled | (0x80u >> k));
    return pulled;
}

TEST(PulseReplyShaper, OnePassOverRisingTimesAnswersAsEachTimeAlone)
{
    PulseReplyShaper reply;
    // A second timing with every run set to 1 or 2, tried beside the default ReplyTiming so the
    // comparison covers two different run layouts.
    ReplyTiming shortRuns;
    shortRuns.startLow = 1;
    shortRuns.oneHigh = 1;
    shortRuns.oneLow = 2;
    shortRuns.zeroHigh = 2;
    shortRuns.zeroLow = 1;
    const Nanos frameEnd = 1'000'000;
    const double bitNanos = ReplyTiming::kNominalBitNanos;
    bool sawPull = false;
    bool sawRelease = false;
    for (const ReplyTiming &timing : {ReplyTiming{}, shortRuns}) {
        for (const std::uint16_t bits : {std::uint16_t{0x0000}, std::uint16_t{0xFFFF}, std::uint16_t{0xA5C3}}) {
            reply.start(frameEnd, bits, timing, bitNanos);
            // Bytes clocked at several speeds from before the reply to past its end.
            for (const Nanos step : {Nanos{3'000}, Nanos{31'230}, Nanos{97'000}}) {
                // Each byte starts half a step plus 1 ns after the last, so neighbouring bytes
                // overlap and starts never sit on a fixed grid; starts run for 60 periods of
                // 31'230 ns past the frame end.
                for (Nanos start = frameEnd; start < frameEnd + 60 * 31'230; start += step / 2 + 1) {
                    std::array<Nanos, 8> times{};
                    for (int k = 0; k < 8; ++k)
                        times[k] = start + static_cast<Nanos>(k) * step;
                    // first of 0 and 1 checks that the one-pass call skips a leading bit exactly
                    // as the reference does.
                    for (int first = 0; first < 2; ++first) {
                        const std::uint8_t pulled = reply.pullingAtRisingTimes(times, first);
                        ASSERT_EQ(pulled, PullingOneTimeAtATime(reply, times, first))
                            << "start " << start << ", step " << step << ", first bit " << first;
                        sawPull = sawPull || pulled != 0;
                        // 0xFF >> first is every counted bit set, so any other byte met at least
                        // one released time.
                        sawRelease = sawRelease || pulled != (0xFFu >> first);
                    }
                }
            }
        }
    }
    // The bytes met both the pull and the released line.
    EXPECT_TRUE(sawPull);
    EXPECT_TRUE(sawRelease);
    // After stop() nothing pulls, even at times that fell inside the reply before.
    reply.stop();
    const std::array<Nanos, 8> during = {frameEnd + 300'000, frameEnd + 310'000, frameEnd + 320'000,
                                         frameEnd + 330'000, frameEnd + 340'000, frameEnd + 350'000,
                                         frameEnd + 360'000, frameEnd + 370'000};
    EXPECT_EQ(reply.pullingAtRisingTimes(during, 0), 0);
}

} // namespace
} // namespace bench

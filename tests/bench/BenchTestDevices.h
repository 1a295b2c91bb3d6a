#pragma once
// Small devices and helpers for the bench's own tests: a recorder of what the
// wires deliver (with a decoder of the bits present at rising clock edges),
// a device pulling the data line over fixed intervals, and one that answers
// clock-ins bit by bit the way a shift-register target would.
#include "bench/Bench.h"
#include "bench/WireDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace benchtest {

using bench::Nanos;

struct LineEvent {
    Nanos t;
    bool clock;
    bool data;
    bool operator==(const LineEvent &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const LineEvent &e)
{
    return out << "{" << e.t << " ns, clock " << e.clock << ", data " << e.data << "}";
}

class WireRecorder : public bench::WireDevice {
public:
    std::vector<LineEvent> events;
    std::vector<std::pair<Nanos, bool>> controlChanges;
    std::vector<Nanos> powerCycles;
    std::vector<std::uint8_t> bytesClockedOut; // data line at rising edges, MSB first
    // Intervals [from, to) during which this device pulls the data line low.
    std::vector<std::pair<Nanos, Nanos>> pulls;

    void bridgeChanged(Nanos t, bench::BridgeLines lines) override
    {
        EXPECT_TRUE(events.empty() || t >= events.back().t) << "time ran backwards";
        const bool rising = lines.clock && !lastClock_;
        lastClock_ = lines.clock;
        events.push_back({t, lines.clock, lines.data});
        if (!rising)
            return;
        bits_ = static_cast<std::uint8_t>((bits_ << 1) | (lines.data ? 1 : 0));
        if (++bitCount_ == 8) {
            bytesClockedOut.push_back(bits_);
            bitCount_ = 0;
        }
    }
    bool pullsDataLow(Nanos t) override
    {
        for (auto [from, to] : pulls)
            if (t >= from && t < to)
                return true;
        return false;
    }
    std::optional<Nanos> nextPullChange(Nanos after) override
    {
        std::optional<Nanos> next;
        for (auto [from, to] : pulls)
            for (Nanos edge : {from, to})
                if (edge > after && (!next || edge < *next))
                    next = edge;
        return next;
    }
    void controlLineChanged(Nanos t, bool high) override { controlChanges.emplace_back(t, high); }
    void powerCycle(Nanos t) override { powerCycles.push_back(t); }

private:
    bool lastClock_ = true;
    std::uint8_t bits_ = 0;
    int bitCount_ = 0;
};

// Presents the bits of `reply`, MSB first, one per falling clock edge (a 0 bit
// pulls the line low), then lets the line go.
class ShiftReplier : public bench::WireDevice {
public:
    explicit ShiftReplier(std::vector<std::uint8_t> reply) : reply_(std::move(reply)) {}
    void bridgeChanged(Nanos, bench::BridgeLines lines) override
    {
        if (!lines.clock && clock_) {
            const std::size_t byte = next_ / 8;
            pulling_ = byte < reply_.size() && ((reply_[byte] >> (7 - next_ % 8)) & 1) == 0;
            ++next_;
        }
        clock_ = lines.clock;
    }
    bool pullsDataLow(Nanos) override { return pulling_; }

private:
    std::vector<std::uint8_t> reply_;
    std::size_t next_ = 0;
    bool clock_ = true;
    bool pulling_ = false;
};

// Opens the bench's first kit and puts its bridge into MPSSE mode.
inline std::uint32_t OpenInMpsseMode(bench::Bench &bench, std::size_t kit = 0)
{
    std::uint32_t handle = 0;
    EXPECT_EQ(bench.usb().openEx(bench.kit(kit).identity().serial, bench::usb::OpenBySerialNumber, handle),
              bench::usb::Ok);
    EXPECT_EQ(bench.usb().setBitMode(handle, 0, bench::usb::BitModeReset), bench::usb::Ok);
    EXPECT_EQ(bench.usb().setBitMode(handle, 0, bench::usb::BitModeMpsse), bench::usb::Ok);
    return handle;
}

// Writes, then has every kit run what it holds: the tests look at their
// recording devices straight after, and those do not ask the kit to catch up.
inline bench::UsbStatus Write(bench::Bench &bench, std::uint32_t handle, std::vector<std::uint8_t> bytes)
{
    std::uint32_t written = 0;
    const bench::UsbStatus status =
        bench.usb().write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
    for (std::size_t kit = 0; kit < bench.kitCount(); ++kit)
        bench.kit(kit).settle();
    return status;
}

inline std::vector<std::uint8_t> Read(bench::Bench &bench, std::uint32_t handle, std::uint32_t count,
                                      bench::UsbStatus *status = nullptr)
{
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t got = 0;
    const bench::UsbStatus result = bench.usb().read(handle, bytes.data(), count, got);
    if (status)
        *status = result;
    bytes.resize(got);
    return bytes;
}

} // namespace benchtest

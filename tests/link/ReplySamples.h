#pragma once
// Builds the 400 line samples (50 bytes, first sample in the top bit) of a
// reply from runs of levels, the way the bridge clocks them in.
#include <array>
#include <cstdint>
#include <vector>

namespace linktest {

struct Run {
    int level;
    int length;
};

class ReplySamples {
public:
    static constexpr int Count = 400;

    ReplySamples &add(int level, int length)
    {
        for (int i = 0; i < length && used_ < Count; ++i, ++used_) {
            if (level)
                bytes_[used_ / 8] |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
        }
        return *this;
    }
    ReplySamples &low(int length) { return add(0, length); }
    ReplySamples &high(int length) { return add(1, length); }
    // A bit cell: 0 is 5 high then 12 low, 1 is 12 high then 5 low.
    ReplySamples &cell(int bit) { return bit ? high(12).low(5) : high(5).low(12); }
    ReplySamples &byte(std::uint8_t value)
    {
        for (int bit = 7; bit >= 0; --bit)
            cell((value >> bit) & 1);
        return *this;
    }
    // The line idles high for the rest of the window.
    ReplySamples &highToEnd() { return high(Count - used_); }

    int used() const { return used_; }
    const std::uint8_t *data() const { return bytes_.data(); }

private:
    std::array<std::uint8_t, Count / 8> bytes_{};
    int used_ = 0;
};

} // namespace linktest

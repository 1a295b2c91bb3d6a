// The encoder's line reply as the kit samples it: the command byte, then the
// 50 sampled bytes (missing ones read as the idle line, all high).
#include "link/Line.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t SampleBytes = 50;
    if (size == 0)
        return 0;
    std::uint8_t samples[SampleBytes];
    std::memset(samples, 0xFF, sizeof samples);
    const std::size_t given = size - 1 < SampleBytes ? size - 1 : SampleBytes;
    std::memcpy(samples, data + 1, given);
    std::memset(LineReplyBytes, 0, sizeof LineReplyBytes);
    const bool decoded = DecodeLineReply(data[0], samples);
    // A decoded word is made of the reply bytes, nothing else.
    if (decoded && data[0] == ReadWord && LineReply != LineReplyBytes[0] * 256 + LineReplyBytes[1])
        std::abort();
    return 0;
}

// The pulse-width line's pure steps: decoding 400 sampled reply bits and
// building a frame's transmit pattern.
#include "link/Line.h"
#include "tests/link/ReplySamples.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void BM_DecodeLineReplyWord(benchmark::State &state)
{
    linktest::ReplySamples samples;
    samples.low(4).byte(0x12).byte(0x34).highToEnd();
    for (auto _ : state) {
        std::memset(LineReplyBytes, 0, sizeof LineReplyBytes);
        benchmark::DoNotOptimize(DecodeLineReply(ReadWord, samples.data()));
        benchmark::DoNotOptimize(LineReply);
    }
    state.SetItemsProcessed(state.iterations() * linktest::ReplySamples::Count);
}
BENCHMARK(BM_DecodeLineReplyWord);

// A line that never answers: the decoder still walks all 400 samples.
void BM_DecodeSilentLine(benchmark::State &state)
{
    linktest::ReplySamples samples;
    samples.highToEnd();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeLineReply(ReadWord, samples.data()));
    state.SetItemsProcessed(state.iterations() * linktest::ReplySamples::Count);
}
BENCHMARK(BM_DecodeSilentLine);

void BM_BuildWriteFrame(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildLineFrame(WriteWord, 0x8046, 0x1234));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildWriteFrame);

} // namespace

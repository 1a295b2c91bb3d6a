// Even parity in bit 7 of two-wire register bytes.
#include "link/Wire.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// out is in with bit 7 chosen so the byte's count of ones is even.
struct ParityCase {
    std::uint8_t in;
    std::uint8_t out;
};

void PrintTo(const ParityCase &c, std::ostream *out) { *out << "byte " << HexText(c.in, 2); }

class ParityBit : public testing::TestWithParam<ParityCase> {};

TEST_P(ParityBit, MakesTheOnesEven)
{
    EXPECT_EQ(SetParityBit(GetParam().in), GetParam().out);
}

// Bit 7 of the input is ignored: 0x07 has three low ones, so bit 7 is set (0x87); 0x80 has none,
// so its top bit is cleared (0x00).
INSTANTIATE_TEST_SUITE_P(Bytes, ParityBit,
                         testing::Values(ParityCase{0x03, 0x03}, ParityCase{0x07, 0x87}, ParityCase{0x80, 0x00},
                                         ParityCase{0xFF, 0xFF}, ParityCase{0x00, 0x00}, ParityCase{0x7F, 0xFF},
                                         ParityCase{0x81, 0x81}, ParityCase{0x20, 0xA0}));

} // namespace

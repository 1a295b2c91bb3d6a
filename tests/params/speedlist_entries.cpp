// The maximum-speed lists of both families, without the window.
#include "params/Params.h"

#include <gtest/gtest.h>

namespace {

// A resolution in pulses, the exact entries LineSpeedEntries must return for it, and the top rate
// it must report through its out-parameter.
struct LineListCase {
    std::int32_t pulses;
    QStringList entries;
    std::int32_t topRate;
};

void PrintTo(const LineListCase &c, std::ostream *out) { *out << c.pulses << " pulses"; }

class LineSpeedListTest : public ::testing::TestWithParam<LineListCase> {};

TEST_P(LineSpeedListTest, OffersTheSpeedsUpTo12000Rpm)
{
    const LineListCase &c = GetParam();
    // Starting at -1 makes a call that never sets topRate fail every case, including the
    // zero-pulse case that expects 0.
    std::int32_t topRate = -1;
    EXPECT_EQ(LineSpeedEntries(c.pulses, &topRate), c.entries);
    EXPECT_EQ(topRate, c.topRate);
}

// The expected texts truncate rather than round: 100 kHz at 1024 pulses is 100000 * 60 / 1024 =
// 5859.375 rpm, shown as 5859. Likewise 12000 rpm needs 1024 * 12000 / 60 = 204800 Hz, shown as
// 204KHz.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, LineSpeedListTest,
    ::testing::Values(LineListCase{400, {"12000rpm (80KHz)"}, 80000},
                      LineListCase{1024, {"5859rpm (100KHz)", "12000rpm (204KHz)"}, 204800},
                      // e is exactly 12000 here, so the 12000 rpm form closes the list.
                      LineListCase{2500, {"2400rpm (100KHz)", "7200rpm (300KHz)", "12000rpm (500KHz)"}, 500000},
                      LineListCase{3000, {"2000rpm (100KHz)", "6000rpm (300KHz)", "10000rpm (500KHz)"}, 500000},
                      LineListCase{4096, {"1464rpm (100KHz)", "4394rpm (300KHz)", "7324rpm (500KHz)"}, 500000},
                      LineListCase{16384, {"366rpm (100KHz)", "1098rpm (300KHz)", "1831rpm (500KHz)"}, 500000},
                      LineListCase{0, {}, 0}));

// A resolution and the exact entries RegisterSpeedEntries must return for it.
struct RegisterListCase {
    std::uint32_t pulses;
    QStringList entries;
};

void PrintTo(const RegisterListCase &c, std::ostream *out) { *out << c.pulses << " pulses"; }

class RegisterSpeedListTest : public ::testing::TestWithParam<RegisterListCase> {};

TEST_P(RegisterSpeedListTest, CapsEachEntryAtTheResolutionsTopSpeed)
{
    EXPECT_EQ(RegisterSpeedEntries(GetParam().pulses), GetParam().entries);
}

// Entries above a resolution's top speed are capped at it: at 16384 pulses, 4500 and 9000 both
// become 2746. The list also shortens as the resolution grows, from three entries at 16385 pulses
// to one at 65536.
INSTANTIATE_TEST_SUITE_P(Resolutions, RegisterSpeedListTest,
                         ::testing::Values(RegisterListCase{4096, {"2250", "4500", "9000"}},
                                           RegisterListCase{16384, {"2250", "2746", "2746"}},
                                           RegisterListCase{16385, {"2250", "2746"}},
                                           RegisterListCase{32768, {"1373", "1373"}},
                                           RegisterListCase{65536, {"686"}},
                                           // No resolution, no speed (and no division by it).
                                           RegisterListCase{0, {}}));

// A register 14 byte and a list length, with the index RegisterSpeedEntryFor must return. A value
// of -1 means no entry.
struct RegisterEntryCase {
    std::uint8_t register14;
    int entryCount;
    int entry;
};

void PrintTo(const RegisterEntryCase &c, std::ostream *out)
{
    *out << "register 14 = " << int(c.register14) << ", " << c.entryCount << " entries";
}

class RegisterSpeedEntryTest : public ::testing::TestWithParam<RegisterEntryCase> {};

TEST_P(RegisterSpeedEntryTest, FollowsBitsFiveAndSixOfRegister14)
{
    const RegisterEntryCase &c = GetParam();
    EXPECT_EQ(RegisterSpeedEntryFor(c.register14, c.entryCount), c.entry);
}

// With neither bit 5 nor bit 6 set, the entry is 0; 0x9F is such a byte. Bit 5 alone gives 1 and
// bit 6 alone gives 2. Both bits set, an index past the list's end (0x20 with one entry, 0xC0 with
// two) or an empty list give -1.
INSTANTIATE_TEST_SUITE_P(Register14, RegisterSpeedEntryTest,
                         ::testing::Values(RegisterEntryCase{0x10, 3, 0}, RegisterEntryCase{0x9F, 1, 0},
                                           RegisterEntryCase{0x20, 3, 1}, RegisterEntryCase{0x20, 1, -1},
                                           RegisterEntryCase{0x40, 3, 2}, RegisterEntryCase{0xC0, 2, -1},
                                           RegisterEntryCase{0x60, 3, -1}, RegisterEntryCase{0x00, 0, -1}));

} // namespace

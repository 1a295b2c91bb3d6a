/*
 * Checks the register image the tuning code writes: which slots hold non-zero bytes after
 * FillRegisterImage, and that a refill undoes any change. It also checks the constants that place
 * the configured range and the read-out in the 0x8040 window, and the text of one read-out line.
 */
#include "tuning/Tuning.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Every non-zero register of the interpolator set; all others must be 0.
const std::map<int, std::uint32_t> ExpectedNonZero = {
    {0x02, 0x9C}, {0x03, 0xE4}, {0x04, 0x01}, {0x07, 0x10}, {0x08, 0x08}, {0x0A, 0x6C}, {0x0B, 0x05},
    {0x0C, 0x87}, {0x10, 0x20}, {0x12, 0x26}, {0x15, 0x1A}, {0x1B, 0x24}, {0x1F, 0x0A}, {0x20, 0x0A},
    {0x21, 0x0A}, {0x22, 0x10}, {0x34, 0x02}, {0x42, 0x02}, {0x50, 0x02},
};

TEST(RegisterImage, HoldsTheInterpolatorSetAndZeroElsewhere)
{
    FillRegisterImage();
    // Slots 0 to RegisterImageSize − 1 are checked against the map; the slot just past them is
    // checked separately and holds 0x8040, like RegisterWindowBase.
    for (int reg = 0; reg < RegisterImageSize; ++reg) {
        const auto expected = ExpectedNonZero.find(reg);
        EXPECT_EQ(RegisterImage[reg], expected == ExpectedNonZero.end() ? 0u : expected->second)
            << "register 0x" << std::hex << reg;
    }
    EXPECT_EQ(RegisterImage[RegisterImageSize], 0x8040u);
    EXPECT_EQ(RegisterWindowBase, 0x8040u);
}

TEST(RegisterImage, IsRefilledOnEveryStart)
{
    FillRegisterImage();
    // One set register, one zero register and the slot past the end are changed; the second fill
    // puts all three back.
    RegisterImage[0x0A] = 0x6D;
    RegisterImage[0x30] = 7;
    RegisterImage[RegisterImageSize] = 0;
    FillRegisterImage();
    EXPECT_EQ(RegisterImage[0x0A], 0x6Cu);
    EXPECT_EQ(RegisterImage[0x30], 0u);
    EXPECT_EQ(RegisterImage[RegisterImageSize], 0x8040u);
}

TEST(RegisterImage, SequencerCoversThirtySixRegistersFrom0x04)
{
    // The end is exclusive, so 0x8040 + 0x04 = 0x8044 up to 0x8068 gives 36 registers, while the
    // read-out's bounds are inclusive and span 38.
    EXPECT_EQ(ConfiguredRegisterEnd - ConfiguredRegisterBegin, 36);
    EXPECT_EQ(0x8040 + ConfiguredRegisterBegin, 0x8044);
    EXPECT_EQ(0x8040 + ConfiguredRegisterEnd, 0x8068);
    EXPECT_EQ(ReadOutLastAddress - ReadOutFirstAddress + 1, 38);
}

struct RegisterLineCase {
    std::uint16_t address;
    std::uint16_t reply;
    const char *text;
};

TEST(RegisterLineText, ShowsAddressAndLowByteInUpperCaseHex)
{
    const RegisterLineCase cases[] = {
        {0x8044, 0x0001, "reg.0x8044 -> 01"},
        {0x804A, 0x006D, "reg.0x804A -> 6D"},
        {0x8067, 0x0000, "reg.0x8067 -> 00"},
        {0x8042, 0x129C, "reg.0x8042 -> 9C"},  // only the low byte is shown
        {0x80AB, 0x00FF, "reg.0x80AB -> FF"},
    };
    // Only the reply's low byte reaches the text, so 0x129C shows as 9C.
    for (const RegisterLineCase &c : cases)
        EXPECT_EQ(RegisterLineText(c.address, c.reply).toStdString(), c.text);
}

} // namespace

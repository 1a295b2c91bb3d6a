// The register read-out of the configuration page on the bench.
#include "tests/tuning/TuningFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class RegisterReadOut : public TuningFixture {
protected:
    // A configured encoder, verified after its power cycle, no calibration.
    TForm1 &startConfigured()
    {
        TForm1 &form = startWithEncoder();
        // Cleared before the configuration runs, so the run ends without calibration.
        form.CheckBox1->setChecked(false);
        configureAndPowerCycle();
        tickConfigurationToEnd();
        // Emptying the decoded log here leaves in decoded() only the read-out's transactions,
        // which the first test compares entry by entry.
        clearDecoded();
        return form;
    }
};

TEST_F(RegisterReadOut, ListsThirtyEightRegistersOfAConfiguredEncoder)
{
    TForm1 &form = startConfigured();
    // Both images are made visible first, so the checks at the end show that the read-out hid
    // them, rather than finding them already hidden.
    form.Image26->setVisible(true);
    form.Image24->setVisible(true);
    form.Button10Click(form.Button10);

    // The first two addresses lie outside the configured set, so their expected values are
    // whatever the encoder holds there, read with peek.
    std::vector<std::string> expected = {Hex("reg.0x8042 -> %02X", lineEncoder->peek(0x8042)),
                                         Hex("reg.0x8043 -> %02X", lineEncoder->peek(0x8043))};
    std::vector<std::string> reads = {Hex("R 0x8042 -> 0x%02X", lineEncoder->peek(0x8042)),
                                      Hex("R 0x8043 -> 0x%02X", lineEncoder->peek(0x8043))};
    for (unsigned i = 0; i < 36; ++i) {
        // For i = 6 the address is 0x8044 + 6 = 0x804A, and its byte from ConfiguredBytes is the
        // 6C that the Contains check pins down; 2 + 36 entries give the 38 lines.
        expected.push_back(Hex("reg.0x%04X -> ", 0x8044 + i) + Hex("%02X", ConfiguredBytes[i]));
        // The decoded log writes the value with a 0x prefix, the memo line without one.
        reads.push_back(Hex("R 0x%04X -> ", 0x8044 + i) + Hex("0x%02X", ConfiguredBytes[i]));
    }
    // The verification's lines are gone: the list stands alone.
    EXPECT_EQ(memo3Text(), expected);
    EXPECT_THAT(memo3Text(), ::testing::Contains("reg.0x804A -> 6C"));
    EXPECT_EQ(decoded(), reads);
    EXPECT_FALSE(IsShown(form.Image26));
    EXPECT_FALSE(IsShown(form.Image24));
}

TEST_F(RegisterReadOut, AnUnansweredRegisterIsLeftOutAndTheDriverFailureLogged)
{
    TForm1 &form = startConfigured();
    // Two writes per register (frame, then the clock-in): the ninth is 0x8046's frame.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 8);
    form.Button10Click(form.Button10);

    const std::vector<std::string> lines = memo3Text();
    // The 38 lines are 37 register lines plus the error line standing where 0x8046 would be.
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[3], "reg.0x8045 -> 00");
    // Index 4 is 0x8046 − 0x8042.
    EXPECT_EQ(lines[4], "Error: I/O error using SPI_WriteBytes");
    EXPECT_EQ(lines[5], "reg.0x8047 -> 10");
    EXPECT_EQ(lines.back(), "reg.0x8067 -> 00");
    EXPECT_THAT(decoded(), ::testing::Not(::testing::Contains(::testing::StartsWith("R 0x8046"))));
    // One fewer than 38, since 0x8046 was never read.
    EXPECT_EQ(decoded().size(), 37u);
}

TEST_F(RegisterReadOut, AFailedFetchOfOneReplyShiftsNoValueOntoTheNextRegisters)
{
    TForm1 &form = startConfigured();
    // One driver read per register: the fifth is 0x8046's samples.
    failNext(bench::DriverOp::Read, ft::IoError, 1, 4);
    form.Button10Click(form.Button10);

    const std::vector<std::string> lines = memo3Text();
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[4], "Error: I/O error using SPI_ReadBytes");
    for (unsigned i = 5; i < lines.size(); ++i) {
        // The error line takes 0x8046's place at index 4, so index i still maps to 0x8042 + i; i =
        // 5 gives 0x8047, which shows that no reply moved down a line.
        const unsigned address = 0x8042 + i;
        EXPECT_EQ(lines[i], Hex("reg.0x%04X -> ", address) + Hex("%02X", lineEncoder->peek(static_cast<std::uint16_t>(address))));
    }
}

TEST_F(RegisterReadOut, AnAbsentEncoderGivesNoLines)
{
    TForm1 &form = startTool();
    // A line put in beforehand checks that the read-out empties Memo3 even when no encoder
    // answers.
    form.Memo3->Append("earlier line");
    form.Button10Click(form.Button10);
    EXPECT_TRUE(memo3Text().empty());
    EXPECT_TRUE(decoded().empty());
}

TEST_F(RegisterReadOut, StopsThePositionDisplayFirst)
{
    TForm1 &form = startWithEncoder();
    form.Image9Click(form.Image9);
    ASSERT_TRUE(form.Timer1->Enabled());
    form.Button10Click(form.Button10);
    EXPECT_FALSE(form.Timer1->Enabled());
    // Stopping the display leaves Image9 enabled again, and the full 38 lines still follow.
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_EQ(memo3Text().size(), 38u);
}

} // namespace

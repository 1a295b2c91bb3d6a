// The status read of the register family on the bench.
#include "diag/Diag.h"
#include "link/Wire.h"
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

namespace {

// The same micro sign as in the bit lists, from its code point.
const QString Micro = QString(QChar(0xB5));
const QString Hint =
    "If you are unable to restore normal operation, use these codes requesting technical support.";

class StatusRegisterTest : public ToolFixture {
protected:
    TForm1 &connected()
    {
        attachRegisterEncoder();
        TForm1 &form = startAndConnect();
        clearDecoded();
        return form;
    }
    // Calls the handler directly, as in the line-family tests.
    void read() { form().Button4Click(form().Button4); }
};

struct VerdictCase {
    std::uint8_t reg18, reg23, reg24;
    bool warning;
    QStringList memo;

    friend void PrintTo(const VerdictCase &c, std::ostream *out)
    {
        *out << "registers " << int(c.reg18) << " " << int(c.reg23) << " " << int(c.reg24);
    }
};

class StatusRegisterVerdictTest : public StatusRegisterTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(StatusRegisterVerdictTest, ShowsTheVerdictAndListsTheConditions)
{
    const VerdictCase &c = GetParam();
    TForm1 &form = connected();
    // Poked after connecting, so the connection's own status read used the encoder's defaults.
    registerEncoder->poke(18, c.reg18);
    registerEncoder->poke(23, c.reg23);
    registerEncoder->poke(24, c.reg24);
    read();

    // Pads to two hex digits: 0x7 gives "07" and 0x21 gives "21".
    auto hex = [](std::uint8_t value) { return QString::number(value, 16).toUpper().rightJustified(2, '0').toStdString(); };
    // Three select-then-read pairs; pointers 12, 17 and 18 are hex for registers 18, 23 and 24,
    // and each read shows the poked byte.
    EXPECT_THAT(decoded(), ElementsAre(EndsWith("A0+ 12+"), EndsWith("A1+ r" + hex(c.reg18) + "-"),
                                       EndsWith("A0+ 17+"), EndsWith("A1+ r" + hex(c.reg23) + "-"),
                                       EndsWith("A0+ 18+"), EndsWith("A1+ r" + hex(c.reg24) + "-")));
    EXPECT_EQ(form.Image14->BitmapSource(), c.warning ? form.Image4 : form.Image2);
    EXPECT_TRUE(IsShown(form.Image14));
    EXPECT_TRUE(IsShown(form.Label9));
    EXPECT_EQ(form.Label9->text(), c.warning ? "Warning" : "No error");
    EXPECT_EQ(memo1Lines(), c.memo);
}

// 0x21 in register 23 is bits 0 and 5 (SPI, power up), and 0x04 in register 24 is bit 2
// (ic_err_pin). Bit 3 of either register is not counted.
INSTANTIATE_TEST_SUITE_P(
    Registers, StatusRegisterVerdictTest,
    ::testing::Values(VerdictCase{0x01, 0x00, 0x00, false, {"No error"}},
                      VerdictCase{0x00, 0x00, 0x00, true, {"Warning", "ic_st_0 - posok", "   ", Hint, "   "}},
                      VerdictCase{0x07, 0x00, 0x00, true,
                                  {"Warning", "ic_st_1 - errs", "ic_st_2 - errp", "   ", Hint, "   "}},
                      // Bit 3 is not counted.
                      VerdictCase{0x09, 0x00, 0x00, false, {"No error"}},
                      VerdictCase{0x01, 0x00, 0x08, false, {"No error"}},
                      VerdictCase{0x01, 0x21, 0x04, true,
                                  {"Warning", Micro + "C_err_0 - SPI", Micro + "C_err_5 - power up",
                                   Micro + "C_st_2 - ic_err_pin", "   ", Hint, "   "}}));

TEST_F(StatusRegisterTest, AFailedStepEndsTheReadUnreadable)
{
    TForm1 &form = connected();
    form.Label9->setText("kept");
    registerEncoder->poke(23, 0x01);
    // The select of 18 and the read of 18 go through (two and three driver
    // writes); the select of 23 fails, so nothing more is asked.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 5);
    read();

    EXPECT_THAT(decoded(), ElementsAre(EndsWith("A0+ 12+"), EndsWith("A1+ r01-")));
    // The failed step stays recorded in WireStepOk after the read.
    EXPECT_FALSE(WireStepOk);
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image3);
    EXPECT_TRUE(IsShown(form.Image14));
    // The register family leaves the verdict text as it was.
    EXPECT_TRUE(IsShown(form.Label9));
    EXPECT_EQ(form.Label9->text(), "kept");
    EXPECT_THAT(memo1Lines(), IsEmpty());
}

TEST_F(StatusRegisterTest, ARunningDisplayIsStoppedForTheReadAndStartedAfter)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    clearDecoded();
    read();

    const std::vector<std::string> lines = decoded();
    // The six status lines sit between a write of 00 to pointer 20 and a write of 02 there; the
    // encoder's position output is running again afterwards.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_THAT(lines.front(), EndsWith("A0+ 20+ 00+ P"));
    EXPECT_THAT(lines[1], EndsWith("A0+ 12+"));
    EXPECT_THAT(lines.back(), EndsWith("A0+ 20+ 02+ P"));
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_TRUE(registerEncoder->positionOutputRunning());
}

TEST_F(StatusRegisterTest, ADisplayStoppedByTheCallerIsLeftToIt)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    form.Image28Click(form.Image28);
    clearDecoded();
    read();

    // Only the six status lines: with the display already stopped, the read writes neither 00 nor
    // 02 to pointer 20.
    EXPECT_EQ(decoded().size(), 6u);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_FALSE(registerEncoder->positionOutputRunning());
}

} // namespace

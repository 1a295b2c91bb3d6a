// The position display of the register family on the bench: register 32
// starts and stops the encoder's position output, registers 19 to 21 carry
// the Gray-coded position.
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class PositionRegisterTest : public ToolFixture {
protected:
    TForm1 &connected()
    {
        attachRegisterEncoder();
        TForm1 &form = startAndConnect();
        clearDecoded();
        return form;
    }
    void tick() { form().Timer1Timer(form().Timer1); }
};

TEST_F(PositionRegisterTest, StartingWritesCode2ToRegister32)
{
    TForm1 &form = connected();
    const double before = nowMs();
    form.Image9Click(form.Image9);

    EXPECT_THAT(decoded(), ElementsAre(EndsWith("A0+ 20+ 02+ P")));
    EXPECT_TRUE(registerEncoder->positionOutputRunning());
    EXPECT_GE(nowMs() - before, 600.0);
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_FALSE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Image28->isEnabled());
}

TEST_F(PositionRegisterTest, StoppingWritesCode0AndStoppingAgainSendsNothing)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    clearDecoded();
    const double before = nowMs();
    form.Image28Click(form.Image28);

    EXPECT_THAT(decoded(), ElementsAre(EndsWith("A0+ 20+ 00+ P")));
    EXPECT_FALSE(registerEncoder->positionOutputRunning());
    EXPECT_GE(nowMs() - before, 300.0);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_FALSE(form.Image28->isEnabled());

    clearDecoded();
    clearDriverCalls();
    form.Image28Click(form.Image28);
    EXPECT_THAT(decoded(), IsEmpty());
    EXPECT_THAT(driverCalls(), IsEmpty());
}

TEST_F(PositionRegisterTest, AStartTheEncoderDidNotTakeLeavesTheDisplayStopped)
{
    TForm1 &form = connected();
    failNext(bench::DriverOp::Write, ft::IoError);
    form.Image9Click(form.Image9);

    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Image28->isEnabled());
}

struct GrayCase {
    std::uint32_t position;  // binary, as the encoder holds it
    const char *shown;

    friend void PrintTo(const GrayCase &c, std::ostream *out) { *out << "position " << c.position; }
};

class PositionRegisterGrayTest : public PositionRegisterTest, public ::testing::WithParamInterface<GrayCase> {};

// The tool reads 1000 pulses (shift 6, offset 3072); the encoder is then set
// to its full 18-bit range so that any position can be put on the shaft.
TEST_P(PositionRegisterGrayTest, ScalesThePositionOf1000Pulses)
{
    attachRegisterEncoder();
    registerEncoder->poke(15, 0x1F);
    registerEncoder->poke(16, 0x1F);
    registerEncoder->poke(17, 0x00);
    TForm1 &form = startAndConnect();
    ASSERT_EQ(RegisterPositionShift, 6);
    ASSERT_EQ(RegisterPositionOffset, 3072u);
    registerEncoder->poke(15, 0x7F);
    registerEncoder->poke(16, 0x7F);
    registerEncoder->poke(17, 0x0F);
    form.Image9Click(form.Image9);
    form.Edit1->setText("before");
    registerEncoder->shaft().setPosition(now(), (GetParam().position + 0.5) / 262144.0);
    clearDecoded();
    tick();

    // Registers 19, 20 and 21, each selected and read.
    EXPECT_THAT(decoded(), ElementsAre(EndsWith("A0+ 13+"), HasSubstr("A1+ r"), EndsWith("A0+ 14+"),
                                       HasSubstr("A1+ r"), EndsWith("A0+ 15+"), HasSubstr("A1+ r")));
    EXPECT_EQ(form.Edit1->text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionRegisterGrayTest,
                         ::testing::Values(GrayCase{3072, "0"}, GrayCase{259071, "999"},
                                           // Not limited to the pulses per revolution.
                                           GrayCase{262143, "1011"},
                                           // Below the offset: nothing new is shown.
                                           GrayCase{3071, "before"}, GrayCase{0, "before"}));

TEST_F(PositionRegisterTest, AFailedSelectOfRegister19LeavesTheText)
{
    TForm1 &form = connected();
    form.Edit1->setText("before");
    failNext(bench::DriverOp::Write, ft::IoError);
    tick();

    EXPECT_EQ(form.Edit1->text(), "before");
    EXPECT_THAT(decoded(), IsEmpty());
}

// The three position registers are read with one driver read each.
class PositionRegisterFailedRead : public PositionRegisterTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PositionRegisterFailedRead, ShowsNoPositionMadeOfAByteNotRead)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    form.Edit1->setText("before");
    failNext(bench::DriverOp::Read, ft::IoError, 1, GetParam());
    tick();

    EXPECT_EQ(form.Edit1->text(), "before");
    // The next tick shows the position again.
    tick();
    EXPECT_NE(form.Edit1->text(), "before");
}

INSTANTIATE_TEST_SUITE_P(HighMiddleLow, PositionRegisterFailedRead, ::testing::Values(0u, 1u, 2u));

} // namespace

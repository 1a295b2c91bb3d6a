// Start-up and the encoder's "Connect" in the programming-tool variant, on the
// bench with a kit and a register-family encoder in its factory state.
#include "link/Wire.h"
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// Register number of the identification, which the decoded select lines show as 0x19.
constexpr std::uint8_t Identification = 25;

class ConnectRegisterTest : public ToolFixture {};

TEST_F(ConnectRegisterTest, StartUpConnectsTheRegisterFamilyThenHidesTheMainPage)
{
    // The encoder is attached before startTool so that start-up finds it.
    attachRegisterEncoder();
    TForm1 &form = startTool();

    ASSERT_THAT(decoded(), SizeIs(::testing::Gt(2u)));
    // The identification register is asked first.
    EXPECT_EQ(decoded()[0], "S A0+ 19+");
    // The reply 0x30 is the factory identification, inside the accepted range of 16 to 96.
    EXPECT_EQ(decoded()[1], "Sr A1+ r30-");
    EXPECT_TRUE(FamilyRegister);
    EXPECT_FALSE(FamilyLineRotary);
    EXPECT_FALSE(IsShown(form.Panel1));
    EXPECT_TRUE(form.Button2->isEnabled());
    // Start-up only reads; no register is written.
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

TEST_F(ConnectRegisterTest, ConnectShowsTheFactoryConfiguration)
{
    attachRegisterEncoder();
    TForm1 &form = startTool();
    clearDecoded();
    form.Button2->click();

    EXPECT_TRUE(IsShown(form.Panel1));
    EXPECT_TRUE(form.Panel1->isEnabled());
    EXPECT_EQ(form.Image8->BitmapSource(), form.Image2);
    EXPECT_EQ(form.Edit2->text(), "1024");
    EXPECT_EQ(form.ComboBox3->ItemIndex(), 0);
    EXPECT_EQ(form.ComboBox4->ItemIndex(), 0);
    EXPECT_EQ(form.ComboBox5->ItemIndex(), 0);
    EXPECT_EQ(form.ComboBox6->Items(), (QStringList{"2250", "4500", "9000"}));
    EXPECT_EQ(form.ComboBox6->ItemIndex(), 0);
    // The resolution global agrees with the 1024 that Edit2 shows.
    EXPECT_EQ(RegisterResolution, 1024);
    EXPECT_EQ(RegisterPositionShift, 6);
    EXPECT_EQ(RegisterPositionOffset, 0u);
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image2);
    EXPECT_EQ(form.Label9->text(), "No error");
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Image28->isEnabled());
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

TEST_F(ConnectRegisterTest, TheRegisterFamilyHasTheOutputCircuitRow)
{
    attachRegisterEncoder();
    TForm1 &form = startAndConnect();

    EXPECT_TRUE(IsShown(form.Label16));
    EXPECT_TRUE(IsShown(form.ComboBox5));
    EXPECT_FALSE(IsShown(form.Image17));
    EXPECT_FALSE(IsShown(form.Image13));
    // With the output circuit row shown, each row below it sits 40 pixels lower than in the line
    // family, for example 250 here against 210.
    EXPECT_EQ(form.Label17->y(), 250);
    for (QWidget *control : {static_cast<QWidget *>(form.ComboBox6), static_cast<QWidget *>(form.Image18),
                             static_cast<QWidget *>(form.Label20)})
        EXPECT_EQ(control->y(), 246);
    EXPECT_EQ(form.Label8->y(), 290);
    EXPECT_EQ(form.Label9->y(), 290);
    EXPECT_EQ(form.Button4->y(), 285);
    EXPECT_EQ(form.Button5->y(), 285);
    EXPECT_EQ(form.Image14->y(), 286);
    EXPECT_EQ(form.Button6->y(), 325);
    EXPECT_EQ(form.Rectangle5->pos(), form.Button4->pos() + QPoint(0, 1));
    EXPECT_EQ(form.Rectangle7->pos(), form.Button6->pos() + QPoint(0, 1));
    // The speed hint takes Label21's text, the register family's hint.
    EXPECT_EQ(form.Label20->text(), form.Label21->text());
    EXPECT_FALSE(form.Button11->isEnabled());
}

struct IdentificationCase {
    std::uint8_t value;
    bool answered;

    // Prints the value as a number, since a uint8_t would otherwise stream as a character.
    friend void PrintTo(const IdentificationCase &c, std::ostream *out) { *out << int(c.value); }
};

class ConnectRegisterIdentificationTest : public ConnectRegisterTest,
                                          public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(ConnectRegisterIdentificationTest, AnswersOnlyWithAnIdentificationFrom16To96)
{
    // The identification is set before start-up, so both the start-up read and Connect see it.
    attachRegisterEncoder().poke(Identification, GetParam().value);
    TForm1 &form = startTool();
    // This text stays only if Connect does not read the configuration back.
    form.Edit2->setText("unchanged");
    clearDecoded();
    form.Button2Click(form.Button2);

    EXPECT_EQ(form.Image8->BitmapSource(), GetParam().answered ? form.Image2 : form.Image3);
    EXPECT_EQ(form.Panel1->isEnabled(), GetParam().answered);
    EXPECT_EQ(form.Image9->isEnabled(), GetParam().answered);
    EXPECT_EQ(FamilyRegister, GetParam().answered);
    EXPECT_EQ(form.Edit2->text(), GetParam().answered ? "1024" : "unchanged");
    if (!GetParam().answered) {
        // The expected reply is the value in two uppercase hex digits: 15 gives "r0F-" and 97
        // gives "r61-".
        EXPECT_THAT(decoded(), ElementsAre("Sr A0+ 19+", "Sr A1+ r" + QString::number(GetParam().value, 16)
                                                                          .toUpper().rightJustified(2, '0')
                                                                          .toStdString() + "-"));
    }
}

// Both edges of the accepted range are tried from each side.
INSTANTIATE_TEST_SUITE_P(Values, ConnectRegisterIdentificationTest,
                         ::testing::Values(IdentificationCase{15, false}, IdentificationCase{16, true},
                                           IdentificationCase{96, true}, IdentificationCase{97, false}));

TEST_F(ConnectRegisterTest, AFailedIdentificationReadIsNoAnswer)
{
    // The failed write leaves a transaction half sent: the bus sees a start
    // inside a byte and the next stream drives against the encoder's pull.
    busViolationsExpected = true;
    wiringFaultsExpected = true;
    attachRegisterEncoder();
    TForm1 &form = startAndConnect();
    // Start-up and Connect succeed first, so it is the later failed read that must clear
    // FamilyRegister.
    ASSERT_TRUE(FamilyRegister);
    // As an earlier identification read (not followed by a read-back) left it.
    WireReadBuffer[Identification] = 0x30;
    // The select of register 25 takes two driver writes, the read's address
    // byte one; the stream that clocks the byte in fails.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 3);
    form.Button2Click(form.Button2);

    EXPECT_EQ(form.Image8->BitmapSource(), form.Image3);
    EXPECT_FALSE(FamilyRegister);
    EXPECT_FALSE(form.Panel1->isEnabled());
    // The log's last line names the driver call that failed.
    EXPECT_EQ(memo3Lines().back(), "Error: I/O error using SPI_ReadBytes");
}

} // namespace

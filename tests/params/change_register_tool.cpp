// Parameter changes of the register family on the virtual bench: the register
// bytes the encoder received and kept, the rebuilt speed list and the marks.
#include "window/Form1.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every change the encoder keeps ends with these two writes, code 1 to register 0x20 and then 0.
// Each line reads hex register, equals sign, hex value, as "07=00" against storedRegister(7) in
// the direction test bears out.
const Lines StoreCode = {"20=01", "20=00"};

// Concatenates the parts in the order given, so an expected write sequence can be built from its
// steps followed by StoreCode.
Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class RegisterChangeTest : public ToolFixture {
protected:
    // Starts the tool with the encoder already attached and requires the register family. It
    // empties the decoded log so each test sees only the traffic its own change caused. A failed
    // ASSERT_TRUE here returns from connect only, not from the calling test.
    void connect()
    {
        startTool();
        ASSERT_TRUE(FamilyRegister);
        clearDecoded();
    }

    Lines registerWrites() const { return decodedRegisterWrites(); }
    // Whether the status registers were read (select of 18, 23 or 24).
    bool statusRead()
    {
        // Matches either form of the select line of register 0x12.
        for (const std::string &line : decoded())
            if (line == "Sr A0+ 12+" || line == "S A0+ 12+")
                return true;
        return false;
    }

    // Types the text and delivers a Return key press to Edit2 through Qt's event dispatch, so the
    // resolution is applied through the same path as a user's entry.
    void enterResolution(const QString &text)
    {
        Form1->Edit2->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Form1->Edit2, &enter);
    }

    // A mark shows success only when it is visible and its bitmap comes from Image2; showsCross
    // checks Image3 the same way, so a hidden mark counts as neither.
    static bool showsOk(const TImage *mark) { return IsShown(mark) && mark->BitmapSource() == Form1->Image2; }
    static bool showsCross(const TImage *mark) { return IsShown(mark) && mark->BitmapSource() == Form1->Image3; }

    // Initialised when the fixture is constructed, before connect() starts the tool, so the
    // encoder is already on the bench when start-up looks for a family.
    bench::RegisterEncoder &encoder = attachRegisterEncoder();
};

// --- resolution -------------------------------------------------------------

struct RegisterResolutionChangeCase {
    // Text typed into Edit2; shown is what Edit2 holds afterwards, which differs when the value is
    // clamped.
    const char *typed;
    const char *shown;
    std::uint8_t reg15, reg16, reg17, reg14;  // as kept after the change
    // Entries of ComboBox6 joined with "|"; speedEntry is the selected index after the list is
    // rebuilt.
    const char *speedList;
    int speedEntry;
};

// Lets gtest name a failing row by its typed text instead of dumping the struct's bytes.
void PrintTo(const RegisterResolutionChangeCase &c, std::ostream *out) { *out << "typed " << c.typed; }

class RegisterResolutionChange : public RegisterChangeTest,
                                 public ::testing::WithParamInterface<RegisterResolutionChangeCase> {};

// The stored value is n = 4 × pulses − 1. Its low 7 bits go to register 15, the next 7 to 16 and
// the top 4 to 17, and bit 7 of each makes the count of set bits even. For 16384, n = 65535:
// register 17 gets 3 plus the kept bit 4, giving 0x13, and bit 7 turns it into 0x93.
TEST_P(RegisterResolutionChange, StoresFourTimesThePulsesLessOneIn18Bits)
{
    const RegisterResolutionChangeCase &c = GetParam();
    connect();
    enterResolution(QString::fromLatin1(c.typed));

    EXPECT_EQ(Form1->Edit2->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(encoder.storedRegister(15), c.reg15);
    EXPECT_EQ(encoder.storedRegister(16), c.reg16);
    EXPECT_EQ(encoder.storedRegister(17), c.reg17);
    EXPECT_EQ(encoder.storedRegister(14), c.reg14);
    // In every row the rebuilt list ends up on its last entry.
    EXPECT_EQ(Form1->ComboBox6->Items().join("|").toStdString(), c.speedList);
    EXPECT_EQ(Form1->ComboBox6->ItemIndex(), c.speedEntry);
    EXPECT_TRUE(showsOk(Form1->Image10));
}

INSTANTIATE_TEST_SUITE_P(
    Typed, RegisterResolutionChange,
    ::testing::Values(
        // n = 3999: 0x1F and 0x1F with their parity bits; bit 4 of 17 kept; speed bits 0x40.
        RegisterResolutionChangeCase{"1000", "1000", 0x9F, 0x9F, 0x90, 0x50, "2250|4500|9000", 2},
        RegisterResolutionChangeCase{"4096", "4096", 0xFF, 0xFF, 0x90, 0x50, "2250|4500|9000", 2},
        RegisterResolutionChangeCase{"16384", "16384", 0xFF, 0xFF, 0x93, 0x50, "2250|2746|2746", 2},
        RegisterResolutionChangeCase{"65536", "65536", 0xFF, 0xFF, 0x9F, 0x90, "686", 0},
        // n = 262143 and speed bits 0.
        RegisterResolutionChangeCase{"70000", "65536", 0xFF, 0xFF, 0x9F, 0x90, "686", 0},
        RegisterResolutionChangeCase{"0", "1", 0x03, 0x00, 0x90, 0x50, "2250|4500|9000", 2}));

TEST_F(RegisterChangeTest, ResolutionHoldsBit5Of17AroundTheResolutionAndBit4AroundRegister14)
{
    connect();
    enterResolution("1000");

    const Lines writes = registerWrites();
    // 0xA0 to register 17 brackets the writes to 15 and 16. Register 17 then drops to 0x00 while
    // register 14 takes 0x50, and returns to 0x90 with bit 4 back. Codes 4 and 1, each followed by
    // 0, end the change.
    const Lines expected = Join({{"11=A0", "0F=9F", "10=9F", "11=A0", "11=00", "11=00", "0E=50", "11=90"},
                                 {"20=04", "20=00"},
                                 StoreCode});
    ASSERT_GE(writes.size(), expected.size());
    // Only the prefix is compared, so traffic after the store code does not fail the test; the
    // cast gives the iterator offset a signed type.
    EXPECT_EQ(Lines(writes.begin(), writes.begin() + static_cast<long>(expected.size())), expected);
}

TEST_F(RegisterChangeTest, FailedResolutionChainSendsNoControlCodeAndKeepsTheCross)
{
    connect();
    // Only the first driver write fails, which stops the resolution chain before any register
    // write is recorded.
    failNext(bench::DriverOp::Write, ft::IoError);
    enterResolution("4096");

    // Neither code 4 nor code 1: the speed list's rebuild after the failed
    // chain must not store anything either.
    EXPECT_EQ(registerWrites(), Lines{});
    // 1024 pulses give n = 4095. The low 7 bits 0x7F become 0xFF in register 15, and 4095 >> 7 =
    // 31 becomes 0x9F in 16, so both keep their previous values.
    EXPECT_EQ(encoder.storedRegister(15), 0xFF);
    EXPECT_EQ(encoder.storedRegister(16), 0x9F);  // still 1024 pulses
    EXPECT_TRUE(showsCross(Form1->Image10));
    // The list follows the entered value all the same.
    EXPECT_EQ(Form1->ComboBox6->Items().join("|").toStdString(), "2250|4500|9000");
}

// --- count direction, index length, output circuit, index position ----------

TEST_F(RegisterChangeTest, DirectionHoldsBit5Of17WhileRegister7Changes)
{
    connect();
    // Entry 0 is the factory direction, so choosing entry 1 is a real change.
    ASSERT_EQ(Form1->ComboBox3->ItemIndex(), 0);
    Form1->ComboBox3->SetItemIndex(1);

    // Register 17 holds 0xA0 only around the direction byte and is back at 0x00 before the store
    // code.
    EXPECT_EQ(registerWrites(), Join({{"11=A0", "07=00", "11=00"}, StoreCode}));
    EXPECT_EQ(encoder.storedRegister(7), 0x00);
    EXPECT_EQ(Form1->ComboBox3->ItemIndex(), 1);  // from the read-back
    EXPECT_TRUE(showsOk(Form1->Image11));
    // A direction change reads the status registers afterwards; the speed change tested below does
    // not.
    EXPECT_TRUE(statusRead());

    clearDecoded();
    Form1->ComboBox3->SetItemIndex(0);
    // Going back to entry 0 writes 0xA0, the value register 7 holds at connection.
    EXPECT_EQ(registerWrites(), Join({{"11=A0", "07=A0", "11=00"}, StoreCode}));
    EXPECT_EQ(encoder.storedRegister(7), 0xA0);
}

TEST_F(RegisterChangeTest, IndexLengthIsBit4OfRegister14)
{
    connect();
    // Entry 1 writes 0x00 to register 14 and entry 0 writes 0x90, with no bracketing writes to
    // register 17.
    Form1->ComboBox4->SetItemIndex(1);
    EXPECT_EQ(registerWrites(), Join({{"0E=00"}, StoreCode}));
    EXPECT_EQ(Form1->ComboBox4->ItemIndex(), 1);
    EXPECT_TRUE(showsOk(Form1->Image12));

    clearDecoded();
    Form1->ComboBox4->SetItemIndex(0);
    EXPECT_EQ(registerWrites(), Join({{"0E=90"}, StoreCode}));
    EXPECT_EQ(encoder.storedRegister(14), 0x90);
}

TEST_F(RegisterChangeTest, OutputCircuitWritesRegister22WithoutParity)
{
    connect();
    // Register 22 gets 0x01 alone: no bit is added to even the count, unlike the writes to
    // registers 14 to 17.
    Form1->ComboBox5->SetItemIndex(1);

    EXPECT_EQ(registerWrites(), Join({{"16=01"}, StoreCode}));
    EXPECT_EQ(encoder.storedRegister(22), 0x01);
    EXPECT_EQ(Form1->ComboBox5->ItemIndex(), 1);
    EXPECT_TRUE(showsOk(Form1->Image17));
    // The status mark Image14 also shows success after this change.
    EXPECT_TRUE(showsOk(Form1->Image14));
}

TEST_F(RegisterChangeTest, FailedOutputCircuitWriteStillReadsTheStatus)
{
    connect();
    failNext(bench::DriverOp::Write, ft::IoError);
    Form1->ComboBox5->SetItemIndex(1);

    EXPECT_TRUE(registerWrites().empty());
    // The failed write leaves register 22 at 0x00 in the encoder, yet the status is still read.
    EXPECT_EQ(encoder.storedRegister(22), 0x00);
    EXPECT_TRUE(showsCross(Form1->Image17));
    EXPECT_TRUE(statusRead());
}

TEST_F(RegisterChangeTest, IndexPositionSendsCodes4And1AndNoStatusRead)
{
    connect();
    Form1->Button3->click();

    EXPECT_EQ(registerWrites(), Lines({"20=04", "20=00", "20=01", "20=00"}));
    // No status read; only the identification is read, once the encoder has stored.
    EXPECT_EQ(decoded().size(), 6u);
    // The last two decoded lines are the identification select and its reply, after the four
    // control-code writes.
    EXPECT_EQ(decoded()[4], "S A0+ 19+");
    EXPECT_EQ(decoded()[5], "Sr A1+ r30-");
    EXPECT_TRUE(showsOk(Form1->Image13));
}

TEST_F(RegisterChangeTest, SpeedEntryGoesToBits5And6OfRegister14)
{
    connect();
    Form1->ComboBox6->SetItemIndex(1);

    // 0x30 is bit 5 for entry 1 plus the kept bit 4, while the 0x90 held before carried speed bits
    // 0. Register 17 is cleared around it and restored to 0x90.
    EXPECT_EQ(registerWrites(), Join({{"11=00", "0E=30", "11=90"}, StoreCode}));
    EXPECT_EQ(encoder.storedRegister(14), 0x30);
    EXPECT_TRUE(showsOk(Form1->Image18));
    EXPECT_FALSE(statusRead());
}

TEST_F(RegisterChangeTest, NothingIsWrittenWhileAReadBackFillsTheControls)
{
    connect();
    // While ReadBackActive is set, every control's change handler must send nothing and leave its
    // mark hidden; the flag is cleared before the checks.
    ReadBackActive = true;
    Form1->ComboBox3->SetItemIndex(1);
    Form1->ComboBox4->SetItemIndex(1);
    Form1->ComboBox5->SetItemIndex(1);
    Form1->ComboBox6->SetItemIndex(2);
    Form1->Button3->click();
    ReadBackActive = false;

    EXPECT_TRUE(decodedLog.empty());
    for (const TImage *mark : {Form1->Image11, Form1->Image12, Form1->Image13, Form1->Image17, Form1->Image18})
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
}

TEST_F(RegisterChangeTest, ChangeStopsThePositionOutputAndRestartsIt)
{
    connect();
    // With the position output running, the change must stop it with "20=00" before its writes and
    // restart it with "20=02" after, leaving Timer1 enabled.
    Form1->Image9Click(Form1->Image9);
    ASSERT_TRUE(encoder.positionOutputRunning());
    clearDecoded();

    Form1->ComboBox4->SetItemIndex(1);

    const Lines writes = registerWrites();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), "20=00");
    EXPECT_EQ(writes.back(), "20=02");
    EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(RegisterChangeTest, SpeedChoiceAfterAFailedTwoWireStepStartsItsOwnSequence)
{
    connect();
    // The status read's chain fails at its first step.
    failNext(bench::DriverOp::Write, ft::IoError);
    // Button4 starts the status read, so the failed write puts the cross on Image14 before the
    // speed change is tried.
    Form1->Button4->click();
    ASSERT_TRUE(showsCross(Form1->Image14));
    clearDecoded();

    Form1->ComboBox6->SetItemIndex(1);

    EXPECT_EQ(registerWrites(), Join({{"11=00", "0E=30", "11=90"}, StoreCode}));
    EXPECT_EQ(encoder.storedRegister(14), 0x30);
    EXPECT_TRUE(showsOk(Form1->Image18));
}

// --- a change the encoder does not take ----------------------------------------

struct NotTakenCase {
    const char *name;
    std::uint8_t ignoringRegister;
    // A pointer to member is resolved against Form1 only when the test runs, after connect() has
    // started the tool; the case values are built before any test starts.
    TImage *TForm1::*mark;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*change)();
};

void PrintTo(const NotTakenCase &c, std::ostream *out) { *out << c.name; }

class RegisterChangeNotTaken : public RegisterChangeTest, public ::testing::WithParamInterface<NotTakenCase> {};

// The encoder acknowledges every byte, but one register keeps its value: the
// row must end with the cross, and the register keeps what it held.
TEST_P(RegisterChangeNotTaken, EndsWithTheCross)
{
    connect();
    const NotTakenCase &c = GetParam();
    // The working value is taken before writes are ignored, so the later check compares against
    // what the register held.
    const std::uint8_t before = encoder.peek(c.ignoringRegister);
    encoder.setWriteIgnored(c.ignoringRegister, true);

    c.change();

    EXPECT_EQ(encoder.peek(c.ignoringRegister), before);
    EXPECT_TRUE(showsCross(Form1->*c.mark));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RegisterChangeNotTaken,
    ::testing::Values(
        NotTakenCase{"resolution", 15, &TForm1::Image10,
                     [] {
                         Form1->Edit2->setText("2000");
                         // ApplyResolution is called directly rather than through the Return key;
                         // 2000 differs from the 1024 the encoder starts with.
                         ApplyResolution(Form1->Edit2);
                     }},
        NotTakenCase{"resolution_hold_bit", 17, &TForm1::Image10,
                     [] {
                         Form1->Edit2->setText("2000");
                         ApplyResolution(Form1->Edit2);
                     }},
        NotTakenCase{"direction", 7, &TForm1::Image11, [] { Form1->ComboBox3->SetItemIndex(1); }},
        NotTakenCase{"index_length", 14, &TForm1::Image12, [] { Form1->ComboBox4->SetItemIndex(1); }},
        NotTakenCase{"output_circuit", 22, &TForm1::Image17, [] { Form1->ComboBox5->SetItemIndex(1); }},
        NotTakenCase{"max_speed", 14, &TForm1::Image18, [] { Form1->ComboBox6->SetItemIndex(1); }}),
    [](const ::testing::TestParamInfo<NotTakenCase> &info) { return std::string(info.param.name); });

TEST_F(RegisterChangeTest, SilentEncoderGetsNoTick)
{
    connect();
    encoder.setSilent(true);
    // The direction's read-back fills the page with the released line's 0xFF
    // bytes, so the speed list is chosen from first.
    Form1->ComboBox6->SetItemIndex(1);
    EXPECT_TRUE(showsCross(Form1->Image18));
    Form1->Button3->click();
    EXPECT_TRUE(showsCross(Form1->Image13));
    Form1->ComboBox3->SetItemIndex(1);
    EXPECT_TRUE(showsCross(Form1->Image11));
    // The silent encoder keeps the values it had at connection: register 7 at 0xA0, as entry 0
    // writes it, and register 14 at 0x90.
    EXPECT_EQ(encoder.storedRegister(7), 0xA0);
    EXPECT_EQ(encoder.storedRegister(14), 0x90);
}

// --- all together -------------------------------------------------------------

TEST_F(RegisterChangeTest, EveryChangeSurvivesAPowerCycle)
{
    connect();
    enterResolution("2000");
    Form1->ComboBox3->SetItemIndex(1);
    Form1->ComboBox4->SetItemIndex(1);
    Form1->ComboBox5->SetItemIndex(1);
    Form1->ComboBox6->SetItemIndex(1);

    // Only what the encoder stored survives the power cycle, so each control's value after the
    // next Connect comes from the stored registers.
    bench.powerCycleEncoders();
    // Edit2 is set to 1 before reconnecting, so reading 2000 afterwards shows the resolution came
    // back from the encoder.
    Form1->Edit2->setText("1");
    Form1->Button2->click();

    EXPECT_EQ(Form1->Edit2->text(), "2000");
    EXPECT_EQ(Form1->ComboBox3->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox4->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox5->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox6->ItemIndex(), 1);
    EXPECT_TRUE(showsOk(Form1->Image8));
}

} // namespace

// The register family's read-back on the bench.
#include "link/Wire.h"
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::IsEmpty;

namespace {

// The fixture's helpers attach the register encoder and start the tool only when needed. A test
// can therefore poke registers before or after connecting, and can connect more than once against
// the same encoder and form.
class ReadBackRegisterTest : public ToolFixture {
protected:
    // Attaches the register encoder on first use only. Later calls return the same device, so
    // pokes made between two connects reach the encoder the running tool already talks to.
    bench::RegisterEncoder &encoder()
    {
        if (registerEncoder == nullptr)
            attachRegisterEncoder();
        return *registerEncoder;
    }
    // The tool starts only if no form exists yet. The helper then empties the decoded bus log and
    // clicks Button2, so the log checked afterwards holds only this read-back. Calling it again
    // reads back without restarting.
    TForm1 &connect()
    {
        if (Form1 == nullptr)
            startTool();
        clearDecoded();
        form().Button2Click(form().Button2);
        return form();
    }
};

// One case: raw bytes for registers 15, 16 and 17, with the pulses text expected in Edit2, the
// expected RegisterPositionShift and RegisterPositionOffset, and the expected entries of the speed
// list.
struct RegisterResolutionReadBackCase {
    std::uint8_t r15, r16, r17;
    const char *pulses;
    std::int32_t shift;
    std::uint32_t offset;
    QStringList speeds;

    // Names each case by its pulses text, which differs in every instantiated case.
    friend void PrintTo(const RegisterResolutionReadBackCase &c, std::ostream *out) { *out << c.pulses << " pulses"; }
};

class ReadBackRegisterResolutionTest : public ReadBackRegisterTest,
                                       public ::testing::WithParamInterface<RegisterResolutionReadBackCase> {};

// The three resolution registers are poked before connecting, so the very first read-back decodes
// them. Decoding must also write nothing back to the encoder.
TEST_P(ReadBackRegisterResolutionTest, DecodesPulsesScaleAndSpeeds)
{
    const RegisterResolutionReadBackCase &c = GetParam();
    encoder().poke(15, c.r15);
    encoder().poke(16, c.r16);
    encoder().poke(17, c.r17);
    TForm1 &form = connect();

    EXPECT_EQ(form.Edit2->text(), c.pulses);
    EXPECT_EQ(RegisterPositionShift, c.shift);
    EXPECT_EQ(RegisterPositionOffset, c.offset);
    EXPECT_EQ(form.ComboBox6->Items(), c.speeds);
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

// Bit 7 of each register is its parity bit, masked off.
INSTANTIATE_TEST_SUITE_P(Registers, ReadBackRegisterResolutionTest,
                         ::testing::Values(RegisterResolutionReadBackCase{0x7F, 0x7F, 0x0F, "65536", 0, 0, {"686"}},
                                           RegisterResolutionReadBackCase{0x9F, 0x1F, 0x80, "1000", 6, 3072, {"2250", "4500", "9000"}},
                                           RegisterResolutionReadBackCase{0x7F, 0x1F, 0x00, "1024", 6, 0, {"2250", "4500", "9000"}},
                                           RegisterResolutionReadBackCase{0xFF, 0xFF, 0x03, "16384", 2, 0, {"2250", "2746", "2746"}}));

// A first connect establishes a non-zero shift of 6. The test then pokes a resolution of zero and
// reads again. The speed list empties with no selection and the offset is 0, but the shift is
// still 6.
TEST_F(ReadBackRegisterTest, AResolutionOfZeroGivesNoSpeedsAndKeepsTheScale)
{
    encoder();
    connect();
    ASSERT_EQ(RegisterPositionShift, 6);
    encoder().poke(15, 0x02);
    encoder().poke(16, 0x00);
    encoder().poke(17, 0x00);
    TForm1 &form = connect();

    EXPECT_EQ(form.Edit2->text(), "0");
    EXPECT_EQ(form.ComboBox6->count(), 0);
    EXPECT_EQ(form.ComboBox6->ItemIndex(), -1);
    EXPECT_EQ(RegisterPositionShift, 6);
    EXPECT_EQ(RegisterPositionOffset, 0u);
}

// The bytes poked into registers 7, 14 and 22, with the selections expected in ComboBox3,
// ComboBox4, ComboBox6 and ComboBox5. A value of -1 means no entry is selected.
struct ChoiceCase {
    std::uint8_t r7, r14, r22;
    int direction, indexLength, speed, output;

    friend void PrintTo(const ChoiceCase &c, std::ostream *out)
    {
        *out << std::hex << "r7 0x" << int(c.r7) << " r14 0x" << int(c.r14) << " r22 0x" << int(c.r22);
    }
};

class ReadBackRegisterChoiceTest : public ReadBackRegisterTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ReadBackRegisterChoiceTest, SelectsTheEntriesTheRegistersHold)
{
    const ChoiceCase &c = GetParam();
    encoder().poke(7, c.r7);
    encoder().poke(14, c.r14);
    encoder().poke(22, c.r22);
    TForm1 &form = connect();

    EXPECT_EQ(form.ComboBox3->ItemIndex(), c.direction);
    EXPECT_EQ(form.ComboBox4->ItemIndex(), c.indexLength);
    EXPECT_EQ(form.ComboBox6->ItemIndex(), c.speed);
    EXPECT_EQ(form.ComboBox5->ItemIndex(), c.output);
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Registers, ReadBackRegisterChoiceTest,
    ::testing::Values(ChoiceCase{0xA0, 0x10, 0x00, 0, 0, 0, 0},  // bit 5 with the parity bit: "Standard"
                      ChoiceCase{0x80, 0x00, 0x01, 1, 1, 0, 1},
                      ChoiceCase{0x20, 0x30, 0x00, 0, 0, 1, 0},
                      ChoiceCase{0x00, 0xC0, 0x80, 1, 1, 2, 1},
                      // Bits 5 and 6 both set choose nothing: the list's own selection stays.
                      ChoiceCase{0x20, 0x60, 0x00, 0, 1, -1, 0}));

// A select takes two driver writes, a read three (the read's address byte,
// then the stream that clocks the byte in): the stream that clocks in register
// `reg` of the read-back, after the select of 0, comes after this many writes.
constexpr std::uint32_t WritesBeforeReadOf(std::uint32_t reg) { return 2 + reg * 5 + 2 + 1; }

// The first connect reads 0xA0 from register 7, giving direction entry 0. The test then pokes
// 0x00, which the choice cases decode as entry 1, and fails the write that clocks register 7 in.
// Entry 0 remaining shows the unread byte was not decoded.
TEST_F(ReadBackRegisterTest, AFailedRegisterReadLeavesItsControlAsItWas)
{
    // The injected failure cuts a transaction mid-byte. The bus faults that follow are declared
    // allowed here, with that reason.
    allowBusMessFromInjectedFault("the failed write leaves a transaction half sent: the bus sees a start inside "
                                  "a byte, and the next stream drives against the encoder's pull");
    encoder().poke(7, 0xA0);
    TForm1 &form = connect();
    ASSERT_EQ(form.ComboBox3->ItemIndex(), 0);
    encoder().poke(7, 0x00);
    // The failure lands after WritesBeforeReadOf(7) = 2 + 7 * 5 + 2 + 1 = 40 driver writes of this
    // read-back.
    failNext(bench::DriverOp::Write, ft::IoError, 1, WritesBeforeReadOf(7));
    ReadRegisterConfiguration(form.Button2);

    // Not "Inverted" from a byte that was never read.
    EXPECT_EQ(form.ComboBox3->ItemIndex(), 0);
}

// The first connect reads back 1000 pulses. Then one resolution register at a time fails in its
// own read-back. After each failure, the pulses, RegisterResolution, shift, offset and speed list
// must all still match that first read.
TEST_F(ReadBackRegisterTest, AFailedResolutionReadKeepsThePulsesAndThePositionScale)
{
    allowBusMessFromInjectedFault("the failed write leaves a transaction half sent: the bus sees a start inside "
                                  "a byte, and the next stream drives against the encoder's pull");
    encoder().poke(15, 0x9F);  // 1000 pulses: shift 6, offset 3072
    encoder().poke(16, 0x1F);
    encoder().poke(17, 0x80);
    TForm1 &form = connect();
    ASSERT_EQ(form.Edit2->text(), "1000");
    ASSERT_EQ(RegisterPositionOffset, 3072u);

    // By the helper, the failures fall after 2 + reg * 5 + 3 writes: 80 for register 15, 85 for 16
    // and 90 for 17.
    for (std::uint32_t reg : {15u, 16u, 17u}) {
        failNext(bench::DriverOp::Write, ft::IoError, 1, WritesBeforeReadOf(reg));
        ReadRegisterConfiguration(form.Button2);
        EXPECT_EQ(form.Edit2->text(), "1000") << "register " << reg;
        EXPECT_EQ(RegisterResolution, 1000) << "register " << reg;
        EXPECT_EQ(RegisterPositionShift, 6) << "register " << reg;
        EXPECT_EQ(RegisterPositionOffset, 3072u) << "register " << reg;
        EXPECT_EQ(form.ComboBox6->Items(), (QStringList{"2250", "4500", "9000"})) << "register " << reg;
    }
}

// Edit2 holds a marker and a zero resolution is poked, then the read-back's very first write
// fails. The marker survives, no bus traffic decodes, and ReadBackActive is false afterwards.
TEST_F(ReadBackRegisterTest, AnUnreachableEncoderLeavesThePageAlone)
{
    encoder();
    TForm1 &form = connect();
    form.Edit2->setText("unchanged");
    encoder().poke(15, 0x00);
    failNext(bench::DriverOp::Write, ft::IoError);
    clearDecoded();
    ReadRegisterConfiguration(form.Button2);

    EXPECT_EQ(form.Edit2->text(), "unchanged");
    EXPECT_THAT(decoded(), IsEmpty());
    EXPECT_FALSE(ReadBackActive);
}

// Collects the register address of every select line, whether it begins with a plain or a repeated
// start. The address is the two hex digits after "A0+ ". The sequence is compared in full with the
// expected order.
TEST_F(ReadBackRegisterTest, ReadsEveryConfigurationRegisterInOrder)
{
    encoder();
    TForm1 &form = connect();
    clearDecoded();
    ReadRegisterConfiguration(form.Button2);

    std::vector<std::string> selects;
    for (const std::string &line : decoded())
        if (line.rfind("Sr A0+ ", 0) == 0 || line.rfind("S A0+ ", 0) == 0)
            selects.push_back(line.substr(line.find("A0+ ") + 4, 2));
    // The order is 00 once, then registers 0 to 18 as two upper-case hex digits, so register 10
    // appears as "0A". A second "0F" follows the first, and then come 12, 17, 18 and 16.
    std::vector<std::string> expected{"00"};
    for (int reg = 0; reg <= 18; ++reg) {
        expected.push_back(QString::number(reg, 16).toUpper().rightJustified(2, '0').toStdString());
        // As delivered register 15 holds 0x7F with its parity bit: 0xFF, which
        // a read cut short also gives, so it is read a second time.
        if (reg == 15)
            expected.push_back("0F");
    }
    // Then the status read's registers and the output circuit.
    for (const char *reg : {"12", "17", "18", "16"})
        expected.push_back(reg);
    EXPECT_EQ(selects, expected);
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

} // namespace

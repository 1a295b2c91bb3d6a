// Parameter sets on the register family (programming-tool build), on the
// virtual bench: saved, applied to an encoder as delivered, and the table
// against the registers the encoder really holds.
#include "window/Form1.h"
#include "params/Params.h"
#include "sets/SetApply.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RegisterSetTest : public ToolFixture {
protected:
    // 1000 pulses (3999 in registers 15 to 17), inverted, 90 degree index,
    // speed entry 2, the universal output circuit; parity bits as kept.
    void holdOwnSetUp()
    {
        encoder.poke(15, 0x9F);
        encoder.poke(16, 0x9F);
        encoder.poke(17, 0x00);
        encoder.poke(7, 0x00);
        encoder.poke(14, 0x50);
        encoder.poke(22, 0x01);
    }

    ParameterSet savedSet()
    {
        const SetFromReadingResult saved = ReadSetFromEncoder();
        EXPECT_TRUE(saved.set) << saved.error.toStdString();
        const SetParseResult parsed = ParseParameterSet(SerialiseParameterSet(saved.set.value_or(ParameterSet{})), true);
        EXPECT_TRUE(parsed.set) << parsed.error.toStdString();
        return parsed.set.value_or(ParameterSet{});
    }

    void swapInFactoryEncoder()
    {
        encoder.restoreFactory();
        Form1->Button2Click(Form1->Button2);
        ASSERT_TRUE(FamilyRegister);
    }

    static std::string Table(const SetApplyReport &report) { return TableLines(report.rows).join('\n').toStdString(); }

    bench::RegisterEncoder &encoder = attachRegisterEncoder();
};

TEST_F(RegisterSetTest, ASetSavedFromOneEncoderPutsTheSameRegistersOnAFactoryStateOne)
{
    holdOwnSetUp();
    startTool();
    ASSERT_TRUE(FamilyRegister);
    const ParameterSet set = savedSet();
    EXPECT_EQ(set.family, SetFamily::Register);
    EXPECT_EQ(set.resolution, 1000);
    EXPECT_FALSE(set.directionStandard);
    EXPECT_EQ(set.indexLengthDegrees, 90);
    EXPECT_EQ(set.outputCircuit, 1);
    EXPECT_EQ(set.maxSpeedEntry, 2);

    swapInFactoryEncoder();
    const SetApplyReport report = ApplyParameterSet(set, Form1);

    ASSERT_FALSE(report.refused) << report.refusal.toStdString();
    EXPECT_TRUE(report.applied) << Table(report);
    // Stored by the control codes, so kept over a power cycle.
    encoder.powerCycle(now());
    for (std::uint8_t reg : {7, 14, 15, 16, 22})
        EXPECT_EQ(encoder.peek(reg), encoder.storedRegister(reg)) << int(reg);
    EXPECT_EQ(encoder.peek(15), 0x9F);
    EXPECT_EQ(encoder.peek(16), 0x9F);
    EXPECT_EQ(encoder.peek(17) & 0x0F, 0x00);
    EXPECT_EQ(encoder.peek(7) & 0x20, 0x00);
    EXPECT_EQ(encoder.peek(14) & 0x70, 0x50);
    EXPECT_EQ(encoder.peek(22), 0x01);
    EXPECT_EQ(Form1->Edit2->text(), "1000");
    EXPECT_EQ(Form1->ComboBox5->ItemIndex(), 1);
}

TEST_F(RegisterSetTest, ASecondApplyFindsEverythingSetAndWritesNothing)
{
    holdOwnSetUp();
    startTool();
    const ParameterSet set = savedSet();
    swapInFactoryEncoder();
    ASSERT_TRUE(ApplyParameterSet(set, Form1).applied);
    clearDecoded();

    const SetApplyReport again = ApplyParameterSet(set, Form1);

    EXPECT_TRUE(again.applied) << Table(again);
    for (const SetTableRow &row : again.rows)
        EXPECT_EQ(row.result, "already set") << Table(again);
    EXPECT_TRUE(decodedRegisterWrites().empty());
}

TEST_F(RegisterSetTest, AnEncoderThatStopsAnsweringGivesNoReadBackAndTheSetIsNotApplied)
{
    holdOwnSetUp();
    startTool();
    const ParameterSet set = savedSet();
    swapInFactoryEncoder();
    encoder.setSilent(true);

    const SetApplyReport report = ApplyParameterSet(set, Form1);

    EXPECT_FALSE(report.applied);
    ASSERT_EQ(report.rows.size(), 5u);
    for (const SetTableRow &row : report.rows)
        EXPECT_EQ(row.readBack, "(no answer)");
    EXPECT_EQ(report.rows[0].result, "write failed") << Table(report);
    for (std::size_t row = 1; row < report.rows.size(); ++row)
        EXPECT_EQ(report.rows[row].result, "not written") << Table(report);
    EXPECT_EQ(encoder.peek(22), 0x00);
}

TEST_F(RegisterSetTest, ADriverFailureInTheFirstStepEndsTheApplyAndTheRowsShowTheFactoryValues)
{
    holdOwnSetUp();
    startTool();
    const ParameterSet set = savedSet();
    swapInFactoryEncoder();
    // The apply reads the encoder first, as a check does; the write after
    // those reads is the resolution's first.
    clearDriverCalls();
    VerifyParameterSet(set);
    std::uint32_t readingWrites = 0;
    for (const bench::DriverCall &call : bench.callLog().calls())
        readingWrites += call.op == bench::DriverOp::Write ? 1 : 0;
    clearDecoded();
    failNext(bench::DriverOp::Write, ft::IoError, 1, readingWrites);

    const SetApplyReport report = ApplyParameterSet(set, Form1);

    EXPECT_FALSE(report.applied);
    // The index length the encoder held as delivered was never to be written.
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"1024", "write failed"},
        {"90°el", "already set"},
        {"Standard", "not written"},
        {"5V (Line driver)", "not written"},
        {"entry 0: 2250", "not written"}};
    ASSERT_EQ(report.rows.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(report.rows[row].readBack.toStdString(), expected[row].first);
        EXPECT_EQ(report.rows[row].result.toStdString(), expected[row].second);
    }
    EXPECT_TRUE(decodedRegisterWrites().empty());
}

TEST_F(RegisterSetTest, ARegisterThatForgetsItsValueReadsBackAsTheEncoderHoldsIt)
{
    holdOwnSetUp();
    startTool();
    const ParameterSet set = savedSet();
    swapInFactoryEncoder();
    // The output circuit register reads 0 again after every power cycle; the
    // set is applied, then the encoder is power-cycled and checked.
    encoder.setRevertOnPowerCycle(22, 0x00);
    ASSERT_TRUE(ApplyParameterSet(set, Form1).applied);
    encoder.powerCycle(now());

    const SetApplyReport check = VerifyParameterSet(set);
    EXPECT_FALSE(check.applied);
    EXPECT_EQ(check.rows[3].parameter, SetParameter::OutputCircuit);
    EXPECT_EQ(check.rows[3].readBack, "5V (Line driver)");
    EXPECT_EQ(check.rows[3].result, "differs");
    EXPECT_EQ(check.rows[0].result, "ok");
}

// The output circuit's byte goes out and the control code stores, but the
// register keeps its old value: the row says so apart from a failed write,
// the log names the register, and nothing after it is written.
TEST_F(RegisterSetTest, ARegisterThatIgnoresItsWriteIsWrittenButNotKept)
{
    holdOwnSetUp();
    startTool();
    const ParameterSet set = savedSet();
    swapInFactoryEncoder();
    Form1->Memo3->Clear();
    encoder.setWriteIgnored(22, true);

    const SetApplyReport report = ApplyParameterSet(set, Form1);

    EXPECT_FALSE(report.applied);
    ASSERT_EQ(report.rows.size(), 5u);
    EXPECT_EQ(report.rows[3].parameter, SetParameter::OutputCircuit);
    EXPECT_EQ(report.rows[3].readBack, "5V (Line driver)");
    EXPECT_EQ(report.rows[3].result, "written, not kept") << Table(report);
    EXPECT_TRUE(Form1->Memo3->Lines().contains(QStringLiteral("Not kept: register 22 reads 0x00 after writing 0x01")))
        << Form1->Memo3->Lines().join('\n').toStdString();
    for (std::size_t row : {0u, 2u})
        EXPECT_EQ(report.rows[row].result, "ok") << Table(report);
    EXPECT_EQ(report.rows[1].result, "already set") << Table(report);
    EXPECT_EQ(report.rows[4].result, "not written") << Table(report);
    EXPECT_EQ(encoder.peek(22), 0x00);
}

} // namespace

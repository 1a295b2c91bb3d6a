// The table of a set against what an encoder holds, and the set an encoder's
// bytes make, without a window or a bus.
#include "sets/SetComparison.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <ostream>

namespace {

// The line set that LineHolding's values describe: SetFromReading(LineHolding()) must give exactly
// this set, and comparing it with LineHolding gives every row ok.
ParameterSet TabledLineSet()
{
    ParameterSet set;
    set.resolution = 1024;            // word 0x1000, list of two entries
    set.directionStandard = true;     // 0x23 with the 180 degree index
    set.indexLengthDegrees = 180;     // byte 1
    set.indexPosition = 3348;
    set.maxSpeedEntry = 1;            // F' = 225280, divider 26
    return set;
}

// The raw values an encoder holding TabledLineSet answers with; each field is optional, and a
// reset field stands for a read that got no answer.
EncoderReading LineHolding()
{
    EncoderReading reading;
    // 0x1000 is 4096, four times the set's 1024 pulses; the mismatch case with 0x1001 shows that a
    // word which is not four times a pulse count reads back as the raw word.
    reading.resolutionWord = 0x1000;
    reading.indexLengthByte = 1;
    // Per the cases below, 0x26 is the direction byte of the other index length and 0x27 reads
    // back as Inverted, so this byte depends on the index length as well as the direction.
    reading.directionByte = 0x23;
    // Divider 26 is entry 1 of the 1024-pulse list and 55 is entry 0; a divider that is no
    // entry's, such as 25, reads back as the bare number.
    reading.dividerByte = 26;
    reading.indexPositionWord = 3348;
    return reading;
}

// The register set that RegisterHolding's register values describe, with output circuit 1 and
// speed entry 2.
ParameterSet TabledRegisterSet()
{
    ParameterSet set;
    set.family = SetFamily::Register;
    set.resolution = 1000;            // 3999: 0x1F, 0x1F, 0x00
    set.directionStandard = false;
    set.indexLengthDegrees = 90;
    set.outputCircuit = 1;
    set.maxSpeedEntry = 2;
    return set;
}

// Register values of an encoder holding TabledRegisterSet; a resolution register without its
// parity bit, such as 0x1F in place of 0x9F, still decodes but reads back flagged as having a
// wrong parity bit.
EncoderReading RegisterHolding()
{
    EncoderReading reading;
    reading.family = SetFamily::Register;
    reading.directionRegister = 0x00;
    reading.indexAndSpeedRegister = 0x50;        // index bit and speed entry 2, even parity
    reading.resolutionLowRegister = 0x9F;        // 0x1F with its parity bit
    reading.resolutionMiddleRegister = 0x9F;
    reading.resolutionHighRegister = 0x00;
    // Reads back as "5-30V (PP/LD)", the output circuit the set's value 1 names.
    reading.outputCircuitRegister = 0x01;
    return reading;
}

// Pairs each parameter of the family, in the order SetParameters gives, with Written, as after an
// apply in which every write went through; the table's rows come out in this order.
std::vector<std::pair<SetParameter, WriteStep>> AllWritten(SetFamily family)
{
    std::vector<std::pair<SetParameter, WriteStep>> steps;
    for (SetParameter parameter : SetParameters(family))
        steps.emplace_back(parameter, WriteStep::Written);
    return steps;
}

// Looks a row up by parameter and throws when it is absent, so a missing row fails the test
// instead of leaving a reference to nothing.
const SetTableRow &RowOf(const std::vector<SetTableRow> &rows, SetParameter parameter)
{
    for (const SetTableRow &row : rows)
        if (row.parameter == parameter)
            return row;
    throw std::runtime_error("no such row");
}

TEST(SetTableTest, AnEncoderHoldingTheLineSetGivesOneOkRowPerParameterInWritingOrder)
{
    const auto rows = CompareWithReading(TabledLineSet(), LineHolding(), AllWritten(SetFamily::Line));
    // The line family has five parameters, one row each. Columns are padded to their longest text
    // plus two spaces: the first is 17 wide for the 15 characters of "Count direction", the second
    // and third 41 for the 39 of the speed text, and the last is not padded.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(AllRowsOk(rows));
    // Each column as wide as its longest text: no row runs into the next column.
    EXPECT_EQ(TableLines(rows).join('\n').toStdString(),
              "Parameter        Wanted                                   Read back                                Result\n"
              "Resolution       1024                                     1024                                     ok\n"
              "Index length     180°el                                   180°el                                   ok\n"
              "Count direction  Standard                                 Standard                                 ok\n"
              "Max speed        entry 1: 12000rpm (204KHz) (divider 26)  entry 1: 12000rpm (204KHz) (divider 26)  ok\n"
              "Index position   3348                                     3348                                     ok");
}

TEST(SetTableTest, AnEncoderHoldingTheRegisterSetGivesOkRows)
{
    // Register rows show the speed as its entry and rpm only, and the output circuit with a name
    // in parentheses.
    const auto rows = CompareWithReading(TabledRegisterSet(), RegisterHolding(), AllWritten(SetFamily::Register));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(AllRowsOk(rows));
    EXPECT_EQ(RowOf(rows, SetParameter::MaxSpeed).readBack, "entry 2: 9000");
    EXPECT_EQ(RowOf(rows, SetParameter::OutputCircuit).readBack, "5-30V (PP/LD)");
}

// One reading that differs from the set in one place: change edits a copy of the holding values,
// parameter names the row to look at, and readBack and result are the texts that row must show.
struct MismatchCase {
    const char *what;
    SetFamily family;
    // A plain function pointer; the capture-less lambdas in the cases convert to it.
    void (*change)(EncoderReading &);
    SetParameter parameter;
    const char *readBack;
    const char *result;
};

void PrintTo(const MismatchCase &c, std::ostream *out) { *out << c.what; }

class HeldOtherwise : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(HeldOtherwise, TheRowSaysWhatTheEncoderHoldsAndTheSetIsNotApplied)
{
    const MismatchCase &c = GetParam();
    // The family picks both the holding values and the set, so every case starts from a reading
    // that matches and differs only by its change.
    EncoderReading reading = c.family == SetFamily::Line ? LineHolding() : RegisterHolding();
    c.change(reading);
    const ParameterSet set = c.family == SetFamily::Line ? TabledLineSet() : TabledRegisterSet();
    const auto rows = CompareWithReading(set, reading, AllWritten(c.family));
    const SetTableRow &row = RowOf(rows, c.parameter);
    EXPECT_EQ(row.readBack.toStdString(), c.readBack);
    EXPECT_EQ(row.result.toStdString(), c.result);
    // A single row that is not ok makes the whole table not ok, which keeps the set from counting
    // as applied.
    EXPECT_FALSE(row.ok());
    EXPECT_FALSE(AllRowsOk(rows));
}

// The readBack texts show how a held value is named: a failed read is "(no answer)", a value that
// matches no choice is shown raw ("word 0x1001", "divider 25", "byte 0x02"), and a value that
// matches another choice is named as that choice ("entry 0: ... (divider 55)", "entry 1: 4500").
INSTANTIATE_TEST_SUITE_P(
    Readings, HeldOtherwise,
    ::testing::Values(
        MismatchCase{"line resolution read failed", SetFamily::Line,
                     [](EncoderReading &r) { r.resolutionWord.reset(); }, SetParameter::Resolution, "(no answer)",
                     "no answer to the read"},
        MismatchCase{"line resolution not four times pulses", SetFamily::Line,
                     [](EncoderReading &r) { r.resolutionWord = 0x1001; }, SetParameter::Resolution, "word 0x1001",
                     "written, reads back otherwise"},
        MismatchCase{"line direction byte of the other index length", SetFamily::Line,
                     [](EncoderReading &r) { r.directionByte = 0x26; }, SetParameter::Direction, "byte 0x26",
                     "written, reads back otherwise"},
        MismatchCase{"line divider near the entry but not its own", SetFamily::Line,
                     [](EncoderReading &r) { r.dividerByte = 25; }, SetParameter::MaxSpeed, "divider 25",
                     "written, reads back otherwise"},
        MismatchCase{"line divider of the other entry", SetFamily::Line,
                     [](EncoderReading &r) { r.dividerByte = 55; }, SetParameter::MaxSpeed,
                     "entry 0: 5859rpm (100KHz) (divider 55)", "written, reads back otherwise"},
        MismatchCase{"register resolution with a wrong parity bit", SetFamily::Register,
                     [](EncoderReading &r) { r.resolutionMiddleRegister = 0x1F; }, SetParameter::Resolution,
                     "1000 (parity bit wrong)", "written, reads back otherwise"},
        MismatchCase{"register speed bits of entry 1", SetFamily::Register,
                     [](EncoderReading &r) { r.indexAndSpeedRegister = 0x30; }, SetParameter::MaxSpeed, "entry 1: 4500",
                     "written, reads back otherwise"},
        MismatchCase{"register output circuit byte 2", SetFamily::Register,
                     [](EncoderReading &r) { r.outputCircuitRegister = 0x02; }, SetParameter::OutputCircuit, "byte 0x02",
                     "written, reads back otherwise"},
        MismatchCase{"register direction read failed", SetFamily::Register,
                     [](EncoderReading &r) { r.directionRegister.reset(); }, SetParameter::Direction, "(no answer)",
                     "no answer to the read"}));

TEST(SetTableTest, AFailedStepAndTheStepsNotTakenSayWhatTheEncoderHolds)
{
    EncoderReading reading = LineHolding();
    reading.directionByte = 0x27;
    // The steps after the failed write are NotWritten; the table takes the steps as given and adds
    // the reading to them.
    const auto rows = CompareWithReading(TabledLineSet(), reading,
                                         {{SetParameter::Resolution, WriteStep::Written},
                                          {SetParameter::IndexLength, WriteStep::Written},
                                          {SetParameter::Direction, WriteStep::WriteFailed},
                                          {SetParameter::MaxSpeed, WriteStep::NotWritten},
                                          {SetParameter::IndexPosition, WriteStep::NotWritten}});
    EXPECT_EQ(RowOf(rows, SetParameter::Direction).result, "write failed");
    // A failed write still has its row filled from the reading: byte 0x27 makes it say Inverted,
    // what the encoder holds instead of the wanted Standard.
    EXPECT_EQ(RowOf(rows, SetParameter::Direction).readBack, "Inverted");
    // Held already, but not written by this apply: not counted as applied.
    EXPECT_EQ(RowOf(rows, SetParameter::MaxSpeed).result, "not written");
    // The divider here still matches the set, yet a NotWritten row is never ok.
    EXPECT_FALSE(RowOf(rows, SetParameter::MaxSpeed).ok());
    EXPECT_EQ(RowOf(rows, SetParameter::Resolution).result, "ok");
    EXPECT_FALSE(AllRowsOk(rows));
}

TEST(SetTableTest, ARowHeldBeforeTheApplySaysAlreadySetAndCountsOnlyWhileItStillReadsBack)
{
    std::vector<std::pair<SetParameter, WriteStep>> steps;
    // Marks every parameter AlreadySet, as for an apply that found each value held and wrote none.
    for (SetParameter parameter : SetParameters(SetFamily::Line))
        steps.emplace_back(parameter, WriteStep::AlreadySet);
    const auto held = CompareWithReading(TabledLineSet(), LineHolding(), steps);
    for (const SetTableRow &row : held)
        EXPECT_EQ(row.result, "already set") << SetParameterTitle(row.parameter).toStdString();
    EXPECT_TRUE(AllRowsOk(held));
    // TableJson gives one object per row, and its "write" key carries the same result text as the
    // table.
    EXPECT_EQ(TableJson(held).at(0).toObject().value("write").toString(), "already set");

    EncoderReading lost = LineHolding();
    // The position that read back 3348 before now reads 0, so the AlreadySet row is still compared
    // with the reading and fails.
    lost.indexPositionWord = 0;
    const auto rows = CompareWithReading(TabledLineSet(), lost, steps);
    EXPECT_EQ(RowOf(rows, SetParameter::IndexPosition).result, "held before, reads back otherwise");
    EXPECT_FALSE(AllRowsOk(rows));
}

struct WhatDiffersCase {
    const char *what;
    SetFamily family;
    void (*change)(EncoderReading &);
    // The parameters ParametersToWrite must return, in writing order; empty means nothing is
    // written.
    std::vector<SetParameter> written;
};

void PrintTo(const WhatDiffersCase &c, std::ostream *out) { *out << c.what; }

class WhatAnApplyWrites : public ::testing::TestWithParam<WhatDiffersCase> {};

TEST_P(WhatAnApplyWrites, OnlyWhatDiffersAndWhatItDragsAlong)
{
    const WhatDiffersCase &c = GetParam();
    EncoderReading reading = c.family == SetFamily::Line ? LineHolding() : RegisterHolding();
    c.change(reading);
    const ParameterSet set = c.family == SetFamily::Line ? TabledLineSet() : TabledRegisterSet();
    EXPECT_EQ(ParametersToWrite(set, reading), c.written);
}

using P = SetParameter;
// The speed list depends on the resolution, so a new resolution also writes the speed. On the line
// family the direction byte depends on the index length, so a new index length also writes the
// direction, while on the register family the index length is written alone. A failed read counts
// as differing, and an empty reading writes all five in writing order.
INSTANTIATE_TEST_SUITE_P(
    Readings, WhatAnApplyWrites,
    ::testing::Values(
        WhatDiffersCase{"line, everything held", SetFamily::Line, [](EncoderReading &) {}, {}},
        WhatDiffersCase{"line, the resolution drags the speed", SetFamily::Line,
                        [](EncoderReading &r) { r.resolutionWord = 0x2000; }, {P::Resolution, P::MaxSpeed}},
        WhatDiffersCase{"line, the index length drags the direction", SetFamily::Line,
                        [](EncoderReading &r) { r.indexLengthByte = 0; }, {P::IndexLength, P::Direction}},
        WhatDiffersCase{"line, the divider alone", SetFamily::Line, [](EncoderReading &r) { r.dividerByte = 55; },
                        {P::MaxSpeed}},
        WhatDiffersCase{"line, a read that failed is written", SetFamily::Line,
                        [](EncoderReading &r) { r.indexPositionWord.reset(); }, {P::IndexPosition}},
        WhatDiffersCase{"line, nothing read", SetFamily::Line,
                        [](EncoderReading &r) { r = EncoderReading{}; },
                        {P::Resolution, P::IndexLength, P::Direction, P::MaxSpeed, P::IndexPosition}},
        WhatDiffersCase{"register, everything held", SetFamily::Register, [](EncoderReading &) {}, {}},
        WhatDiffersCase{"register, the resolution drags the speed", SetFamily::Register,
                        [](EncoderReading &r) { r.resolutionLowRegister = 0x1E; }, {P::Resolution, P::MaxSpeed}},
        WhatDiffersCase{"register, the index length alone", SetFamily::Register,
                        [](EncoderReading &r) { r.indexAndSpeedRegister = 0xC0; }, {P::IndexLength}},
        WhatDiffersCase{"register, the output circuit alone", SetFamily::Register,
                        [](EncoderReading &r) { r.outputCircuitRegister = 0; }, {P::OutputCircuit}}));

TEST(SetTableTest, ACheckWithoutWritingSaysOkOrDiffers)
{
    // An empty step list means no apply took place, so rows say only "ok" or "differs".
    EncoderReading reading = LineHolding();
    reading.indexPositionWord = 0;
    const auto rows = CompareWithReading(TabledLineSet(), reading, {});
    EXPECT_EQ(RowOf(rows, SetParameter::Resolution).result, "ok");
    EXPECT_EQ(RowOf(rows, SetParameter::IndexPosition).result, "differs");
}

// SetFromReading turns raw encoder values back into a set; each tabled set must come back exactly.
TEST(SetTableTest, AReadingMakesTheSetTheEncoderHolds)
{
    const SetFromReadingResult line = SetFromReading(LineHolding());
    ASSERT_TRUE(line.set) << line.error.toStdString();
    EXPECT_EQ(*line.set, TabledLineSet());
    const SetFromReadingResult reg = SetFromReading(RegisterHolding());
    ASSERT_TRUE(reg.set) << reg.error.toStdString();
    EXPECT_EQ(*reg.set, TabledRegisterSet());
}

TEST(SetTableTest, AReadingWithAFailedReadOrAByteOfNoChoiceMakesNoSet)
{
    EncoderReading reading = LineHolding();
    reading.dividerByte.reset();
    // Any failed read gives no set; the error names the register that was read, here the divider
    // at 0x8055.
    EXPECT_EQ(SetFromReading(reading).error, "The encoder did not answer the read of the frequency divider (0x8055).");
    reading = LineHolding();
    reading.directionByte = 0x12;
    // A byte that none of the choices matches also gives no set, since no field value can be
    // chosen for it.
    EXPECT_EQ(SetFromReading(reading).error, "The encoder holds direction byte 0x12, which is none of the choices.");
    reading = RegisterHolding();
    reading.indexAndSpeedRegister = 0x60;
    EXPECT_EQ(SetFromReading(reading).error,
              "The encoder holds speed bits 0x60 in register 14, which is none of the choices.");
    // The error comes with no set, so a caller never gets a partly decoded reading.
    EXPECT_FALSE(SetFromReading(reading).set);
}

} // namespace

// Parameter sets on the line family, on the virtual bench: saved from one
// encoder, applied to one as delivered through the main page's handlers, and
// the table against what the encoder's memory really holds.
#include "window/Form1.h"
#include "params/Params.h"
#include "sets/SetApply.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint16_t Resolution = 0x8046;
constexpr std::uint16_t IndexPosition = 0x804E;
constexpr std::uint16_t Direction = 0x8052;
constexpr std::uint16_t IndexLength = 0x8054;
constexpr std::uint16_t Divider = 0x8055;

class LineSetTest : public ToolFixture {
protected:
    // A set-up of its own, committed: 1024 pulses, inverted, 180 degree
    // index at 3348, the 100 kHz limit (divider 55).
    void holdOwnSetUp()
    {
        bench::MicrocontrollerMemory &memory = encoder.memory();
        memory.setWord(Resolution, 0x1000);
        memory.setByte(IndexLength, 1);
        memory.setByte(Direction, 0x27);
        memory.setByte(Divider, 55);
        memory.setWord(IndexPosition, 3348);
        memory.store();
        memory.apply();
    }

    ParameterSet savedSet()
    {
        const SetFromReadingResult saved = ReadSetFromEncoder();
        EXPECT_TRUE(saved.set) << saved.error.toStdString();
        const SetParseResult parsed = ParseParameterSet(SerialiseParameterSet(saved.set.value_or(ParameterSet{})), false);
        EXPECT_TRUE(parsed.set) << parsed.error.toStdString();
        return parsed.set.value_or(ParameterSet{});
    }

    // The next encoder on the bench, as delivered, connected.
    void swapInFactoryEncoder()
    {
        encoder.memory().restoreFactory();
        Form1->Button2Click(Form1->Button2);
        ASSERT_TRUE(FamilyLineRotary);
    }

    // The parameter writes the encoder decoded, in order (commits left out).
    std::vector<std::string> parameterWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string &line : decoded())
            for (const char *address : {"W 0x8046", "W 0x804E", "W 0x8052", "W 0x8054", "W 0x8055"})
                if (line.rfind(address, 0) == 0)
                    writes.push_back(line);
        return writes;
    }

    static std::string Table(const SetApplyReport &report) { return TableLines(report.rows).join('\n').toStdString(); }

    bench::LineEncoder &encoder = attachLineEncoder();
};

TEST_F(LineSetTest, ASetSavedFromOneEncoderPutsTheSameSetUpOnAFactoryStateOne)
{
    holdOwnSetUp();
    startAndConnect();
    const ParameterSet set = savedSet();
    EXPECT_EQ(set.resolution, 1024);
    EXPECT_FALSE(set.directionStandard);
    EXPECT_EQ(set.indexLengthDegrees, 180);
    EXPECT_EQ(set.indexPosition, 3348);
    EXPECT_EQ(set.maxSpeedEntry, 0);

    swapInFactoryEncoder();
    clearDecoded();
    const SetApplyReport report = ApplyParameterSet(set, Form1);

    ASSERT_FALSE(report.refused) << report.refusal.toStdString();
    EXPECT_TRUE(report.applied) << Table(report);
    // Written and committed: the stored memory holds the set after a power cycle.
    encoder.memory().reload();
    EXPECT_EQ(encoder.peekWord(Resolution), 0x1000);
    EXPECT_EQ(encoder.peek(IndexLength), 1);
    EXPECT_EQ(encoder.peek(Direction), 0x27);
    EXPECT_EQ(encoder.peek(Divider), 55);
    EXPECT_EQ(encoder.peekWord(IndexPosition), 3348);
    // Only what the encoder did not hold, each through its own handler, in
    // order: the resolution as delivered (1024) is not written; the index
    // length with the direction it rewrites, the direction, the chosen
    // divider, the index.
    EXPECT_EQ(parameterWrites(), (std::vector<std::string>{"W 0x8054=0x01", "W 0x8052=0x23", "W 0x8052=0x27",
                                                           "W 0x8055=0x37", "W 0x804E=0x0D14"}));
    EXPECT_EQ(report.rows[0].result, "already set");
    // The page shows the encoder's values.
    EXPECT_EQ(Form1->Edit2->text(), "1024");
    EXPECT_EQ(Form1->ComboBox3->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox6->ItemIndex(), 0);
}

TEST_F(LineSetTest, ASetForTheOtherFamilyOrWithAFieldOutOfRangeWritesNothing)
{
    startAndConnect();
    ParameterSet set = savedSet();
    clearDecoded();

    ParameterSet registerSet = set;
    registerSet.family = SetFamily::Register;
    registerSet.indexPosition.reset();
    registerSet.outputCircuit = 0;
    const SetApplyReport otherFamily = ApplyParameterSet(registerSet, Form1);
    EXPECT_TRUE(otherFamily.refused);
    EXPECT_EQ(otherFamily.refusal, "family: \"register\" is not allowed; allowed: \"line\"");

    set.resolution = 20000;
    const SetApplyReport outOfRange = ApplyParameterSet(set, Form1);
    EXPECT_TRUE(outOfRange.refused);
    EXPECT_EQ(outOfRange.refusal, "resolution: 20000 is not allowed; allowed: 1 to 16384 pulses per revolution");
    EXPECT_TRUE(outOfRange.rows.empty());
    EXPECT_TRUE(decodedWrites().empty());
}

TEST_F(LineSetTest, WithNoEncoderConnectedNothingIsWritten)
{
    holdOwnSetUp();
    startAndConnect();
    const ParameterSet set = savedSet();
    encoder.setReplyFault(bench::ReplyFault::Missing);
    Form1->Button2Click(Form1->Button2);
    clearDecoded();
    const SetApplyReport report = ApplyParameterSet(set, Form1);
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.refusal, "No encoder is connected: connect it first.");
    EXPECT_TRUE(decodedWrites().empty());
}

struct UnconfirmedDirectionCase {
    const char *name;
    bool ignoredByTheEncoder;  // else the driver fails the direction's write
    const char *result;
    const char *logLine;
};

class LineSetDirectionNotConfirmed : public LineSetTest,
                                     public ::testing::WithParamInterface<UnconfirmedDirectionCase> {
protected:
    // The ordinal, among the apply's driver writes, of the write that carries
    // the direction's frame, from a fault-free apply on a factory encoder.
    std::uint32_t directionWriteOrdinal(const ParameterSet &set)
    {
        swapInFactoryEncoder();
        clearDecoded();
        clearDriverCalls();
        ApplyParameterSet(set, Form1);
        bench::Nanos decodedAt = 0;
        for (const bench::DecodedEvent &e : decodedLog.events())
            if (e.kind == bench::DecodedKind::LineWrite && e.address == Direction && e.value == 0x27) {
                decodedAt = e.time;
                break;
            }
        std::uint32_t ordinal = 0;
        std::uint32_t carrying = 0;
        for (const bench::DriverCall &call : bench.callLog().calls()) {
            if (call.op != bench::DriverOp::Write)
                continue;
            if (call.time < decodedAt)
                carrying = ordinal;
            ++ordinal;
        }
        return carrying;
    }
};

// Written and committed but read back otherwise, or never written: the table
// and the log tell one from the other, and nothing after it is written.
TEST_P(LineSetDirectionNotConfirmed, TheRowSaysWhichAndTheApplyStops)
{
    const UnconfirmedDirectionCase &c = GetParam();
    holdOwnSetUp();
    startAndConnect();
    ParameterSet set = savedSet();
    // The index length as delivered: its step writes the direction the
    // encoder already holds, so the direction's own step is the first to fail.
    set.indexLengthDegrees = 90;
    const std::uint32_t directionWrite = directionWriteOrdinal(set);
    swapInFactoryEncoder();
    Form1->Memo3->Clear();
    if (c.ignoredByTheEncoder)
        encoder.setWriteProtected(Direction, true);
    else
        failNext(bench::DriverOp::Write, ft::IoError, 1, directionWrite);

    const SetApplyReport report = ApplyParameterSet(set, Form1);

    EXPECT_FALSE(report.applied);
    ASSERT_EQ(report.rows.size(), 5u);
    const SetTableRow &direction = report.rows[2];
    EXPECT_EQ(direction.parameter, SetParameter::Direction);
    EXPECT_EQ(direction.wanted, "Inverted");
    EXPECT_EQ(encoder.peek(Direction), 0x26);
    EXPECT_EQ(direction.readBack, "Standard");
    EXPECT_EQ(direction.result.toStdString(), c.result);
    EXPECT_TRUE(memo3Lines().contains(QString::fromLatin1(c.logLine))) << memo3Lines().join('\n').toStdString();
    // Held before the apply: not written, and still held.
    for (std::size_t row : {0u, 1u})
        EXPECT_EQ(report.rows[row].result, "already set") << Table(report);
    for (std::size_t row : {3u, 4u})
        EXPECT_EQ(report.rows[row].result, "not written") << Table(report);
    EXPECT_EQ(encoder.peek(Divider), 0x1A);
    EXPECT_EQ(encoder.peekWord(IndexPosition), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LineSetDirectionNotConfirmed,
    ::testing::Values(UnconfirmedDirectionCase{"IgnoredByTheEncoder", true, "written, not kept",
                                               "Not kept: 0x8052 reads 0x26 after writing 0x27"},
                      UnconfirmedDirectionCase{"DriverFailsTheWrite", false, "write failed",
                                               "Error: I/O error using SPI_WriteBytes"}),
    [](const ::testing::TestParamInfo<UnconfirmedDirectionCase> &info) { return std::string(info.param.name); });

TEST_F(LineSetTest, ACommitThatNeverEndsStopsTheApplyAndTheTableSaysWhatWasWrittenAndWhatNot)
{
    holdOwnSetUp();
    startAndConnect();
    ParameterSet set = savedSet();
    // A resolution the encoder as delivered (1024) does not hold, so it is the first write.
    set.resolution = 2048;
    swapInFactoryEncoder();
    encoder.setStaysBusy(true);
    clearDecoded();

    const SetApplyReport report = ApplyParameterSet(set, Form1);

    EXPECT_FALSE(report.applied);
    ASSERT_EQ(report.rows.size(), 5u);
    // The word reached the encoder, but the commit was never confirmed.
    EXPECT_EQ(encoder.peekWord(Resolution), 0x2000);
    EXPECT_EQ(report.rows[0].result, "write failed");
    EXPECT_EQ(report.rows[0].readBack, "2048");
    // Nothing after it was attempted; the rows show the factory values and
    // the divider of the rebuilt list's fastest entry (12000 rpm at 409 kHz,
    // limit 450560 Hz: divider 12).
    const std::vector<std::pair<const char *, const char *>> rest = {
        {"90°el", "not written"}, {"Standard", "not written"}, {"entry 2: 12000rpm (409KHz) (divider 12)", "not written"}, {"0", "not written"}};
    for (std::size_t row = 1; row < report.rows.size(); ++row) {
        EXPECT_EQ(report.rows[row].readBack.toStdString(), rest[row - 1].first);
        EXPECT_EQ(report.rows[row].result.toStdString(), rest[row - 1].second);
    }
    for (const std::string &write : parameterWrites())
        EXPECT_TRUE(write.rfind("W 0x8046", 0) == 0 || write.rfind("W 0x8055", 0) == 0) << write;
    EXPECT_EQ(encoder.peek(Direction), 0x26);
    EXPECT_EQ(encoder.peekWord(IndexPosition), 0);
}

TEST_F(LineSetTest, ACheckWithoutWritingComparesTheEncoderWithTheSet)
{
    holdOwnSetUp();
    startAndConnect();
    ParameterSet set = savedSet();
    set.indexPosition = 100;
    clearDecoded();
    const SetApplyReport report = VerifyParameterSet(set);
    EXPECT_FALSE(report.applied);
    EXPECT_EQ(report.rows[4].result, "differs");
    EXPECT_EQ(report.rows[4].readBack, "3348");
    EXPECT_EQ(report.rows[0].result, "ok");
    EXPECT_TRUE(decodedWrites().empty());
}

} // namespace

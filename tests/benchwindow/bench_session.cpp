// What the bench window's operations do to the bench, without the tool.
#include "bench/window/BenchSession.h"
#include "bench/window/MemoryRows.h"
#include "bench/window/Placement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

using ::testing::ElementsAre;
using bench::BenchSession;
using bench::EncoderFamily;

constexpr bench::Nanos Ms = bench::kNanosPerMilli;

TEST(BenchSessionTest, StartsWithOnePluggedKitAndTheEncoderOnItsWires)
{
    BenchSession session;
    ASSERT_EQ(session.kitCount(), 1u);
    EXPECT_EQ(session.bench().kit(0).identity().description, "KIT_RM/RN40 B");
    EXPECT_TRUE(session.bench().kit(0).plugged());
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 1u);
    ASSERT_NE(session.lineEncoder(), nullptr);
    EXPECT_EQ(session.registerEncoder(), nullptr);
    EXPECT_EQ(session.shaftRpm(), 0.0);
    EXPECT_FALSE(session.realTime());
}

TEST(BenchSessionTest, KitsComeAndGoAtTheEndAndTheEncoderStaysOnTheFirst)
{
    BenchSession session;
    session.setKitCount(3);
    ASSERT_EQ(session.kitCount(), 3u);
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 1u);
    EXPECT_EQ(session.bench().wires(2).deviceCount(), 0u);

    session.setKitCount(0);
    EXPECT_EQ(session.kitCount(), 0u);
    ASSERT_NE(session.lineEncoder(), nullptr);  // off the bus, not gone

    session.setKitCount(1);
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 1u);
    session.setKitCount(99);
    EXPECT_EQ(session.kitCount(), BenchSession::kMaxKits);
}

TEST(BenchSessionTest, ANewDescriptionReplacesTheKitsAndKeepsThePlug)
{
    BenchSession session;
    session.setKitCount(2);
    session.setKitsPlugged(false);
    const std::string oldSerial = session.bench().kit(0).identity().serial;

    session.setKitDescription("Dual RS232-HS A");

    ASSERT_EQ(session.kitCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(session.bench().kit(i).identity().description, "Dual RS232-HS A");
        EXPECT_FALSE(session.bench().kit(i).plugged());
    }
    EXPECT_NE(session.bench().kit(0).identity().serial, oldSerial);
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 1u);
}

TEST(BenchSessionTest, AnotherFamilyIsAFreshEncoderAsDelivered)
{
    BenchSession session;
    session.lineEncoder()->pokeWord(0x8046, 0x0800);
    session.setEncoderFamily(EncoderFamily::Register);
    EXPECT_EQ(session.lineEncoder(), nullptr);
    ASSERT_NE(session.registerEncoder(), nullptr);
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 1u);

    session.setEncoderFamily(EncoderFamily::Line);
    EXPECT_EQ(session.lineEncoder()->peekWord(0x8046), 0x1000);

    session.setEncoderFamily(EncoderFamily::None);
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 0u);
    EXPECT_EQ(session.shaft(), nullptr);
    session.powerCycleEncoder();  // nothing to cycle, nothing breaks
}

TEST(BenchSessionTest, APowerCycleLosesWhatWasNotStored)
{
    BenchSession session;
    session.lineEncoder()->pokeWord(0x8046, 0x0800);
    session.powerCycleEncoder();
    EXPECT_EQ(session.lineEncoder()->peekWord(0x8046), 0x1000);
}

struct TurnCase {
    double from;      // revolutions
    double toDegrees;
    double expected;  // revolutions
};

void PrintTo(const TurnCase &c, std::ostream *out)
{
    *out << "from " << c.from << " turns to " << c.toDegrees << " degrees";
}

class ShaftTurnTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ShaftTurnTest, TurnsTheShortWay)
{
    BenchSession session;
    session.shaft()->setPosition(session.now(), GetParam().from);
    session.turnShaftTo(GetParam().toDegrees);
    EXPECT_NEAR(session.shaft()->revolutionsAt(session.now()), GetParam().expected, 1e-9);
    EXPECT_NEAR(session.shaftAngleDegrees(), GetParam().toDegrees, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Angles, ShaftTurnTest,
                         ::testing::Values(TurnCase{0.0, 90.0, 0.25}, TurnCase{0.0, 270.0, -0.25},
                                           TurnCase{2.9, 18.0, 3.05}, TurnCase{-1.1, 300.0, -2.0 + 300.0 / 360.0},
                                           TurnCase{5.6, 0.0, 6.0}));

TEST(BenchSessionTest, TheShaftSpinsOnTheClock)
{
    BenchSession session;
    session.setShaftRpm(60.0);
    session.bench().clock().advanceBy(250 * Ms);
    EXPECT_NEAR(session.shaftAngleDegrees(), 90.0, 1e-6);
}

TEST(BenchSessionTest, TransactionsAreCollectedOnceAndAnOpenOneIsHeldBack)
{
    BenchSession session;
    bench::DecodedLog &log = session.decodedLog();
    log.lineWrite(1, 0x80, 0x8046, 0x1000);
    log.busStart(2, false);
    log.busByte(3, 0xA0, true, false);
    EXPECT_EQ(session.collectTransactions(), 1u);
    EXPECT_EQ(session.collectTransactions(), 0u);

    log.busByte(4, 0x19, true, false);
    log.busStart(5, true);
    log.busByte(6, 0xA1, true, false);
    log.busByte(7, 0x30, false, true);
    EXPECT_EQ(session.collectTransactions(), 1u);  // a repeated start ends the line before it

    log.busStop(8);
    EXPECT_EQ(session.collectTransactions(), 1u);
    EXPECT_THAT(session.recentTransactions(), ElementsAre("W 0x8046=0x1000", "S A0+ 19+", "Sr A1+ r30- P"));
    EXPECT_TRUE(log.empty());
}

TEST(BenchSessionTest, OnlyTheLatestTransactionsAreKept)
{
    BenchSession session;
    for (std::uint16_t i = 0; i < BenchSession::kRecentTransactions + 5; ++i)
        session.decodedLog().lineWrite(i, 0xA0, 0x8052, i);
    session.collectTransactions();
    ASSERT_EQ(session.recentTransactions().size(), BenchSession::kRecentTransactions);
    EXPECT_EQ(session.recentTransactions().front(), "W 0x8052=0x05");
}

TEST(BenchSessionTest, ATraceThatCannotBeWrittenIsRefused)
{
    BenchSession session;
    EXPECT_FALSE(session.startTrace("/nonexistent-folder/trace.vcd"));
    EXPECT_FALSE(session.tracing());
    session.setKitCount(0);
    EXPECT_FALSE(session.startTrace(::testing::TempDir() + "no-kit.vcd"));
}

TEST(BenchSessionTest, TheTraceEndsWithItsKit)
{
    BenchSession session;
    const std::string path = ::testing::TempDir() + "session-trace.vcd";
    ASSERT_TRUE(session.startTrace(path));
    EXPECT_TRUE(session.tracing());
    session.setKitDescription("QC7T A");
    EXPECT_FALSE(session.tracing());
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("$enddefinitions"), std::string::npos);
    std::remove(path.c_str());
}

struct PlacementCase {
    QRect tool;
    QRect room;
    QPoint expected;
};

void PrintRect(const QRect &rect, std::ostream *out)
{
    *out << rect.width() << "x" << rect.height() << " at " << rect.x() << "," << rect.y();
}

void PrintTo(const PlacementCase &c, std::ostream *out)
{
    *out << "tool ";
    PrintRect(c.tool, out);
    *out << " on screen ";
    PrintRect(c.room, out);
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, BesideTheToolAndOnTheScreen)
{
    EXPECT_EQ(bench::PlaceBeside(GetParam().tool, QSize(880, 640), GetParam().room), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(PlacementCase{QRect(20, 30, 600, 600), QRect(0, 0, 1920, 1080), QPoint(632, 30)},
                      // exactly enough room
                      PlacementCase{QRect(0, 0, 600, 600), QRect(0, 0, 1492, 1080), QPoint(612, 0)},
                      // too little: pushed left over the tool
                      PlacementCase{QRect(0, 0, 1200, 600), QRect(0, 0, 1600, 900), QPoint(720, 0)},
                      // a screen narrower than the bench: its left edge
                      PlacementCase{QRect(100, 10, 600, 600), QRect(50, 0, 800, 600), QPoint(50, 10)}));

TEST(MemoryRowsTest, LineRowsShowWorkingAndStoredValuesAndTheCount)
{
    bench::LineEncoder encoder;
    encoder.pokeWord(0x8046, 0x0800);
    encoder.shaft().setPosition(0, 1.5);
    const auto rows = bench::LineMemoryRows(encoder, 0);
    auto row = [&](const std::string &name) {
        for (const auto &entry : rows)
            if (entry.name == name)
                return entry;
        return bench::MemoryRow{};
    };
    EXPECT_EQ(row("Resolution, 4 x pulses").location, "0x8046");
    EXPECT_EQ(row("Resolution, 4 x pulses").value, "0x0800");
    EXPECT_EQ(row("Resolution, 4 x pulses").stored, "0x1000");
    EXPECT_EQ(row("Direction").value, "0x26");
    EXPECT_EQ(row("Position count").value, "0x00001800");
    EXPECT_EQ(row("DGAIN").location, "0x806C");
    EXPECT_EQ(row("AOFFC").location, "0x8076");
    EXPECT_EQ(row("ic-TW8 register 39").location, "0x8067");
}

TEST(MemoryRowsTest, RegisterRowsListAllThirtyThree)
{
    bench::RegisterEncoder encoder;
    encoder.poke(23, 0x05);
    const auto rows = bench::RegisterRows(encoder);
    ASSERT_EQ(rows.size(), 33u);
    EXPECT_EQ(rows[25].name, "Identification");
    EXPECT_EQ(rows[25].value, "0x30");
    EXPECT_EQ(rows[23].value, "0x05");
    EXPECT_EQ(rows[18].value, "0x01");
    EXPECT_EQ(rows[32].location, "reg 32");
}

} // namespace

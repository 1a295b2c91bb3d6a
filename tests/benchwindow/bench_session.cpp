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

// Converts milliseconds to bench::Nanos by multiplication: 250 * Ms is a quarter second on the
// bench clock.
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

// Kits are added and removed at the end of the list. Added kits have empty wires, and a count of
// zero keeps the encoder object. A request above kMaxKits is clamped to kMaxKits.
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

// With an encoder on every kit, each kit gets a separate encoder in its delivered state. A family
// change replaces them all, shrinking the count drops the encoders past it, and switching the
// option off leaves only kit 0's encoder.
TEST(BenchSessionTest, WithAnEncoderOnEveryKitEachKitHasItsOwnAsDelivered)
{
    BenchSession session;
    session.setEncoderOnEveryKit(true);
    session.setKitCount(4);
    for (std::size_t kit = 0; kit < 4; ++kit)
        EXPECT_EQ(session.bench().wires(kit).deviceCount(), 1u) << "kit " << kit;
    auto *second = dynamic_cast<bench::LineEncoder *>(session.encoderOnKit(1));
    auto *fourth = dynamic_cast<bench::LineEncoder *>(session.encoderOnKit(3));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_NE(second, session.lineEncoder());
    // Each holds its own memory: a write to one is not in another.
    second->pokeWord(0x8046, 0x0800);
    // The write to kit 1's encoder leaves kit 3's encoder and the first encoder at the delivered
    // 0x1000.
    EXPECT_EQ(fourth->peekWord(0x8046), 0x1000);
    EXPECT_EQ(session.lineEncoder()->peekWord(0x8046), 0x1000);

    session.setEncoderFamily(EncoderFamily::Register);
    EXPECT_NE(dynamic_cast<bench::RegisterEncoder *>(session.encoderOnKit(2)), nullptr);
    session.setKitCount(2);
    EXPECT_EQ(session.encoderOnKit(2), nullptr);
    EXPECT_EQ(session.bench().wires(1).deviceCount(), 1u);
    session.setEncoderOnEveryKit(false);
    EXPECT_EQ(session.bench().wires(1).deviceCount(), 0u);
    EXPECT_EQ(session.bench().wires(0).deviceCount(), 1u);
}

// A new description replaces every kit: the count and the unplugged state carry over, the serial
// changes, and the encoder stays on kit 0's wires.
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

// Each family change builds a fresh encoder, so switching back to Line reads 0x1000, not the poked
// 0x0800. None empties the wires and drops the shaft.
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
    // The poke changed only the working value; the power cycle reloads the stored 0x1000, the same
    // working/stored split the memory rows show.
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
    // The shaft turns the shorter way to the target. From 2.9 turns (324 degrees), 18 degrees is
    // 54 degrees forward, giving 3.05. From -1.1 turns (also 324 degrees), 300 degrees is 24
    // degrees back, giving about -1.1667. From 5.6 turns (216 degrees), 0 degrees is 144 degrees
    // forward, giving 6.0.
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
    // At 60 rpm the shaft makes one turn per second, so 250 ms is a quarter turn, or 90 degrees.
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
    // Only the line write is complete here. The bus transaction opened at time 2 has no end yet,
    // so it stays in the log.
    EXPECT_EQ(session.collectTransactions(), 1u);
    EXPECT_EQ(session.collectTransactions(), 0u);

    log.busByte(4, 0x19, true, false);
    log.busStart(5, true);
    log.busByte(6, 0xA1, true, false);
    log.busByte(7, 0x30, false, true);
    EXPECT_EQ(session.collectTransactions(), 1u);  // a repeated start ends the line before it

    log.busStop(8);
    // The stop closes the transaction the repeated start opened and appends " P" to it. After
    // collection the decoded log is empty.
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
    // With five more writes than kRecentTransactions, the oldest five are dropped, so the first
    // one kept is write number 5, shown as 0x05.
    EXPECT_EQ(session.recentTransactions().front(), "W 0x8052=0x05");
}

TEST(BenchSessionTest, ATraceThatCannotBeWrittenIsRefused)
{
    BenchSession session;
    EXPECT_FALSE(session.startTrace("/nonexistent-folder/trace.vcd"));
    EXPECT_FALSE(session.tracing());
    session.setKitCount(0);
    // Even a writable path is refused when there is no kit to trace.
    EXPECT_FALSE(session.startTrace(::testing::TempDir() + "no-kit.vcd"));
}

TEST(BenchSessionTest, TheTraceEndsWithItsKit)
{
    BenchSession session;
    const std::string path = ::testing::TempDir() + "session-trace.vcd";
    ASSERT_TRUE(session.startTrace(path));
    EXPECT_TRUE(session.tracing());
    session.setKitDescription("QC7T A");
    // Changing the description replaces the kits, which ends the trace. The file already holds a
    // complete header up to $enddefinitions.
    EXPECT_FALSE(session.tracing());
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("$enddefinitions"), std::string::npos);
    std::remove(path.c_str());
}

// A tool window of 600 x 600 plus a title bar, centred on the screen as the
// tool centres itself; the bench wants 880 x 632 and needs at least 620 x 560.
struct PlacementCase {
    const char *name;
    QSize screen;
};

void PrintTo(const PlacementCase &c, std::ostream *out)
{
    *out << c.name;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {
protected:
    static constexpr QSize kTool{600, 632};
    static constexpr QSize kBenchWanted{880, 632};
    static constexpr QSize kBenchMinimum{620, 560};

    QRect room() const { return QRect(QPoint(0, 0), GetParam().screen); }
    QRect centredTool() const
    {
        // On a 1366 x 768 screen, QRect's centre is (682, 383), so the tool's top-left lands at
        // (382, 67).
        return QRect(room().center() - QPoint(kTool.width() / 2, kTool.height() / 2), kTool);
    }
    // The kit and encoder rows with their buttons and marks.
    static QRect connectionControls(const QRect &tool) { return QRect(tool.topLeft() + QPoint(20, 114), QSize(547, 63)); }
    bench::WindowPlaces place(bool mayMoveTool) const
    {
        const QRect tool = centredTool();
        return bench::PlaceSideBySide(tool, connectionControls(tool), kBenchWanted, kBenchMinimum, room(), mayMoveTool);
    }
};

TEST_P(PlacementTest, BothWindowsAreFullyOnTheScreenSideBySide)
{
    const bench::WindowPlaces places = place(true);
    const QRect tool(places.tool, kTool);
    EXPECT_TRUE(room().contains(tool)) << "tool at " << tool.x() << "," << tool.y();
    EXPECT_TRUE(room().contains(places.bench))
        << "bench " << places.bench.width() << "x" << places.bench.height() << " at " << places.bench.x() << ","
        << places.bench.y();
    EXPECT_FALSE(tool.intersects(places.bench));
    EXPECT_GE(places.bench.width(), kBenchMinimum.width());
    EXPECT_GE(places.bench.height(), kBenchMinimum.height());
    EXPECT_EQ(places.bench.top(), tool.top()) << "tops aligned";
    // QRect::right() is left + width - 1, hence the +1 before the gap.
    EXPECT_EQ(places.bench.left(), tool.right() + 1 + bench::kGapBesideTheTool);
}

INSTANTIATE_TEST_SUITE_P(Screens, PlacementTest,
                         ::testing::Values(PlacementCase{"Screen1366x768", QSize(1366, 768)},
                                           PlacementCase{"Screen1600x1000", QSize(1600, 1000)},
                                           PlacementCase{"Screen1920x1080", QSize(1920, 1080)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlacementRulesTest, ABenchThatFitsWhereTheToolStandsLeavesTheToolThere)
{
    const QRect tool(20, 30, 600, 632);
    const bench::WindowPlaces places = bench::PlaceSideBySide(tool, tool, QSize(880, 632), QSize(620, 560),
                                                              QRect(0, 0, 1920, 1080), true);
    EXPECT_EQ(places.tool, QPoint(20, 30));
    // The bench's 880 width after the tool fits on a 1920-wide screen, so the tool stays where it
    // is and both tops stay at 30.
    EXPECT_EQ(places.bench, QRect(632, 30, 880, 632));
}

TEST(PlacementRulesTest, OnceTheUserHasPlacedTheToolOnlyTheBenchMoves)
{
    const QRect tool(700, 30, 600, 632);
    const bench::WindowPlaces places = bench::PlaceSideBySide(tool, tool, QSize(880, 632), QSize(620, 560),
                                                              QRect(0, 0, 1600, 1000), false);
    EXPECT_EQ(places.tool, QPoint(700, 30));
    // The tool may not move, so only the bench's containment on the screen is checked, not its
    // side or alignment.
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(places.bench));
}

TEST(PlacementRulesTest, OnAScreenTooSmallForBothTheBenchCoversLittleOfTheToolAndNeverItsConnectionControls)
{
    const QRect room(0, 0, 1024, 768);
    const QRect tool(212, 68, 600, 632);
    const QRect controls(tool.topLeft() + QPoint(20, 114), QSize(547, 63));
    const bench::WindowPlaces places =
        bench::PlaceSideBySide(tool, controls, QSize(880, 632), QSize(620, 560), room, true);

    // 600 + 620 exceeds the 1024 width, so both windows cannot fit side by side at full size. The
    // tool goes to x 0, and the bench at its 620 minimum ends on the right edge.
    EXPECT_EQ(places.tool, QPoint(0, 68)) << "the tool to the left edge";
    EXPECT_EQ(places.bench.width(), 620) << "the bench at its narrowest";
    EXPECT_EQ(places.bench.right(), room.right());
    const QRect movedControls = controls.translated(places.tool - tool.topLeft());
    // After the move the controls span y 182 to 244 and overlap the bench horizontally, so the
    // bench must avoid them vertically. Only the bench's top-left corner is required on the
    // screen.
    EXPECT_FALSE(places.bench.intersects(movedControls));
    EXPECT_TRUE(room.contains(places.bench.topLeft()));
    EXPECT_GE(places.bench.height(), 560);
}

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
    // Rows are indexed by register number, so rows[23] shows the value poked into register 23 and
    // rows[32] is located at "reg 32".
    ASSERT_EQ(rows.size(), 33u);
    EXPECT_EQ(rows[25].name, "Identification");
    EXPECT_EQ(rows[25].value, "0x30");
    EXPECT_EQ(rows[23].value, "0x05");
    EXPECT_EQ(rows[18].value, "0x01");
    EXPECT_EQ(rows[32].location, "reg 32");
}

} // namespace

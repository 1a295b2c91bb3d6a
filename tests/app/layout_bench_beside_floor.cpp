// With --bench, the series or records window opened beside the tool (where
// the bench window stood) and the bench window placed again: on a 1366x768
// laptop and a 1920x1080 screen neither covers the other, the tool's
// connection controls stay clear, and each window keeps its width on the screen.
#include "bench/window/Placement.h"
#include "window/WindowBeside.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {
struct FloorBesideCase {
    const char *name;
    QRect screen;
    QSize opened;        // the series or records window's frame as it opens
    QSize openedMinimum; // what it can be narrowed to
};

void PrintTo(const FloorBesideCase &c, std::ostream *out) { *out << c.name; }

constexpr QSize BenchWanted(880, 632);
constexpr QSize BenchMinimum(620, 560);
constexpr QSize ToolSize(600, 632);

class BenchBesideFloorWindowTest : public ::testing::TestWithParam<FloorBesideCase> {};

TEST_P(BenchBesideFloorWindowTest, NeitherCoversTheOtherNorTheToolsConnectionControls)
{
    const FloorBesideCase &c = GetParam();
    // The tool centred as it starts; the bench placed beside it first.
    QRect tool(c.screen.center() - QPoint(ToolSize.width() / 2, ToolSize.height() / 2), ToolSize);
    const auto controlsOf = [](const QRect &frame) { return QRect(frame.topLeft() + QPoint(20, 114), QSize(547, 63)); };
    const bench::WindowPlaces first =
        bench::PlaceSideBySide(tool, controlsOf(tool), BenchWanted, BenchMinimum, c.screen, true);
    tool.moveTopLeft(first.tool);

    // The window opens beside the tool as the series window places it.
    const PlacesBeside beside = PlaceBesideToolMovingIt(tool, c.opened, c.screen);
    tool.moveTopLeft(beside.tool);
    const QRect controls = controlsOf(tool);
    const bench::ClearPlaces places = bench::PlaceClearOfOpenedWindow(
        tool, controls, {beside.window}, 0, c.openedMinimum, BenchWanted, BenchMinimum, c.screen);
    const QRect opened = places.openedFrame.value_or(beside.window);

    ASSERT_TRUE(places.bench.has_value());
    const QRect bench = *places.bench;
    EXPECT_FALSE(bench.intersects(opened));
    EXPECT_FALSE(bench.intersects(controls));
    EXPECT_FALSE(opened.intersects(controls));
    EXPECT_GE(bench.width(), BenchMinimum.width());
    EXPECT_GE(bench.height(), BenchMinimum.height());
    for (const QRect &frame : {bench, opened}) {
        EXPECT_GE(frame.left(), c.screen.left());
        EXPECT_LE(frame.right(), c.screen.right());
        EXPECT_GE(frame.top(), c.screen.top());
    }
    EXPECT_TRUE(c.screen.contains(opened));
    EXPECT_GE(opened.width(), c.openedMinimum.width());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BenchBesideFloorWindowTest,
    ::testing::Values(FloorBesideCase{"SeriesOnALaptop", QRect(0, 0, 1366, 740), QSize(520, 560), QSize(420, 480)},
                      FloorBesideCase{"RecordsOnALaptop", QRect(0, 0, 1366, 740), QSize(900, 500), QSize(560, 300)},
                      FloorBesideCase{"SeriesOnAWideScreen", QRect(0, 0, 1920, 1050), QSize(520, 560),
                                      QSize(420, 480)},
                      FloorBesideCase{"RecordsOnAWideScreen", QRect(0, 0, 1920, 1050), QSize(900, 500),
                                      QSize(560, 300)}),
    [](const ::testing::TestParamInfo<FloorBesideCase> &info) { return std::string(info.param.name); });

// On a wide screen nothing moves: the bench finds its place beside the window.
TEST(BenchBesideFloorWindowAlone, WithRoomTheOpenedWindowStaysWhereItOpened)
{
    const QRect screen(0, 0, 1920, 1050);
    const QRect tool(0, 100, 600, 632);
    const QRect series(608, 100, 520, 560);
    const bench::ClearPlaces places = bench::PlaceClearOfOpenedWindow(
        tool, QRect(20, 214, 547, 63), {series}, 0, QSize(420, 480), BenchWanted, BenchMinimum, screen);
    EXPECT_FALSE(places.openedFrame.has_value());
    ASSERT_TRUE(places.bench.has_value());
    EXPECT_EQ(places.bench->left(), series.right() + 1 + bench::kGapBesideTheTool);
    EXPECT_EQ(places.bench->width(), 1920 - places.bench->left());
}
} // namespace

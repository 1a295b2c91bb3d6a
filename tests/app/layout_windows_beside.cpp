// Where the series and records windows open: beside the main window, on the
// screen, not over its marks, moving the main window to the screen's edge
// when that makes room.
#include "window/WindowBeside.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {
struct BesideCase {
    const char *name;
    QRect tool;
    QSize size;
    std::vector<QRect> taken;
    QPoint toolAfter;
    QRect window;
};

void PrintTo(const BesideCase &c, std::ostream *out) { *out << c.name; }

const QRect LaptopScreen(0, 0, 1366, 740);   // 1366x768 less a panel

class WindowBesideTest : public ::testing::TestWithParam<BesideCase> {};

TEST_P(WindowBesideTest, OpensBesideTheToolOnTheScreen)
{
    const BesideCase &c = GetParam();
    const PlacesBeside places = PlaceBesideToolMovingIt(c.tool, c.size, LaptopScreen, c.taken);
    EXPECT_EQ(places.tool, c.toolAfter);
    EXPECT_EQ(places.window, c.window);
    EXPECT_TRUE(LaptopScreen.contains(places.window));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowBesideTest,
    ::testing::Values(
        BesideCase{"RoomOnTheRight", QRect(100, 50, 600, 630), QSize(520, 560), {}, QPoint(100, 50),
                   QRect(708, 50, 520, 560)},
        BesideCase{"RoomOnTheLeftOnly", QRect(700, 50, 600, 630), QSize(520, 560), {}, QPoint(700, 50),
                   QRect(172, 50, 520, 560)},
        // Centred as it starts: no side has room until the tool moves to the left edge.
        BesideCase{"ToolCentred", QRect(383, 55, 600, 630), QSize(520, 560), {}, QPoint(0, 55),
                   QRect(608, 55, 520, 560)},
        // The records beside a tool whose right is taken by the series: the
        // least covered is the series, never the tool.
        BesideCase{"SeriesAlreadyBeside", QRect(0, 55, 600, 630), QSize(600, 400), {QRect(608, 55, 520, 560)},
                   QPoint(0, 55), QRect(608, 55, 600, 400)},
        BesideCase{"AWiderWindowOnTheRight", QRect(0, 0, 600, 630), QSize(700, 500), {}, QPoint(0, 0),
                   QRect(608, 0, 700, 500)}),
    [](const ::testing::TestParamInfo<BesideCase> &info) { return std::string(info.param.name); });

TEST(WindowBesideAlone, AWindowTooLargeForAnySideStaysOnTheScreen)
{
    const QRect placed = PlaceBesideTool(QRect(0, 0, 600, 630), QSize(1366, 740), LaptopScreen);
    EXPECT_EQ(placed, LaptopScreen);
}
} // namespace

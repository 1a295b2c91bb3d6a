#include "bench/window/Placement.h"

#include <algorithm>

namespace bench {

namespace {
int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}
} // namespace

WindowPlaces PlaceSideBySide(const QRect &toolFrame, const QRect &keepClear, const QSize &benchSize,
                             const QSize &benchMinimum, const QRect &screenRoom, bool mayMoveTool)
{
    const QRect &room = screenRoom;
    WindowPlaces places;
    QRect tool = toolFrame;
    const int height = std::max(benchMinimum.height(), std::min(benchSize.height(), room.height()));
    const int roomBeside = room.width() - tool.width() - kGapBesideTheTool;
    const int width = std::max(benchMinimum.width(), std::min(benchSize.width(), roomBeside));

    if (width <= roomBeside) {
        QRect bench(0, 0, width, height);
        if (tool.right() + kGapBesideTheTool + width <= room.right()) {
            bench.moveLeft(tool.right() + 1 + kGapBesideTheTool);
        } else if (tool.left() - kGapBesideTheTool - width >= room.left()) {
            bench.moveLeft(tool.left() - kGapBesideTheTool - width);
        } else if (mayMoveTool) {
            // The pair, centred on the screen.
            tool.moveLeft(room.left() + (roomBeside - width) / 2);
            bench.moveLeft(tool.right() + 1 + kGapBesideTheTool);
        } else {
            bench.moveLeft(room.right() + 1 - width);
        }
        tool.moveTop(Clamp(tool.top(), room.top(), room.bottom() + 1 - tool.height()));
        bench.moveTop(Clamp(tool.top(), room.top(), room.bottom() + 1 - height));
        places.tool = tool.topLeft();
        places.bench = bench;
        return places;
    }

    // Too small for both: the bench at the right edge, over the tool's right
    // part; below what must stay in view when it would reach that.
    if (mayMoveTool)
        tool.moveTopLeft(QPoint(room.left(), Clamp(tool.top(), room.top(), room.bottom() + 1 - tool.height())));
    const QRect clear = keepClear.translated(tool.topLeft() - toolFrame.topLeft());
    QRect bench(std::max(room.left(), room.right() + 1 - width), tool.top(), std::min(width, room.width()), height);
    if (bench.left() <= clear.right() + kGapBesideTheTool) {
        // Below the controls, as tall as the room there allows; when that is
        // less than the bench needs, its bottom part leaves the screen rather
        // than the controls being covered.
        bench.moveTop(clear.bottom() + 1 + kGapBesideTheTool);
        bench.setHeight(std::max(benchMinimum.height(), std::min(height, room.bottom() + 1 - bench.top())));
    } else {
        bench.moveTop(Clamp(bench.top(), room.top(), room.bottom() + 1 - std::min(bench.height(), room.height())));
    }
    places.tool = tool.topLeft();
    places.bench = bench;
    return places;
}

} // namespace bench

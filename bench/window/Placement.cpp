/*
 * Computes frames for the bench window in screen coordinates from the tool's frame, the part of it
 * that must stay in view, the bench's wanted and minimum sizes and the screen's free room; it
 * moves no window itself. PlaceSideBySide puts the bench next to the tool and may shift the tool.
 * PlaceClearOfOthers scores candidate frames that avoid every other window and the controls.
 * PlaceClearOfOpenedWindow calls PlaceClearOfOthers again after moving, then narrowing, one of
 * those windows in its own copy of the list.
 */
#include "bench/window/Placement.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace bench {

namespace {
// When high is below low, as for a window taller than the room, low wins, so the window is pinned
// to the room's top or left edge.
int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// Empty rectangles, such as the intersection of frames that do not meet, count as 0; the product
// is taken in long long so that a large frame cannot overflow int.
long long AreaOf(const QRect &rect)
{
    return rect.isEmpty() ? 0LL : 1LL * rect.width() * rect.height();
}
} // namespace

WindowPlaces PlaceSideBySide(const QRect &toolFrame, const QRect &keepClear, const QSize &benchSize,
                             const QSize &benchMinimum, const QRect &screenRoom, bool mayMoveTool)
{
    const QRect &room = screenRoom;
    WindowPlaces places;
    QRect tool = toolFrame;
    // The wanted height, cut to the room's height but never below the minimum, so a minimum taller
    // than the room still overhangs the screen.
    const int height = std::max(benchMinimum.height(), std::min(benchSize.height(), room.height()));
    // The width left once the tool and the gap are taken; it is negative on a screen narrower than
    // the tool plus the gap.
    const int roomBeside = room.width() - tool.width() - kGapBesideTheTool;
    const int width = std::max(benchMinimum.width(), std::min(benchSize.width(), roomBeside));

    if (width <= roomBeside) {
        QRect bench(0, 0, width, height);
        // QRect::right() is the last pixel inside, so the bench starts one pixel past it plus the
        // gap, and it fits when its last pixel is still within the room.
        if (tool.right() + kGapBesideTheTool + width <= room.right()) {
            bench.moveLeft(tool.right() + 1 + kGapBesideTheTool);
        } else if (tool.left() - kGapBesideTheTool - width >= room.left()) {
            bench.moveLeft(tool.left() - kGapBesideTheTool - width);
        } else if (mayMoveTool) {
            // The pair, centred on the screen.
            tool.moveLeft(room.left() + (roomBeside - width) / 2);
            // The slack roomBeside - width is split evenly on both sides; e.g. room 0..1919, tool
            // 800 wide, bench 900: slack 208, tool left 104, bench left 916, bench right 1815.
            bench.moveLeft(tool.right() + 1 + kGapBesideTheTool);
        } else {
            // Neither side has room and the tool may not move, so the bench hugs the screen's
            // right edge and overlaps the tool.
            bench.moveLeft(room.right() + 1 - width);
        }
        // The tool's top is kept inside the room even when it may not move sideways; the bench
        // takes that top, clamped on its own height.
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
    // keepClear is shifted by the tool's own move, so the controls are tested where the tool now
    // stands.
    const QRect clear = keepClear.translated(tool.topLeft() - toolFrame.topLeft());
    // Right-aligned, but never wider than the room, so its left edge never lies left of the
    // room's.
    QRect bench(std::max(room.left(), room.right() + 1 - width), tool.top(), std::min(width, room.width()), height);
    // Overlapping the controls, or coming within the gap of them, sends the bench below them.
    if (bench.left() <= clear.right() + kGapBesideTheTool) {
        // Below the controls, as tall as the room there allows; when that is
        // less than the bench needs, its bottom part leaves the screen rather
        // than the controls being covered.
        bench.moveTop(clear.bottom() + 1 + kGapBesideTheTool);
        // The height left under the controls, never under the minimum; e.g. room bottom 1079 and
        // controls ending at 300: top 313, at most 767 high.
        bench.setHeight(std::max(benchMinimum.height(), std::min(height, room.bottom() + 1 - bench.top())));
    } else {
        // Clamped as if the bench were at most as tall as the room, so a bench taller than the
        // room keeps its top at the room's top.
        bench.moveTop(Clamp(bench.top(), room.top(), room.bottom() + 1 - std::min(bench.height(), room.height())));
    }
    places.tool = tool.topLeft();
    places.bench = bench;
    return places;
}

// Tries each candidate span with each top and keeps the best-scoring frame; on a tie the first
// frame found stays, since only a strictly lower score replaces it.
std::optional<QRect> PlaceClearOfOthers(const QRect &toolFrame, const QRect &keepClear,
                                        const std::vector<QRect> &others, const QSize &benchSize,
                                        const QSize &benchMinimum, const QRect &screenRoom)
{
    const QRect &room = screenRoom;
    const int gap = kGapBesideTheTool;
    // The tops tried for each span: level with the tool, at the room's top, and just below the
    // controls.
    const int tops[] = {toolFrame.top(), room.top(), keepClear.bottom() + 1 + gap};
    std::optional<QRect> best;
    // Best first: the least of the height off the screen, then of the tool covered, then the widest.
    std::tuple<int, long long, int> bestScore{std::numeric_limits<int>::max(), 0, 0};
    // Each candidate left edge with the widest width that keeps the frame on the screen.
    std::vector<std::pair<int, int>> spans;
    const auto fromLeft = [&](int left) {
        // A left edge that reaches towards the room's right edge; when even the minimum does not
        // fit there, the span is left too wide and dropped below.
        spans.emplace_back(left, std::max(benchMinimum.width(), std::min(benchSize.width(), room.right() + 1 - left)));
    };
    const auto toRight = [&](int right) {
        // A right edge with two widths, the wanted one capped to the room and the minimum, so a
        // narrower frame can still fit into a gap.
        for (const int width : {std::min(benchSize.width(), room.width()), benchMinimum.width()})
            spans.emplace_back(right + 1 - width, width);
    };
    fromLeft(room.left());
    fromLeft(toolFrame.right() + 1 + gap);
    toRight(room.right());
    toRight(toolFrame.left() - 1 - gap);
    for (const QRect &other : others) {
        // Edges just outside each other window, the gap away from it.
        fromLeft(other.right() + 1 + gap);
        toRight(other.left() - 1 - gap);
    }
    for (const auto &[left, width] : spans) {
        for (const int top : tops) {
            // Frames that leave the room sideways or start above it are dropped; overhanging the
            // bottom is allowed but scored.
            if (left < room.left() || left + width - 1 > room.right() || top < room.top())
                continue;
            const int height = std::max(benchMinimum.height(), std::min(benchSize.height(), room.bottom() + 1 - top));
            const QRect bench(left, top, width, height);
            const bool coversOne = std::any_of(others.begin(), others.end(),
                                               [&bench](const QRect &other) { return bench.intersects(other); });
            if (coversOne || bench.intersects(keepClear))
                continue;
            // Compared lexicographically: e.g. a bench ending 120 pixels below the room loses to
            // any frame fully on the screen, whatever either covers of the tool.
            const std::tuple<int, long long, int> score{std::max(0, bench.bottom() - room.bottom()),
                                                        AreaOf(bench.intersected(toolFrame)), -width};
            if (!best || score < bestScore) {
                best = bench;
                bestScore = score;
            }
        }
    }
    return best;
}

// others is taken by value, so moving the opened window here leaves the caller's list as it was.
ClearPlaces PlaceClearOfOpenedWindow(const QRect &toolFrame, const QRect &keepClear, std::vector<QRect> others,
                                     int justOpened, const QSize &openedMinimum, const QSize &benchSize,
                                     const QSize &benchMinimum, const QRect &screenRoom)
{
    ClearPlaces places;
    places.bench = PlaceClearOfOthers(toolFrame, keepClear, others, benchSize, benchMinimum, screenRoom);
    // An index out of range means there is no window to move: the empty result is returned as it
    // is.
    if (places.bench || justOpened < 0 || justOpened >= static_cast<int>(others.size()))
        return places;
    QRect &opened = others[static_cast<std::size_t>(justOpened)];
    // The widest the opened window may be while leaving the bench its minimum width and the gap.
    const int roomLeft = screenRoom.width() - benchMinimum.width() - kGapBesideTheTool;
    // First its own width at the right edge, then narrowed; e.g. screen 1920 and bench minimum 400
    // give roomLeft 1508, so a 1700-wide window becomes 1508 unless its minimum is larger. A
    // window already that narrow is tried twice with the same frame.
    for (const int width : {opened.width(), std::max(openedMinimum.width(), std::min(opened.width(), roomLeft))}) {
        opened.setWidth(width);
        opened.moveLeft(screenRoom.right() + 1 - width);
        places.bench = PlaceClearOfOthers(toolFrame, keepClear, others, benchSize, benchMinimum, screenRoom);
        if (places.bench)
            break;
    }
    // Set whenever the move was tried, also when no place was found; it then holds the last frame
    // tried.
    places.openedFrame = opened;
    return places;
}

} // namespace bench

/*
 * Chooses where a side window goes by trying four places around the tool's frame, sliding each
 * onto the screen and scoring it by the area it covers. PlaceBesideTool returns the first place
 * that is free and on the screen, else the least covered one; PlaceBesideToolMovingIt tries once
 * more with the tool shifted to the screen's left edge.
 */
#include "window/WindowBeside.h"

#include <algorithm>
#include <limits>

namespace {
QRect KeptOnScreen(QRect frame, const QRect &screen)
{
    // A 300-wide frame at x 1800 on a screen spanning 0 to 1919 moves to x 1620; a frame wider
    // than the screen is put at the screen's left.
    frame.moveLeft(std::max(screen.left(), std::min(frame.left(), screen.right() - frame.width() + 1)));
    frame.moveTop(std::max(screen.top(), std::min(frame.top(), screen.bottom() - frame.height() + 1)));
    return frame;
}

long long CoveredArea(const QRect &frame, const QRect &tool, const std::vector<QRect> &taken)
{
    const auto area = [](const QRect &rect) { return rect.isEmpty() ? 0LL : 1LL * rect.width() * rect.height(); };
    // A 10 by 10 overlap with the tool scores 400, while the same overlap with another frame
    // scores 100.
    long long covered = area(frame.intersected(tool)) * 4; // the tool's marks count most
    for (const QRect &other : taken)
        covered += area(frame.intersected(other));
    return covered;
}
} // namespace

QRect PlaceBesideTool(const QRect &toolFrame, const QSize &size, const QRect &screenRoom,
                      const std::vector<QRect> &taken)
{
    const int gap = WindowBesideGap;
    const QRect candidates[] = {
        QRect(QPoint(toolFrame.right() + 1 + gap, toolFrame.top()), size),
        QRect(QPoint(toolFrame.left() - gap - size.width(), toolFrame.top()), size),
        QRect(QPoint(toolFrame.left(), toolFrame.bottom() + 1 + gap), size),
        QRect(QPoint(toolFrame.left(), toolFrame.top() - gap - size.height()), size),
    };
    QRect best;
    long long bestCovered = std::numeric_limits<long long>::max();
    for (const QRect &candidate : candidates) {
        // Along the side it was put on, a place may slide to stay on the screen.
        const QRect placed = KeptOnScreen(candidate, screenRoom);
        const long long covered = CoveredArea(placed, toolFrame, taken);
        if (covered == 0 && screenRoom.contains(placed))
            return placed;
        // Only a strictly smaller score replaces the best, so on a tie the earlier side (right,
        // left, below, above) wins.
        if (covered < bestCovered) {
            bestCovered = covered;
            best = placed;
        }
    }
    return best;
}

PlacesBeside PlaceBesideToolMovingIt(const QRect &toolFrame, const QSize &size, const QRect &screenRoom,
                                     const std::vector<QRect> &taken)
{
    const QRect here = PlaceBesideTool(toolFrame, size, screenRoom, taken);
    // A free place keeps the tool where it is; only otherwise is the move tried.
    if (CoveredArea(here, toolFrame, taken) == 0)
        return {toolFrame.topLeft(), here};
    QRect moved = toolFrame;
    moved.moveLeft(screenRoom.left());
    const QRect there = PlaceBesideTool(moved, size, screenRoom, taken);
    if (CoveredArea(there, moved, taken) == 0)
        return {moved.topLeft(), there};
    // When moving frees no place either, the tool stays and the least covered place is used.
    return {toolFrame.topLeft(), here};
}

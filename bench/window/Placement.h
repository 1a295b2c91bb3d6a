#pragma once
// Where the bench window goes beside the tool's window. Both stay fully on
// the screen whenever the screen has room for both: the bench goes to the
// right of the tool (or to its left), narrowed down to its minimum if need
// be, and at the first placement the tool may move so that the pair fits.
// When the screen is too small for both, the tool goes to the screen's left
// edge and the bench covers as little of it as it can, and never the part of
// the tool that must stay in view (its connection controls).
#include <QPoint>
#include <QRect>
#include <QSize>

namespace bench {

constexpr int kGapBesideTheTool = 12;

struct WindowPlaces {
    QPoint tool;   // the tool's frame's top left
    QRect bench;   // the bench window's frame
};

// toolFrame and keepClear (inside it, in the same screen coordinates) of the
// tool; the bench's wanted and minimum frame sizes; the screen's free room.
WindowPlaces PlaceSideBySide(const QRect &toolFrame, const QRect &keepClear, const QSize &benchSize,
                             const QSize &benchMinimum, const QRect &screenRoom, bool mayMoveTool);

} // namespace bench

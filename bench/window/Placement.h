#pragma once
// Where the bench window goes: to the right of the tool's window, tops
// aligned, a small gap between; pushed left to stay on the screen when there
// is no room (then overlapping the tool), never past the screen's left edge.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace bench {

constexpr int kGapBesideTheTool = 12;

QPoint PlaceBeside(const QRect &toolFrame, const QSize &benchSize, const QRect &screenRoom);

} // namespace bench

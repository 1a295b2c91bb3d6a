#pragma once
// Where a window of the tool's (series, records) goes: beside the main
// window, not over its marks, and on the screen. Pure, for the windows and
// their tests.
#include <QRect>
#include <QSize>

#include <vector>

constexpr int WindowBesideGap = 8;

// The frame for a window of `size`: right of the tool's frame, else left of
// it, else below or above it, the first place that lies on `screenRoom` and
// covers neither the tool nor a frame in `taken`; when none does, the place
// on the screen that covers the least of the tool's and the others' frames.
QRect PlaceBesideTool(const QRect &toolFrame, const QSize &size, const QRect &screenRoom,
                      const std::vector<QRect> &taken = {});

struct PlacesBeside {
    QPoint tool;  // the tool's frame's top left
    QRect window; // the new window's frame
};
// The same, but when nothing beside the tool is free and the tool, moved to
// the screen's left edge, would leave room on its right, the tool moves there.
PlacesBeside PlaceBesideToolMovingIt(const QRect &toolFrame, const QSize &size, const QRect &screenRoom,
                                     const std::vector<QRect> &taken = {});

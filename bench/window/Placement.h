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

#include <optional>
#include <vector>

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

// With other windows of the tool's open (series, records: `others`, their
// frames): a frame for the bench that covers none of them and not the tool's
// connection controls, as wide as wanted when there is room and no narrower
// than its minimum, all of its width on the screen, as much of its height on
// it as the room below those controls allows, covering as little of the tool
// as it can. Empty when no such place exists.
std::optional<QRect> PlaceClearOfOthers(const QRect &toolFrame, const QRect &keepClear,
                                        const std::vector<QRect> &others, const QSize &benchSize,
                                        const QSize &benchMinimum, const QRect &screenRoom);

struct ClearPlaces {
    std::optional<QRect> bench;       // empty: no clear place, the bench stays
    std::optional<QRect> openedFrame; // where the window just opened goes first, if it must
};
// The same, for `others` of which the one at `justOpened` (an index, or -1)
// has just opened: when no clear place is left, that window moves to the
// screen's right edge (beside the tool it sits where the bench was), and
// when that is not enough it is narrowed, down to `openedMinimum`, to leave
// the bench its minimum width.
ClearPlaces PlaceClearOfOpenedWindow(const QRect &toolFrame, const QRect &keepClear, std::vector<QRect> others,
                                     int justOpened, const QSize &openedMinimum, const QSize &benchSize,
                                     const QSize &benchMinimum, const QRect &screenRoom);

} // namespace bench

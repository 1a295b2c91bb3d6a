#include "bench/window/Placement.h"

#include <algorithm>

namespace bench {

QPoint PlaceBeside(const QRect &toolFrame, const QSize &benchSize, const QRect &screenRoom)
{
    QPoint place(toolFrame.right() + 1 + kGapBesideTheTool, toolFrame.top());
    const int lastLeft = screenRoom.right() + 1 - benchSize.width();
    if (place.x() > lastLeft)
        place.setX(std::max(screenRoom.left(), lastLeft));
    return place;
}

} // namespace bench

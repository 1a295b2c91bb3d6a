/*
 * Draws the tool's marks, flags, banners and application icon with QPainter at the sizes asked
 * for. Each public pixmap function passes a drawing lambda to CachedIcon, which looks the picture
 * up in QPixmapCache by name and size and draws it only on a miss. Banners are not cached; they
 * are painted straight into the caller's area on every paint. The application icon is a QImage
 * kept in a map of its own, guarded by a mutex.
 */
#include "window/Icons.h"

#include "window/Colours.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <map>
#include <mutex>
#include <utility>

namespace {
QPixmap Blank(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap's contents are undefined, so the fill keeps everything outside the drawn shape
    // see-through.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen Stroke(const QColor &color, qreal width)
{
    // Round caps and joins give soft ends to the strokes of the tick, the cross and the arrow.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

static QPixmap DrawTickIcon(int size)
{
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one pen draws both the disc's rim and the tick; for size 32 it is 4 units wide.
    painter.setPen(Stroke(Qt::white, size / 8.0));
    painter.setBrush(QColor(BrandGreen));
    // The 6% inset on each side leaves room for the rim's half-width outside the disc.
    painter.drawEllipse(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
    QPainterPath tick;
    tick.moveTo(size * 0.28, size * 0.52);
    tick.lineTo(size * 0.44, size * 0.68);
    tick.lineTo(size * 0.72, size * 0.34);
    // Without clearing the brush, the open tick path would be filled as a triangle.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return pixmap;
}

static QPixmap DrawCrossIcon(int size)
{
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Stroke(Qt::white, size / 8.0));
    painter.setBrush(QColor(CrossRed));
    painter.drawEllipse(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
    // The two diagonals run from 34% to 66% of the side, crossing at the centre.
    painter.drawLine(QPointF(size * 0.34, size * 0.34), QPointF(size * 0.66, size * 0.66));
    painter.drawLine(QPointF(size * 0.66, size * 0.34), QPointF(size * 0.34, size * 0.66));
    return pixmap;
}

static QPixmap DrawWarningIcon(int size)
{
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(size * 0.5, size * 0.08);
    triangle.lineTo(size * 0.94, size * 0.9);
    triangle.lineTo(size * 0.06, size * 0.9);
    triangle.closeSubpath();
    // The triangle's outline (size/12) is thinner than the stroke of the exclamation mark
    // (size/9).
    painter.setPen(Stroke(Qt::white, size / 12.0));
    painter.setBrush(QColor(AttentionAmber));
    painter.drawPath(triangle);
    painter.setPen(Stroke(Qt::white, size / 9.0));
    painter.drawLine(QPointF(size * 0.5, size * 0.36), QPointF(size * 0.5, size * 0.6));
    // With the round cap, a point draws a dot as wide as the pen.
    painter.drawPoint(QPointF(size * 0.5, size * 0.76));
    return pixmap;
}

static QPixmap DrawPlayIcon(int size)
{
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    // The apex sits at 85% of the width, halfway down, so the triangle points right.
    triangle.moveTo(size * 0.25, size * 0.15);
    triangle.lineTo(size * 0.85, size * 0.5);
    triangle.lineTo(size * 0.25, size * 0.85);
    triangle.closeSubpath();
    painter.setPen(Stroke(Qt::white, size / 14.0));
    painter.setBrush(QColor(BrandGreen));
    painter.drawPath(triangle);
    return pixmap;
}

static QPixmap DrawStopIcon(int size)
{
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Stroke(Qt::white, size / 14.0));
    painter.setBrush(QColor(CrossRed));
    // The square is 64% of the side with an 18% margin all round, so it stays centred.
    painter.drawRoundedRect(QRectF(size * 0.18, size * 0.18, size * 0.64, size * 0.64), size * 0.08, size * 0.08);
    return pixmap;
}

static QPixmap DrawArrowIcon(int size)
{
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(size * 0.15, size * 0.5);
    arrow.lineTo(size * 0.8, size * 0.5);
    // moveTo starts a second subpath, so the arrowhead is not joined to the end of the shaft.
    arrow.moveTo(size * 0.55, size * 0.25);
    arrow.lineTo(size * 0.82, size * 0.5);
    arrow.lineTo(size * 0.55, size * 0.75);
    // A soft dark edge keeps the white arrow visible on the light look too.
    painter.setPen(Stroke(QColor(0, 0, 0, 110), size / 7.0 + size / 16.0));
    // The wider dark pen is drawn first; the white stroke over it leaves a dark rim of size/32 on
    // each side.
    painter.drawPath(arrow);
    painter.setPen(Stroke(Qt::white, size / 7.0));
    painter.drawPath(arrow);
    return pixmap;
}

static QPixmap DrawEnglishFlag(int width, int height)
{
    QPixmap pixmap = Blank(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(pixmap.rect(), QColor(0xFF012169));
    const qreal w = width, h = height;
    // Wide white diagonals go down first; the red ones, h/10 wide, are drawn over the same lines.
    painter.setPen(QPen(Qt::white, h / 4.0));
    painter.drawLine(QPointF(0, 0), QPointF(w, h));
    painter.drawLine(QPointF(w, 0), QPointF(0, h));
    painter.setPen(QPen(QColor(0xFFC8102E), h / 10.0));
    painter.drawLine(QPointF(0, 0), QPointF(w, h));
    painter.drawLine(QPointF(w, 0), QPointF(0, h));
    // The white bands (28% high, 16% wide) lie under the red bands (16% and 10%), both centred, so
    // white edges each red band.
    painter.fillRect(QRectF(0, h * 0.36, w, h * 0.28), Qt::white);
    painter.fillRect(QRectF(w * 0.42, 0, w * 0.16, h), Qt::white);
    painter.fillRect(QRectF(0, h * 0.42, w, h * 0.16), QColor(0xFFC8102E));
    painter.fillRect(QRectF(w * 0.45, 0, w * 0.1, h), QColor(0xFFC8102E));
    return pixmap;
}

static QPixmap DrawItalianFlag(int width, int height)
{
    QPixmap pixmap = Blank(width, height);
    QPainter painter(&pixmap);
    // Integer division: the middle band takes the remainder, e.g. width 40 gives bands of 13, 14
    // and 13.
    const int third = width / 3;
    painter.fillRect(QRect(0, 0, third, height), QColor(0xFF009246));
    painter.fillRect(QRect(third, 0, width - 2 * third, height), Qt::white);
    painter.fillRect(QRect(width - third, 0, third, height), QColor(0xFFCE2B37));
    return pixmap;
}

namespace {
// Drawn into whatever rectangle the banner has, at paint time, so it is
// sharp at any device pixel ratio and spans a window that widens. The title
// is a label over it, so it follows the language.
void PaintBanner(QPainter &painter, const QRectF &area, const QColor &from, const QColor &to, const QColor &ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour runs over the first 600 units; a wider window continues it.
    QLinearGradient gradient(area.left(), 0, area.left() + 600, 0);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(area, gradient);
    // A stylised encoder disc on the left.
    const QPointF centre(area.left() + 38, area.top() + area.height() / 2);
    painter.setPen(QPen(ink, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 22, 22);
    painter.drawEllipse(centre, 6, 6);
    // Twelve ticks at 30° steps run from radius 13 to 19, between hub and rim; save and restore
    // make each rotation start from the unrotated painter.
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -13), QPointF(0, -19));
        painter.restore();
    }
}
} // namespace

void PaintKitBanner(QPainter &painter, const QRectF &area)
{
    // The kit banner runs from a dark colour to BrandGreen, with white ink for the disc.
    PaintBanner(painter, area, QColor(0xFF2A2724), QColor(BrandGreen), Qt::white);
}

void PaintToolBanner(QPainter &painter, const QRectF &area)
{
    // The tool banner uses its own pair of colours with black ink, so the disc shows on the light
    // fill.
    PaintBanner(painter, area, QColor(0xFFFFFFFF), QColor(0xFFB8D8F0), Qt::black);
}

static QImage DrawAppIconImage(int size)
{
    // The transparent fill keeps the corners outside the rounded square clear.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A dark rounded square with the green encoder disc of the banner.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(WindowFillColour));
    // Inset 4% with a corner radius of 18% of the side: size 64 gives a square 58.88 wide with a
    // radius of 11.52.
    painter.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    const QPointF centre(s / 2, s / 2);
    painter.setPen(QPen(QColor(BrandGreen), s * 0.07, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, s * 0.33, s * 0.33);
    painter.drawEllipse(centre, s * 0.09, s * 0.09);
    painter.setPen(QPen(Qt::white, s * 0.05, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        // Ticks run from 0.17 to 0.25 of the side, between the hub (0.09) and the rim (0.33).
        painter.drawLine(QPointF(0, -s * 0.17), QPointF(0, -s * 0.25));
        painter.restore();
    }
    // Ending the painter finishes all drawing into the image before it is stored and returned.
    painter.end();
    return image;
}

// Every window draws the same pictures: each is drawn once and shared (a
// pixmap is shared until written to). The pixmaps are kept in the
// application's pixmap cache, which goes with the application; one evicted
// is drawn again.
namespace {
template <typename Draw> QPixmap CachedIcon(const char *name, int width, int height, Draw draw)
{
    // The key holds the name and both dimensions, so each size is drawn and cached on its own,
    // e.g. "encoder-icon-tick-32x32".
    const QString key = QStringLiteral("encoder-icon-%1-%2x%3").arg(QLatin1String(name)).arg(width).arg(height);
    QPixmap pixmap;
    // On a hit, find fills pixmap with the cached picture.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = draw();
    // Insert can refuse a pixmap larger than the cache limit; the freshly drawn one is still
    // returned and is drawn again on the next call.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
} // namespace

QPixmap TickIcon(int size)
{
    // Square icons pass the size as both width and height of the key.
    return CachedIcon("tick", size, size, [size] { return DrawTickIcon(size); });
}
QPixmap CrossIcon(int size)
{
    return CachedIcon("cross", size, size, [size] { return DrawCrossIcon(size); });
}
QPixmap WarningIcon(int size)
{
    return CachedIcon("warning", size, size, [size] { return DrawWarningIcon(size); });
}
QPixmap PlayIcon(int size)
{
    return CachedIcon("play", size, size, [size] { return DrawPlayIcon(size); });
}
QPixmap StopIcon(int size)
{
    return CachedIcon("stop", size, size, [size] { return DrawStopIcon(size); });
}
QPixmap ArrowIcon(int size)
{
    return CachedIcon("arrow", size, size, [size] { return DrawArrowIcon(size); });
}

QPixmap EnglishFlag(int width, int height)
{
    return CachedIcon("english", width, height, [width, height] { return DrawEnglishFlag(width, height); });
}

QPixmap ItalianFlag(int width, int height)
{
    return CachedIcon("italian", width, height, [width, height] { return DrawItalianFlag(width, height); });
}

QImage AppIconImage(int size)
{
    // The function-local statics are initialised once; the mutex serialises lookups and inserts
    // into the map from any thread.
    static std::mutex drawnLock;
    static std::map<int, QImage> drawn;
    const std::lock_guard<std::mutex> hold(drawnLock);
    auto found = drawn.find(size);
    if (found == drawn.end())
        found = drawn.emplace(size, DrawAppIconImage(size)).first;
    return found->second;
}

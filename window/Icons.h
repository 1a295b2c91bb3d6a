#pragma once
// The pictures of the picture holder and the banner, drawn by us. Icons are
// drawn larger than they show, so they stay sharp at a device pixel ratio of 2.
#include <QImage>
#include <QPixmap>

class QPainter;
class QRectF;

QPixmap TickIcon(int size);
QPixmap CrossIcon(int size);
QPixmap WarningIcon(int size);
QPixmap PlayIcon(int size);
QPixmap StopIcon(int size);
QPixmap ArrowIcon(int size);
QPixmap EnglishFlag(int width, int height);
QPixmap ItalianFlag(int width, int height);
// The banners of the kit variant and of the programming-tool variant, drawn
// into the given area (the title is a label of its own).
void PaintKitBanner(QPainter &painter, const QRectF &area);
void PaintToolBanner(QPainter &painter, const QRectF &area);
// The tool's icon: the window's and the desktop's (installed as PNG files).
// A QImage, so it is drawn without an application object.
QImage AppIconImage(int size);

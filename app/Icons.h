#pragma once
// The pictures of the picture holder and the banner, drawn by us.
#include <QPixmap>

QPixmap TickIcon(int size);
QPixmap CrossIcon(int size);
QPixmap WarningIcon(int size);
QPixmap PlayIcon(int size);
QPixmap StopIcon(int size);
QPixmap ArrowIcon(int size);
QPixmap EnglishFlag(int width, int height);
QPixmap ItalianFlag(int width, int height);
// Banners 600 x 70: the kit variant's and the programming-tool variant's.
QPixmap KitBanner();
QPixmap ToolBanner();

#pragma once
// Window size, page positions and the colours of the two looks.
#include <QColor>

class QWidget;

void LayoutWindow();

// The colours of the two looks.
constexpr QRgb WindowFillColour = 0xFF3D3935;
constexpr QRgb ButtonGreen = 0xFF00B08B;
constexpr QRgb PageFillColour = 0xFF47433F;

// The text colour a label, check box or button shows.
QColor TextColourOf(const QWidget *control);

#pragma once
// The look's colours, named once: the layout, the icons and the banner draw
// with these.
#include <QColor>

constexpr QRgb BrandGreen = 0xFF00B08B;        // the dark look's buttons, the tick, the banner's accent
constexpr QRgb WindowFillColour = 0xFF3D3935;  // the dark look's window, the icon's background
constexpr QRgb PageFillColour = 0xFF47433F;    // the dark look's pages
constexpr QRgb CrossRed = 0xFFD03030;          // the cross
constexpr QRgb AttentionAmber = 0xFFF0A000;    // the attention mark

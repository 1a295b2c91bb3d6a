#pragma once
// The look's colours, named once: the layout, the icons and the banner draw
// with these.
#include <QColor>

constexpr QRgb BrandGreen = 0xFF00B08B; // the tick, the banner's accent
// The dark look's buttons: the brand's green darkened until their white text
// reads at 5.3:1 (white on BrandGreen is 2.8:1, under the 4.5:1 text needs).
constexpr QRgb ButtonFillColour = 0xFF00796B;
// A disabled button, fill and text: plainly grey in either look.
constexpr QRgb DisabledButtonFillColour = 0xFF6B6B6B;
constexpr QRgb DisabledButtonTextColour = 0xFFB4B4B4;
constexpr QRgb WindowFillColour = 0xFF3D3935;  // the dark look's window, the icon's background
constexpr QRgb PageFillColour = 0xFF47433F;    // the dark look's pages
constexpr QRgb CrossRed = 0xFFD03030;          // the cross
constexpr QRgb AttentionAmber = 0xFFF0A000;    // the attention mark

#pragma once
// Window size, page positions and the colours of the two looks.
#include "window/Colours.h"

#include <QColor>

class QWidget;

void LayoutWindow();

// The text colour a label, check box or button shows.
QColor TextColourOf(const QWidget *control);

#include "window/PaintNow.h"

#include <QCoreApplication>
#include <QEvent>

void PaintNow()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    // Widgets ask for a repaint with a posted update request; only those go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

#include "window/HandlerFrame.h"

#include "window/PositionDisplayPause.h"

#include <exception>

HandlerFrame::HandlerFrame(QObject *sender, Marks marks)
    : sender_(sender), displayWasRunning_(StopPositionDisplay(sender)), exceptionsAtStart_(std::uncaught_exceptions())
{
    if (marks == Marks::HideAll)
        HideParameterMarks();
}

HandlerFrame::~HandlerFrame()
{
    if (EndsNormally())
        RestartPositionDisplay(displayWasRunning_, sender_);
}

bool HandlerFrame::EndsNormally() const
{
    return std::uncaught_exceptions() <= exceptionsAtStart_;
}

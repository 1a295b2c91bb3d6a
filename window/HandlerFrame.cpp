/*
 * Every frame stops the position display when made; a count of open frames lets only the outermost
 * frame of an action forget the crosses kept from the previous action. A frame ending normally
 * shows again the kept crosses that still hold the cross picture, then restarts the display if
 * that frame stopped it.
 */
#include "window/HandlerFrame.h"

#include "window/Form1.h"
#include "window/PositionDisplayPause.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {
int framesOpen = 0;
std::vector<TImage *> crossesOfThisAction;

void ShowCrossesOfThisAction()
{
    for (TImage *mark : crossesOfThisAction) {
        // A later change of the same row may have confirmed it meanwhile.
        if (mark->BitmapSource() == Form1->Image3)
            mark->setVisible(true);
    }
}
} // namespace

void KeepCrossShown(TImage *mark)
{
    if (std::find(crossesOfThisAction.begin(), crossesOfThisAction.end(), mark) == crossesOfThisAction.end())
        crossesOfThisAction.push_back(mark);
}

HandlerFrame::HandlerFrame(QObject *sender, Marks marks)
    : sender_(sender), displayWasRunning_(StopPositionDisplay(sender)), exceptionsAtStart_(std::uncaught_exceptions())
{
    // Post-increment: the test sees the count from before this frame, so only a frame opened with
    // none open clears the list.
    if (framesOpen++ == 0)
        crossesOfThisAction.clear();
    if (marks == Marks::HideAll)
        HideParameterMarks();
}

HandlerFrame::~HandlerFrame()
{
    --framesOpen;
    if (!EndsNormally())
        return;
    ShowCrossesOfThisAction();
    RestartPositionDisplay(displayWasRunning_, sender_);
}

bool HandlerFrame::EndsNormally() const
{
    // The count taken at construction lets a frame made while an exception is already unwinding
    // still end normally.
    return std::uncaught_exceptions() <= exceptionsAtStart_;
}

/*
 * Pauses and resumes the position display through the main form's own click handlers; the caller
 * keeps the flag that links a stop to its restart.
 */
#include "window/PositionDisplayPause.h"

#include "window/Form1.h"

bool StopPositionDisplay(QObject *Sender)
{
    // An enabled Timer1 counts as a running display.
    if (!Form1->Timer1->Enabled())
        return false;
    Form1->Image28Click(Sender);
    return true;
}

void RestartPositionDisplay(bool &streamWasRunning, QObject *Sender)
{
    if (!streamWasRunning)
        return;
    streamWasRunning = false;
    Form1->Image9Click(Sender);
}

void HideParameterMarks()
{
    for (TImage *mark : {Form1->Image10, Form1->Image11, Form1->Image12, Form1->Image13, Form1->Image14,
                         Form1->Image17, Form1->Image18})
        mark->setVisible(false);
}

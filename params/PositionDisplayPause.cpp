/*
 * Pauses the live position display around other encoder work: stopping reports whether it ran, and
 * restarting uses that answer.
 */
#include "params/PositionDisplayPause.h"

#include "app/Form1.h"

bool StopPositionDisplay(QObject *Sender)
{
    if (!Form1->Timer1->Enabled())
        return false;
    Form1->Image28Click(Sender);
    return true;
}

void RestartPositionDisplay(bool &streamWasRunning, QObject *Sender)
{
    if (!streamWasRunning)
        return;
    // Cleared so a repeated restart with the same flag starts nothing.
    streamWasRunning = false;
    Form1->Image9Click(Sender);
}

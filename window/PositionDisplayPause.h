#pragma once
// Stopping and restarting the position display around a handler's bus
// traffic; handlers use them through their frame (HandlerFrame.h), pages that
// stop the display for good call StopPositionDisplay alone.
#include <QObject>

// Stops the position display if it runs; tells whether it did.
bool StopPositionDisplay(QObject *Sender);
// Restarts the display if `streamWasRunning` (from StopPositionDisplay) says
// this handler stopped it, and clears the flag.
void RestartPositionDisplay(bool &streamWasRunning, QObject *Sender);

// Hides the marks of the main page's parameter rows and of the status read.
void HideParameterMarks();

#pragma once
// The frame of every handler that talks to the encoder while the position
// display may be running (parameter changes, parameter sets, status read,
// error clearing): the display is stopped for the handler's bus traffic and
// restarted after it, only by the handler that stopped it. A handler called
// from another finds the display stopped and leaves the restart to the caller.
#include <QObject>

// Stops the position display if it runs; tells whether it did.
bool StopPositionDisplay(QObject *Sender);
// Restarts the display if `streamWasRunning` (from StopPositionDisplay) says
// this handler stopped it, and clears the flag.
void RestartPositionDisplay(bool &streamWasRunning, QObject *Sender);

// Hides the marks of the main page's parameter rows and of the status read.
void HideParameterMarks();

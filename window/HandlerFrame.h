#pragma once
// The frame of a handler that talks to the encoder while the position display
// may be running: made at the handler's start, it stops the display (if it
// runs) and hides the parameter marks; at the handler's end it restarts the
// display, only when this frame stopped it (a handler called from another
// finds the display stopped and leaves the restart to the caller).
//
// A handler left by an exception (a text that is not a number) leaves the
// display stopped and the marks as they are: the runtime shows the error, and
// nothing pretends the action ended.
#include <QObject>

class TImage;

class HandlerFrame {
public:
    enum class Marks { HideAll, Keep };

    explicit HandlerFrame(QObject *sender, Marks marks = Marks::HideAll);
    ~HandlerFrame();
    HandlerFrame(const HandlerFrame &) = delete;
    HandlerFrame &operator=(const HandlerFrame &) = delete;

    // True while the handler's own end is reached, not an exception's way out.
    bool EndsNormally() const;

private:
    QObject *sender_;
    bool displayWasRunning_;
    int exceptionsAtStart_;
};

// A row whose change did not happen keeps its cross in sight until the user's
// next action: the frames of this action end by showing it again, so a later
// status read (which hides every mark) cannot leave the row's value looking
// written. The outermost frame of the next action forgets it.
void KeepCrossShown(TImage *mark);

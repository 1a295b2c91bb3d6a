#include "app/WindowFirst.h"

#include "app/Layout.h"
#include "window/Form1.h"
#include "window/PaintNow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

namespace {
bool wantedFirst = false;
std::function<void()> paintedHook;

// How long the window may take to be mapped by the display server.
constexpr qint64 ExposeWaitMilliseconds = 500;
} // namespace

void ShowWindowBeforeStartUpConnection(bool wanted, std::function<void()> painted)
{
    wantedFirst = wanted;
    paintedHook = std::move(painted);
}

bool WindowFirstWanted()
{
    return wantedFirst;
}

void ShowWindowForStartUp(TForm1 *form)
{
    LayoutWindow();
    form->setWindowTitle(form->Label18->text());
    form->show();
    // The display server maps the window and asks for its paint by events of
    // its own; no input is taken and no kit exists yet for a timer to reach.
    QElapsedTimer waited;
    waited.start();
    QWindow *window = form->windowHandle();
    while (window != nullptr && !window->isExposed() && waited.elapsed() < ExposeWaitMilliseconds)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PaintNow();
    if (paintedHook)
        paintedHook();
}

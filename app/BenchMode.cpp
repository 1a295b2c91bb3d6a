// The tool on the virtual bench (--bench): the bench's driver in place of a
// real kit, waits that really last while the bench's clock follows the wall
// clock, and the bench window beside the tool's own.
#include "app/BenchMode.h"

#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "bench/window/BenchWindow.h"
#include "bench/window/Placement.h"
#include "kit/BenchDriver.h"
#include "kit/Sleep.h"
#include "records/RecordsDialog.h"
#include "series/SeriesWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {
std::unique_ptr<bench::BenchSession> Session;
std::unique_ptr<bench::BenchWindow> Window;
std::unique_ptr<QObject> ToolWatch;
int BenchOpeningWidth = 0;
BenchKitOptions BenchKits;

// The tool's fixed waits: real ones in real time, so the encoder's busy
// times and the shaft run as on the desk; on the virtual clock alone otherwise.
void BenchWait(std::uint32_t milliseconds)
{
    const bench::Nanos duration = static_cast<bench::Nanos>(milliseconds) * bench::kNanosPerMilli;
    if (!Session->realTime()) {
        Session->bench().clock().advanceBy(duration);
        return;
    }
    bench::WallClockFollower &follower = Session->follower();
    const bench::WallClockFollower::Wait wait = follower.planWait(duration);
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait.realDuration));
    follower.finishWait(wait);
}

// The part of the tool's window the bench never covers: the kit and encoder
// rows with their Connect buttons and marks, in screen coordinates.
QRect ConnectionControls()
{
    QRect controls;
    for (const QWidget *control : std::initializer_list<const QWidget *>{
             Form1->Label1, Form1->ComboBox2, Form1->Button1, Form1->Image7, Form1->Label3, Form1->ComboBox1,
             Form1->Button2, Form1->Image8})
        controls |= QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    return controls;
}

QSize BenchFrameExtra()
{
    return Window->frameGeometry().size() - Window->size();
}

// The width it opened with, narrowed only as far as the screen needs; as
// tall as the tool's window when the bench's controls fit in that.
QSize WantedBenchSize()
{
    if (BenchOpeningWidth == 0)
        BenchOpeningWidth = Window->width();
    return QSize(BenchOpeningWidth, std::max(Form1->height(), Window->minimumSizeHint().height()));
}

QRect ScreenRoom()
{
    const QScreen *screen = Form1->screen();
    return screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(100000, 100000));
}

void PlaceBesideTheTool(bool mayMoveTool)
{
    if (Form1 == nullptr)
        return;
    const QSize benchFrameExtra = BenchFrameExtra();
    const bench::WindowPlaces places =
        bench::PlaceSideBySide(Form1->frameGeometry(), ConnectionControls(), WantedBenchSize() + benchFrameExtra,
                               Window->minimumSizeHint() + benchFrameExtra, ScreenRoom(), mayMoveTool);
    if (places.tool != Form1->frameGeometry().topLeft())
        Form1->move(places.tool);
    Window->resize(places.bench.size() - benchFrameExtra);
    Window->move(places.bench.topLeft());
}

bool IsFloorWindow(const QObject *object)
{
    return qobject_cast<const SeriesWindow *>(object) != nullptr ||
           qobject_cast<const RecordsDialog *>(object) != nullptr;
}

std::vector<QWidget *> FloorWindowsShown()
{
    std::vector<QWidget *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (IsFloorWindow(widget) && widget->isVisible())
            shown.push_back(widget);
    return shown;
}

// With the series or records window open, the bench goes where it covers
// neither (the tool's connection controls stay clear too); one that has just
// opened where that leaves no place moves to the screen's right edge first.
// False when neither is open.
bool PlaceClearOfFloorWindows(const QWidget *justOpened)
{
    const std::vector<QWidget *> windows = FloorWindowsShown();
    if (Form1 == nullptr || windows.empty())
        return false;
    std::vector<QRect> frames;
    int opened = -1;
    for (const QWidget *window : windows) {
        if (window == justOpened)
            opened = static_cast<int>(frames.size());
        frames.push_back(window->frameGeometry());
    }
    const QSize benchFrameExtra = BenchFrameExtra();
    QSize openedMinimum;
    if (justOpened != nullptr)
        openedMinimum = justOpened->minimumSizeHint() + justOpened->frameGeometry().size() - justOpened->size();
    const bench::ClearPlaces places = bench::PlaceClearOfOpenedWindow(
        Form1->frameGeometry(), ConnectionControls(), frames, opened, openedMinimum,
        WantedBenchSize() + benchFrameExtra, Window->minimumSizeHint() + benchFrameExtra, ScreenRoom());
    if (places.openedFrame) {
        QWidget *window = windows[static_cast<std::size_t>(opened)];
        window->resize(places.openedFrame->size() - (window->frameGeometry().size() - window->size()));
        window->move(places.openedFrame->topLeft());
    }
    // Nowhere clear (a screen too small): the bench stays where it is.
    if (places.bench) {
        Window->resize(places.bench->size() - benchFrameExtra);
        Window->move(places.bench->topLeft());
    }
    return true;
}

// Watches the tool's window from outside: the bench window opens beside it
// when it is first shown and moves along when it moves or widens (the
// configuration page); the power-cycle prompt is pointed out on the bench,
// where it is answered.
class ToolWatcher : public QObject {
private:
    // The window system settles the tool's geometry after the event: place
    // once it has, and once for a burst of moves.
    void PlaceSoon(QWidget *justOpened = nullptr)
    {
        if (justOpened != nullptr)
            justOpened_ = justOpened;
        if (placing_)
            return;
        placing_ = true;
        QTimer::singleShot(0, this, [this] {
            placing_ = false;
            QWidget *opened = justOpened_;
            justOpened_ = nullptr;
            if (!Window || Form1 == nullptr || !Form1->isVisible())
                return;
            // The tool moves only to make room at the first placement; later
            // the bench follows wherever the user puts the tool.
            const bool first = !placedOnce_;
            if (first)
                PlaceBesideTheTool(true);
            if (!PlaceClearOfFloorWindows(opened) && !first)
                PlaceBesideTheTool(false);
            placedOnce_ = true;
            Window->show();
        });
    }
    bool placing_ = false;
    bool placedOnce_ = false;
    QPointer<QWidget> justOpened_;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!Window)
            return false;
        const QEvent::Type type = event->type();
        // Told apart by qobject_cast, never by comparing with Form1 or its
        // controls: while the window is being destroyed its events still pass
        // here, and by then it is a plain QWidget whose controls are gone.
        if (qobject_cast<TForm1 *>(watched) != nullptr) {
            const bool firstShow = type == QEvent::Show && !Window->isVisible();
            const bool toolMoved = (type == QEvent::Move || type == QEvent::Resize) && Window->isVisible();
            if (firstShow || toolMoved)
                PlaceSoon();
        } else if (IsFloorWindow(watched) && Window->isVisible()) {
            if (type == QEvent::Show)
                PlaceSoon(static_cast<QWidget *>(watched));
            else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide)
                PlaceSoon();
        } else if ((type == QEvent::Show || type == QEvent::Hide) && IsPowerCyclePrompt(watched)) {
            Window->setOperatorHint(type == QEvent::Show
                                        ? QStringLiteral("The tool asks for a power cycle of the encoder: press "
                                                         "\"Power cycle\" below, then the tool's button.")
                                        : QString());
        }
        return false;
    }

private:
    static bool IsPowerCyclePrompt(QObject *watched)
    {
        const QWidget *widget = qobject_cast<QWidget *>(watched);
        return widget != nullptr && widget->objectName() == QLatin1String("Panel4") &&
               qobject_cast<const TForm1 *>(widget->window()) != nullptr;
    }
};
} // namespace

bool StartVirtualBench(const ToolOptions &options, QString *error)
{
    // The programming-tool build selects the register family at start.
    Session = std::make_unique<bench::BenchSession>(ToolVariant ? bench::EncoderFamily::Register
                                                                : bench::EncoderFamily::Line);
    if (!options.traceFile.isEmpty() && !Session->startTrace(options.traceFile.toStdString())) {
        if (error != nullptr)
            *error = QStringLiteral("Cannot write the pin trace to \"%1\".").arg(options.traceFile);
        Session.reset();
        return false;
    }
    BenchKits = options.benchKits;
    if (BenchKits.speed <= 0.0)
        BenchKits.speed = 1.0;
    PutKitsOnBench(*Session, BenchKits.kits);
    InstallBenchDriver(Session->bench());
    InstallSleepHandler(BenchWait);
    Session->setRealTime(true);
    Session->follower().setSpeed(BenchKits.speed);

    Window = std::make_unique<bench::BenchWindow>(*Session);
    // Closing the tool's window ends the program even with the bench open.
    Window->setAttribute(Qt::WA_QuitOnClose, false);
    ToolWatch = std::make_unique<ToolWatcher>();
    QApplication::instance()->installEventFilter(ToolWatch.get());
    return true;
}

QStringList VirtualBenchArguments()
{
    return Session ? BenchKitArguments(BenchKits) : QStringList();
}

double VirtualBenchSpeed()
{
    return Session ? BenchKits.speed : 1.0;
}

bool StopVirtualBench()
{
    bool written = true;
    ToolWatch.reset();
    Window.reset();
    BenchOpeningWidth = 0;
    RemoveBenchDriver();
    if (Session) {
        const std::string path = Session->tracePath();
        written = Session->stopTrace();
        // The window is gone: a failure it did not show yet goes to stderr
        // (when even that fails, the exit code alone says it).
        const std::string failure = Session->takeTraceFailureToReport();
        if (!failure.empty() &&
            (std::fprintf(stderr, "Cannot write the pin trace to %s: %s\n", path.c_str(), failure.c_str()) < 0 ||
             std::fflush(stderr) != 0))
            written = false;
    }
    Session.reset();
    return written;
}

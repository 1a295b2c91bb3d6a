// The tool on the virtual bench (--bench): the bench's driver in place of a
// real kit, waits that really last while the bench's clock follows the wall
// clock, and the bench window beside the tool's own.
#include "app/BenchMode.h"

#include "app/BuildSettings.h"
#include "app/Form1.h"
#include "bench/window/BenchWindow.h"
#include "kit/BenchDriver.h"
#include "kit/Sleep.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {
constexpr int kGapBetweenWindows = 12;
constexpr int kToolWatchMs = 200;

std::unique_ptr<bench::BenchSession> Session;
std::unique_ptr<bench::BenchWindow> Window;
std::unique_ptr<QTimer> ToolWatch;
QRect ToolGeometrySeen;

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

void PlaceBesideTheTool()
{
    if (Form1 == nullptr)
        return;
    // As tall as the tool's window when the bench's controls fit in that.
    Window->resize(Window->width(), std::max(Form1->height(), Window->minimumSizeHint().height()));
    const QRect tool = Form1->frameGeometry();
    QPoint place(tool.right() + 1 + kGapBetweenWindows, tool.top());
    if (const QScreen *screen = Form1->screen()) {
        const QRect room = screen->availableGeometry();
        if (place.x() + Window->width() > room.right())
            place.setX(std::max(room.left(), room.right() - Window->width()));
    }
    Window->move(place);
    ToolGeometrySeen = tool;
}

// The tool's window widens for its configuration page: the bench moves along.
void KeepBesideTheTool()
{
    if (Form1 != nullptr && Window->isVisible() && Form1->frameGeometry() != ToolGeometrySeen)
        PlaceBesideTheTool();
}

// The power-cycle prompt of the configuration page is answered on the bench.
void ShowWhatTheToolAsks()
{
    const bool prompting = Form1 != nullptr && Form1->Panel4->isVisible();
    Window->setOperatorHint(prompting ? QStringLiteral("The tool asks for a power cycle of the encoder: press "
                                                       "\"Power cycle\" below, then the tool's button.")
                                      : QString());
}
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
    InstallBenchDriver(Session->bench());
    InstallSleepHandler(BenchWait);
    Session->setRealTime(true);

    Window = std::make_unique<bench::BenchWindow>(*Session);
    // Closing the tool's window ends the program even with the bench open.
    Window->setAttribute(Qt::WA_QuitOnClose, false);
    ToolWatch = std::make_unique<QTimer>();
    QObject::connect(ToolWatch.get(), &QTimer::timeout, [] {
        ShowWhatTheToolAsks();
        KeepBesideTheTool();
    });
    ToolWatch->start(kToolWatchMs);
    // Once the event loop runs the tool's window is shown and placed.
    QTimer::singleShot(0, Window.get(), [] {
        PlaceBesideTheTool();
        Window->show();
    });
    return true;
}

void StopVirtualBench()
{
    ToolWatch.reset();
    Window.reset();
    RemoveBenchDriver();
    if (Session)
        Session->stopTrace();
    Session.reset();
}

// A picture of `encoder-setup --bench`: the tool's window and the bench window
// side by side, after connecting the encoder with the shaft turning, in real
// time as the entry runs it. Service builds go on to the configuration page
// and wait for the power-cycle prompt, which the bench window points out.
// Each window is drawn with a plain title bar (Xvfb has no window manager).
//
//     bench_screenshot_<variant> <file.png> [--whole-screen] [--italian] [--series]
//
// With --whole-screen the tool opens where it centres itself and the picture
// is the whole screen, to see how both windows share it. With --italian the
// Italian flag is clicked first, as the window always starts in English. With
// --series the series window is opened from the tool last (records in the
// user's data folder: point HOME elsewhere for a picture).
#include "app/BenchMode.h"
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "bench/window/BenchWindow.h"
#include "records/ProgramRecords.h"
#include "series/SeriesWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>

namespace {
constexpr int kTitleBar = 26;
constexpr int kMargin = 18;
constexpr int kPromptWaitMs = 60000;

// Lets the event loop run for a while (the bench follows the wall clock).
void RunFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bench::BenchWindow *FindBenchWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<bench::BenchWindow *>(widget))
            return found;
    return nullptr;
}

void DrawWindow(QPainter &painter, QWidget *window, const QPoint &origin)
{
    const QRect frame(window->geometry().topLeft() - origin - QPoint(0, kTitleBar),
                      QSize(window->width(), window->height() + kTitleBar));
    painter.fillRect(frame.adjusted(2, 2, 2, 2), QColor(0, 0, 0, 60));
    painter.fillRect(QRect(frame.topLeft(), QSize(frame.width(), kTitleBar)), QColor(0x3b, 0x41, 0x4a));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(frame.topLeft(), QSize(frame.width(), kTitleBar)), Qt::AlignCenter, window->windowTitle());
    painter.drawPixmap(window->geometry().topLeft() - origin, window->grab());
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: " << argv[0] << " <file.png>\n";
        return 2;
    }
    ToolOptions options;
    options.bench = true;
    QString error;
    if (!StartVirtualBench(options, &error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    const QStringList extra = QApplication::arguments().mid(2);
    const bool wholeScreen = extra.contains(QLatin1String("--whole-screen"));
    CreateForm1();
    if (extra.contains(QLatin1String("--italian")))
        Form1->Image15Click(Form1->Image15);
    if (!wholeScreen)
        Form1->move(kMargin, kMargin + kTitleBar);
    Form1->show();
    RunFor(300);
    bench::BenchWindow *bench = FindBenchWindow();
    if (bench == nullptr) {
        QTextStream(stderr) << "no bench window\n";
        return 1;
    }

    // What a technician does first: connect the encoder, start the position.
    Form1->Button2->click();
    Form1->Image9Click(Form1->Image9);
    bench->shaftRpm->setValue(20);
    RunFor(1500);
    // The configuration page serves the line family only; its entry stays
    // disabled with a register encoder.
    if (ServiceMode && Form1->Button11->isEnabled()) {
        Form1->Button11->click();
        Form1->Button12->click();
        QElapsedTimer waited;
        waited.start();
        while (!Form1->Panel4->isVisible() && waited.elapsed() < kPromptWaitMs)
            RunFor(100);
        RunFor(500);
    }
    // The series window opened from the tool: the bench makes way for it.
    const bool series = extra.contains(QLatin1String("--series"));
    if (series) {
        ShowSeriesWindow();
        RunFor(500);
    }
    bench->refresh();

    QRect both = Form1->geometry().united(bench->geometry());
    if (series)
        both = both.united(OpenSeriesWindow()->geometry());
    QPoint origin = both.topLeft() - QPoint(kMargin, kMargin + kTitleBar);
    QSize canvasSize(both.width() + 2 * kMargin, both.height() + 2 * kMargin + kTitleBar);
    if (wholeScreen) {
        origin = QPoint(0, 0);
        canvasSize = Form1->screen()->geometry().size();
    }
    // At the screen's pixel ratio, so a scaled screen (QT_SCALE_FACTOR=2) keeps every pixel.
    const qreal ratio = Form1->devicePixelRatioF();
    QPixmap canvas(canvasSize * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(QColor(0xd5, 0xd9, 0xdf));
    {
        QPainter painter(&canvas);
        DrawWindow(painter, Form1, origin);
        DrawWindow(painter, bench, origin);
        if (series)
            DrawWindow(painter, OpenSeriesWindow(), origin);
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool saved = canvas.save(path);
    QTextStream(saved ? stdout : stderr) << (saved ? "" : "cannot write ") << path << "\n";

    if (series) {
        CloseSeriesWindow();
        StopProgramRecords();
    }
    DestroyForm1();
    StopVirtualBench();
    return saved ? 0 : 1;
}

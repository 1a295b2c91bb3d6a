// Screenshots of the production floor on the virtual bench, in Italian: the
// main window and the series window beside it while an encoder is set up, the
// kit pulled in the middle of it, and the kit plugged back in. The whole
// screen is saved (run it under Xvfb at the screen size wanted).
//
//     floor_screenshot <folder>
#include "window/Form1.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "kit/BenchDriver.h"
#include "records/RecordStore.h"
#include "series/SeriesWindow.h"
#include "sets/SetApply.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {
void SettleFloor()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool SaveScreen(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

void Scan(SeriesWindow &window, const QString &serial)
{
    window.serialEdit->setText(serial);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window.serialEdit, &enter);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir scratch;

    bench::Bench bench;
    bench.addKit();
    auto first = std::make_unique<bench::LineEncoder>();
    bench::LineEncoder *onTheKit = first.get();
    bench.wires().attach(std::move(first), bench.now());
    InstallBenchDriver(bench);

    CreateForm1();
    Form1->show();
    Form1->Image15Click(Form1->Image15);
    Form1->Button2->click();
    SettleFloor();

    ParameterSet set = *ReadSetFromEncoder().set;
    set.name = QStringLiteral("RK40 2048");
    set.resolution = 2048;
    set.directionStandard = false;
    set.maxSpeedEntry = 0;
    const QString setFile = scratch.filePath(QStringLiteral("rk40-2048.json"));
    QFile file(setFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(SerialiseParameterSet(set)) < 0)
        return 1;
    file.close();

    RecordStore store(scratch.filePath(QStringLiteral("records.sqlite")));
    QString error;
    if (!store.open(&error))
        return 1;
    SeriesWindow window(store);
    window.loadSet(setFile);
    window.operatorEdit->setText(QStringLiteral("Anna"));
    window.batchEdit->setText(QStringLiteral("OdL-2026-0815"));
    // Beside the main window, as the main window's menu opens it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Form1->move(screen.topLeft());
    window.move(Form1->frameGeometry().right() + 9, screen.top());
    window.show();
    SettleFloor();
    window.startButton->click();
    SettleFloor();

    bool ok = true;
    // In progress: the count direction (step 3) is being written; the step is
    // told by number, the label being in Italian.
    bool shot = false;
    std::function<void()> shows = window.run.changed;
    window.run.changed = [&] {
        shows();
        if (!shot && window.run.state() == SeriesState::SettingUp && window.run.progress().number == 3) {
            shot = true;
            ok = SaveScreen(folder, QStringLiteral("floor-series-in-progress-it")) && ok;
        }
    };
    Scan(window, QStringLiteral("100000001"));
    SettleFloor();

    // The next encoder, and the kit pulled while its count direction is written.
    bench.wires().detach(*onTheKit);
    window.run.poll();
    bench.wires().attach(std::make_unique<bench::LineEncoder>(), bench.now());
    window.run.poll();
    bool pulled = false;
    window.run.changed = [&] {
        shows();
        if (!pulled && window.run.state() == SeriesState::SettingUp && window.run.progress().number == 3) {
            pulled = true;
            bench.unplug(0);
        }
    };
    Scan(window, QStringLiteral("100000002"));
    SettleFloor();
    ok = shot && pulled && SaveScreen(folder, QStringLiteral("floor-kit-pulled-it")) && ok;

    // Plugged back in: the next poll finds it; the failed encoder still waits to be taken off.
    bench.plug(0);
    window.run.poll();
    window.run.poll();
    SettleFloor();
    ok = SaveScreen(folder, QStringLiteral("floor-kit-back-it")) && ok;
    window.run.changed = shows;
    DestroyForm1();
    RemoveBenchDriver();
    return ok ? 0 : 1;
}

// A screenshot of several kits at once on the virtual bench, in Italian: the
// main window on a bench of four kits, each with its encoder, and the gang
// window beside it, its four workers (the tool's command line on benches of
// their own, following the wall clock at twice real time) setting up four
// encoders side by side, then their verdicts. The whole screen is saved (run
// it under Xvfb at the screen size wanted).
//
//     gang_screenshot <folder>
#include "app/GangActions.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "kit/BenchDriver.h"
#include "records/RecordStore.h"
#include "series/GangWindow.h"
#include "window/Form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {
bool SaveGangScreen(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

void ScanIntoRow(GangWindow &window, int row, const QString &serial)
{
    QLineEdit *edit = window.rows[static_cast<std::size_t>(row)].serialEdit;
    edit->setText(serial);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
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
    for (int kit = 0; kit < 4; ++kit) {
        bench.addKit();
        auto encoder = std::make_unique<bench::LineEncoder>();
        bench.wires(static_cast<std::size_t>(kit)).attach(std::move(encoder), bench.now());
    }
    InstallBenchDriver(bench);
    CreateForm1();
    Form1->show();
    Form1->Image15Click(Form1->Image15);
    Form1->Button2->click();

    ParameterSet set;
    set.name = QStringLiteral("RK40 2048");
    set.resolution = 2048;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    set.indexPosition = 100;
    set.maxSpeedEntry = 1;
    const QString setFile = scratch.filePath(QStringLiteral("rk40-2048.json"));
    QFile file(setFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(SerialiseParameterSet(set)) < 0)
        return 1;
    file.close();

    RecordStore store(scratch.filePath(QStringLiteral("records.sqlite")));
    QString error;
    if (!store.open(&error))
        return 1;
    GangWindow window(store, {"BENCH0001B", "BENCH0002B", "BENCH0003B", "BENCH0004B"});
    window.workerProgram = QStringLiteral(ENCODER_SETUP_PROGRAM);
    window.beforeStart = LetMainWindowGoOfKits;
    window.afterStop = TakeMainWindowKitsBack;
    window.workerOptions = {QStringLiteral("--bench"), QStringLiteral("--bench-kits"), QStringLiteral("4"),
                            QStringLiteral("--bench-speed"), QStringLiteral("2")};
    window.loadSet(setFile);
    window.operatorEdit->setText(QStringLiteral("Anna"));
    window.batchEdit->setText(QStringLiteral("OdL-2026-0815"));
    window.retranslate();
    // Beside the main window, as the main window's menu opens it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Form1->move(screen.topLeft());
    window.adjustSize();
    window.move(Form1->frameGeometry().right() + 9, screen.top());
    window.show();
    QTest::qWait(200);
    window.startButton->click();

    // The operator scans one encoder after the other: the kits stand at different steps.
    for (int row = 0; row < 4; ++row) {
        ScanIntoRow(window, row, QStringLiteral("10000010%1").arg(row + 1));
        QTest::qWait(1200);
    }
    bool ok = SaveGangScreen(folder, QStringLiteral("gang-four-kits-in-progress-it"));
    const QDeadlineTimer deadline(120000);
    while (window.anyWorking() && !deadline.hasExpired())
        QTest::qWait(100);
    QTest::qWait(300);
    ok = SaveGangScreen(folder, QStringLiteral("gang-four-kits-done-it")) && ok;
    return ok && !window.anyWorking() ? 0 : 1;
}

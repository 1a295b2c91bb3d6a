// Whole runs of the tool on the virtual bench, one per process so that the
// first window's creation (and the application's) is counted as a technician
// meets it. Built once per build setting:
//   perf_whole_run_delivered  connection, then a minute of the position display, line family
//   perf_whole_run_tool       the same on the register family
//   perf_whole_run_service    configure, power cycle, verify, calibrate, record (line family)
// Timers are ticked by hand after their interval has passed on the bench's
// clock, as the event loop would. Printed: bench time, the process's CPU time
// from its start (user + system), split into what came before the application
// was made, the application's creation, the first window's and the rest, and
// the ratio counted from the process's start and from just before the
// application; with --repeat N the run is made N more times in the same
// process (windows after the first).
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"
#include "kit/BenchDriver.h"
#include "params/Params.h"
#include "tuning/Tuning.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Tick(bench::Bench &bench, TTimer *timer, void (TForm1::*handler)(QObject *))
{
    bench.clock().advanceBy(static_cast<bench::Nanos>(timer->interval()) * bench::kNanosPerMilli);
    (Form1->*handler)(timer);
}

bool Shown(QWidget *widget) { return widget->isVisibleTo(widget->window()); }

// The window exists (it has listed and opened the kit); connection and a
// minute of the position display (300 ticks of 200 ms).
bool ConnectAndPollAMinute(bench::Bench &bench)
{
    Form1->Button2Click(Form1->Button2);
    if (!EncoderAnswered)
        return false;
    Form1->Image9Click(Form1->Image9);
    for (int tick = 0; tick < 300; ++tick)
        Tick(bench, Form1->Timer1, &TForm1::Timer1Timer);
    return true;
}

constexpr const char *kBenchSerial = "123456789"; // nine digits: recorded as typed

// The calibration log is the bench operator's: the tool appends to it and never creates it.
bool ProvideCalibrationLog()
{
    QFile log(QString::fromLatin1(CalibrationLogFileName));
    return log.open(QIODevice::WriteOnly | QIODevice::Truncate) && log.flush();
}

int RecordsOfTheBenchSerial()
{
    QFile log(QString::fromLatin1(CalibrationLogFileName));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    int records = 0;
    for (const QByteArray &line : log.readAll().split('\n'))
        records += line.contains(QByteArray(";") + kBenchSerial + ";") ? 1 : 0;
    return records;
}

// The window exists; the service page: configuration with its power cycle and verification,
// then calibration and the record under a serial number.
bool ServiceRun(bench::Bench &bench)
{
    Form1->Button2Click(Form1->Button2);
    if (!EncoderAnswered)
        return false;
    Form1->Button11->click();
    Form1->Button12->click();
    for (int ticks = 0; !Shown(Form1->Panel4) && ticks < 400; ++ticks)
        Tick(bench, Form1->Timer3, &TForm1::Timer3Timer);
    if (!Shown(Form1->Panel4))
        return false;
    bench.powerCycleEncoders();
    Form1->Button16->click();
    for (int ticks = 0; Form1->Timer3->Enabled() && ticks < 400; ++ticks)
        Tick(bench, Form1->Timer3, &TForm1::Timer3Timer);
    for (int ticks = 0; !Shown(Form1->Panel7) && ticks < 400; ++ticks)
        Tick(bench, Form1->Timer2, &TForm1::Timer2Timer);
    if (!Shown(Form1->Panel7))
        return false;
    const int recordsBefore = RecordsOfTheBenchSerial();
    Form1->Edit5->setText(QString::fromLatin1(kBenchSerial));
    Form1->Button17->click();
    Tick(bench, Form1->Timer2, &TForm1::Timer2Timer);
    // The run counts only if its record really reached the log file.
    return !Form1->Timer2->Enabled() && RecordsOfTheBenchSerial() == recordsBefore + 1;
}

struct RunFigures {
    bool completed = false;
    double benchSeconds = 0.0;
    double cpuSeconds = 0.0;
    double windowCpuSeconds = 0.0; // of which the window's creation
};

RunFigures OneRun(double cpuAtStart)
{
    bench::Bench bench;
    bench.callLog().setEnabled(false);
    bench.addKit();
    if (ToolVariant)
        bench.wires().attach(std::make_unique<bench::RegisterEncoder>(), bench.now());
    else
        bench.wires().attach(std::make_unique<bench::LineEncoder>(), bench.now());
    InstallBenchDriver(bench);
    const bench::Nanos start = bench.now();
    RunFigures figures;
    const double beforeWindow = ProcessCpuSeconds();
    CreateForm1();
    figures.windowCpuSeconds = ProcessCpuSeconds() - beforeWindow;
    figures.completed = ServiceMode ? ServiceRun(bench) : ConnectAndPollAMinute(bench);
    DestroyForm1();
    RemoveBenchDriver();
    figures.benchSeconds = static_cast<double>(bench.now() - start) / 1e9;
    figures.cpuSeconds = ProcessCpuSeconds() - cpuAtStart;
    return figures;
}

double Ratio(double benchSeconds, double cpuSeconds) { return cpuSeconds > 0 ? benchSeconds / cpuSeconds : 0.0; }

// `beforeApplication` is the CPU time the process had used before the application was made
// (the libraries' loading and the program's start), `beforeRun` when the run began.
bool Report(const char *what, const RunFigures &figures, double beforeApplication, double beforeRun)
{
    const double fromApplication = figures.cpuSeconds - beforeApplication;
    return std::printf("%s: %s, bench %.3f s, CPU %.3f s (before the application %.3f, the application %.3f, "
                       "window %.3f, the rest %.3f), %.0fx real time from the process's start, "
                       "%.0fx from the application's creation\n",
                       what, figures.completed ? "completed" : "NOT COMPLETED", figures.benchSeconds,
                       figures.cpuSeconds, beforeApplication, beforeRun - beforeApplication,
                       figures.windowCpuSeconds, figures.cpuSeconds - beforeRun - figures.windowCpuSeconds,
                       Ratio(figures.benchSeconds, figures.cpuSeconds), Ratio(figures.benchSeconds, fromApplication))
        > 0;
}

} // namespace

int main(int argc, char **argv)
{
    int repeat = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::atoi(argv[i + 1]);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The service run appends its record to the calibration log in the working folder, which
    // the bench operator provides, as at a technician's bench.
    QTemporaryDir workDirectory;
    if (!workDirectory.isValid() || !QDir::setCurrent(workDirectory.path()))
        return 2;
    if (ServiceMode && !ProvideCalibrationLog())
        return 2;
    const double beforeApplication = ProcessCpuSeconds();
    QApplication application(argc, argv);
    const char *what = ServiceMode ? "service run (line family)"
                                   : ToolVariant ? "connection and a minute of polling (register family)"
                                                 : "connection and a minute of polling (line family)";
    // The first run counts from the process's start: the application and the first window included.
    // (The process's start, the libraries' loading and the application's creation are "before the run".)
    const double beforeRun = ProcessCpuSeconds();
    const RunFigures first = OneRun(0.0);
    bool ok = Report(what, first, beforeApplication, beforeRun) && first.completed;
    for (int i = 0; i < repeat; ++i) {
        const RunFigures again = OneRun(ProcessCpuSeconds());
        ok = Report("  again in the same process", again, 0.0, 0.0) && again.completed && ok;
    }
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
}

// Several kits at once against one: the wall time from the first worker's
// start to the last one's verdict, for one kit and for four, through the gang's
// own kitSlots (series/GangSlot) and the tool's command line as the workers.
// On real hardware a set-up's time is the encoder's waits, so the workers'
// benches follow the wall clock (--bench-speed, default 8 times real time, so
// a line-family encoder as delivered, some 17 s of waits, takes about 2 s):
// the parallel kitSlots then overlap their waits as real ones would, and what is
// measured is whether the gang adds anything of its own (process starts, the
// emulation's CPU, the reports). Every encoder must PASS, or the run fails.
//
//     perf_gang [--program PATH] [--speed F] [--runs N] [--kits K]
//
// Prints each run's two times and the medians of one kit, four kits and their
// ratio; with --kits K only K kits at once, once per run (for timing from outside).
#include "series/GangSlot.h"
#include "sets/ParameterSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#ifndef ENCODER_SETUP_PROGRAM
#define ENCODER_SETUP_PROGRAM "encoder-setup"
#endif

namespace {

ParameterSet GangPerfSet()
{
    ParameterSet set;
    set.name = QStringLiteral("gang benchmark");
    set.resolution = 2500;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    set.indexPosition = 8192;
    set.maxSpeedEntry = 1;
    return set;
}

// Seconds from the first start to the last verdict; negative when an encoder did not pass.
double RunGang(const GangJob &job, int kits)
{
    std::vector<std::unique_ptr<GangSlot>> kitSlots;
    QEventLoop loop;
    int ended = 0;
    for (int kit = 1; kit <= kits; ++kit) {
        kitSlots.push_back(std::make_unique<GangSlot>(QStringLiteral("BENCH%1B").arg(kit, 4, 10, QLatin1Char('0'))));
        QObject::connect(kitSlots.back().get(), &GangSlot::finished, &loop, [&ended, &loop, kits] {
            if (++ended == kits)
                loop.quit();
        });
    }
    QElapsedTimer wall;
    wall.start();
    for (std::size_t i = 0; i < kitSlots.size(); ++i)
        kitSlots[i]->start(job, QStringLiteral("PERF-%1").arg(i + 1));
    loop.exec();
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    for (const auto &slot : kitSlots) {
        if (!slot->lastRecord() || slot->lastRecord()->result != QLatin1String(ResultPass)) {
            std::fprintf(stderr, "kit %s: %s\n", qPrintable(slot->kitSerial()),
                         slot->lastRecord() ? qPrintable(slot->lastRecord()->reason) : "no verdict");
            return -1.0;
        }
    }
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString program = QStringLiteral(ENCODER_SETUP_PROGRAM);
    QString speed = QStringLiteral("8");
    int runs = 5;
    int onlyKits = 0;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--program"))
            program = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--speed"))
            speed = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--runs"))
            runs = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--kits"))
            onlyKits = std::clamp(arguments[i + 1].toInt(), 1, 4);
    }
    QTemporaryDir folder;
    GangJob job;
    job.set = GangPerfSet();
    job.setFile = folder.filePath(QStringLiteral("set.json"));
    QFile file(job.setFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(SerialiseParameterSet(job.set)) <= 0)
        return 2;
    file.close();
    job.workerProgram = program;
    job.workerOptions = {QStringLiteral("--bench"), QStringLiteral("--bench-kits"), QStringLiteral("4"),
                         QStringLiteral("--bench-speed"), speed};

    if (onlyKits > 0) {
        for (int run = 0; run < runs; ++run) {
            const double seconds = RunGang(job, onlyKits);
            if (seconds < 0.0)
                return 1;
            std::printf("%d kits: %.3f s\n", onlyKits, seconds);
        }
        return 0;
    }
    std::vector<double> one;
    std::vector<double> four;
    for (int run = 0; run < runs; ++run) {
        // In turn, so that the machine's load falls on both alike.
        one.push_back(RunGang(job, 1));
        four.push_back(RunGang(job, 4));
        if (one.back() < 0.0 || four.back() < 0.0)
            return 1;
        std::printf("run %d: one kit %.3f s, four kits %.3f s\n", run + 1, one.back(), four.back());
    }
    const double medianOne = Median(one);
    const double medianFour = Median(four);
    std::printf("median over %d runs at %s times real time: one kit %.3f s, four kits %.3f s, ratio %.3f\n", runs,
                qPrintable(speed), medianOne, medianFour, medianFour / medianOne);
    return 0;
}

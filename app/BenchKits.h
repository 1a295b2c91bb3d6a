#pragma once
// The bench's options shared by the window and the command line: how many
// kits, each with its own encoder (--bench-kits N), and how fast the bench
// follows the wall clock (--bench-speed F).
#include <QString>
#include <QStringList>

namespace bench {
class BenchSession;
}

struct BenchKitOptions {
    int kits = 1;
    // Times real time; 0: the bench's own clock, the waits take no real time
    // (the command line's default).
    double speed = 0.0;
};

constexpr int MaxBenchKits = 4;
constexpr double MaxBenchSpeed = 1000.0;

// False with a one-line reason for a value out of range.
bool ReadBenchKits(const QString &text, int *kits, QString *error);
bool ReadBenchSpeed(const QString &text, double *speed, QString *error);
// Kits "BENCH0001B" onwards; with more than one, each has an encoder of its own.
void PutKitsOnBench(bench::BenchSession &session, int kits);
// The options again, for a program that runs on a bench like this one.
QStringList BenchKitArguments(const BenchKitOptions &options);

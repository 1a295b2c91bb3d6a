/*
 * Parses and checks the --bench-kits and --bench-speed values, sets up a bench session's kits, and
 * turns the options back into arguments for another program. On a refused value the Read functions
 * fill only the error and leave the output unchanged, so the caller's defaults stay in place.
 */
#include "app/BenchKits.h"

#include "bench/window/BenchSession.h"

bool ReadBenchKits(const QString &text, int *kits, QString *error)
{
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value < 1 || value > MaxBenchKits) {
        *error = QStringLiteral("--bench-kits takes 1 to %1 (\"%2\" given).").arg(MaxBenchKits).arg(text);
        return false;
    }
    *kits = value;
    return true;
}

bool ReadBenchSpeed(const QString &text, double *speed, QString *error)
{
    bool number = false;
    const double value = text.toDouble(&number);
    // The negated comparison also refuses NaN, which fails every comparison. "0" and "-2" are
    // refused, "0.5" and "1000" pass, and "1000.1" is refused.
    if (!number || !(value > 0.0) || value > MaxBenchSpeed) {
        *error = QStringLiteral("--bench-speed takes a factor above 0 and up to %1 (\"%2\" given).")
                     .arg(MaxBenchSpeed)
                     .arg(text);
        return false;
    }
    *speed = value;
    return true;
}

void PutKitsOnBench(bench::BenchSession &session, int kits)
{
    // The encoder-on-every-kit flag is set before the count, so the kits created for a count of 2
    // or more each get one.
    session.setEncoderOnEveryKit(kits > 1);
    session.setKitCount(static_cast<std::size_t>(kits));
}

QStringList BenchKitArguments(const BenchKitOptions &options)
{
    QStringList arguments{QStringLiteral("--bench")};
    // Defaults are left out. One kit adds no --bench-kits and a speed of 0 adds no --bench-speed,
    // so {kits 2, speed 0} gives "--bench --bench-kits 2".
    if (options.kits != 1)
        arguments << QStringLiteral("--bench-kits") << QString::number(options.kits);
    if (options.speed > 0.0)
        arguments << QStringLiteral("--bench-speed") << QString::number(options.speed);
    return arguments;
}

#pragma once
// Serial numbers made from a pattern: a fixed text around one run of '#',
// the counter, written with at least as many digits ("RK40-#####" and 42 make
// "RK40-00042"). Pure, for the series window and its tests.
#include <QString>

#include <optional>

// The serial for this counter; empty when the pattern holds no '#' or the
// number is negative.
QString SerialFromPattern(const QString &pattern, int number);
// The counter a serial carries under the pattern; none when it does not fit.
std::optional<int> CounterInSerial(const QString &pattern, const QString &serial);

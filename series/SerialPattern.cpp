/*
 * Maps a serial pattern and a counter to a serial and back, both through FindCounter, which finds
 * the first run of '#' in the pattern. Text before that run is the prefix, and text after it is
 * the suffix, any later '#' included.
 */
#include "series/SerialPattern.h"

namespace {
// start is -1 when the pattern holds no '#'.
struct CounterField {
    qsizetype start = -1;
    qsizetype width = 0;
};

CounterField FindCounter(const QString &pattern)
{
    CounterField field;
    field.start = pattern.indexOf(QLatin1Char('#'));
    if (field.start < 0)
        return field;
    qsizetype end = field.start;
    while (end < pattern.size() && pattern[end] == QLatin1Char('#'))
        ++end;
    field.width = end - field.start;
    return field;
}
} // namespace

QString SerialFromPattern(const QString &pattern, int number)
{
    const CounterField field = FindCounter(pattern);
    // The width is a minimum: under "AB-###-X", 7 gives "AB-007-X" and 12345 gives "AB-12345-X".
    if (field.start < 0 || number < 0)
        return QString();
    return pattern.left(field.start) +
           QStringLiteral("%1").arg(number, static_cast<int>(field.width), 10, QLatin1Char('0')) +
           pattern.mid(field.start + field.width);
}

std::optional<int> CounterInSerial(const QString &pattern, const QString &serial)
{
    const CounterField field = FindCounter(pattern);
    if (field.start < 0)
        return std::nullopt;
    const QString prefix = pattern.left(field.start);
    const QString suffix = pattern.mid(field.start + field.width);
    // At least width digits are needed, so "AB-7-X" gives none under "AB-###-X".
    if (!serial.startsWith(prefix) || !serial.endsWith(suffix) ||
        serial.size() < prefix.size() + suffix.size() + field.width)
        return std::nullopt;
    const QString digits = serial.mid(prefix.size(), serial.size() - prefix.size() - suffix.size());
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int number = digits.toInt(&ok);
    // toInt fails on a number beyond int's range, which also gives none.
    if (!ok)
        return std::nullopt;
    return number;
}

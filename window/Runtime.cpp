/*
 * Integer and text conversions in the old runtime's style; the integer parse is range-checked
 * through a 64-bit value.
 */
#include "window/Runtime.h"

std::int32_t StrToInt(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (trimmed.startsWith(QLatin1Char('$')))
        value = trimmed.mid(1).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    // Parsing into 64 bits first lets a text like "3000000000" fail this range check instead of
    // wrapping into a negative number.
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        throw EConvertError(text);
    return static_cast<std::int32_t>(value);
}

QString IntToStr(std::int64_t value) { return QString::number(value); }

QString IntToHex(std::uint64_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

#pragma once
// The runtime conversions the handlers use, with the original runtime's
// behaviour: a text that is not an integer raises EConvertError.
#include "window/forms/Controls.h"

#include <QString>

#include <cstdint>

// Accepts optional surrounding blanks, a sign and decimal digits (or $hex),
// within the 32-bit signed range; anything else raises EConvertError with
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(const QString &text);
QString IntToStr(std::int64_t value);
// Upper-case hexadecimal, at least `digits` digits.
QString IntToHex(std::uint64_t value, int digits);

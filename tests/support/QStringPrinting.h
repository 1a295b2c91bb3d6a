#pragma once
// How GoogleTest prints a QString in a failure message: its text in quotes.
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

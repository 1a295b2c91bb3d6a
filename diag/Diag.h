#pragma once
// Diagnostics: the status read's decoding and the error clearing.
#include <QStringList>

#include <cstdint>

// The bit lines of the line family's SP and EE words, in table order.
QStringList LineStatusBitLines(std::uint16_t spWord, std::uint16_t eeWord);
// The condition lines of registers 18, 23 and 24, in table order.
QStringList RegisterStatusBitLines(std::uint8_t reg18, std::uint8_t reg23, std::uint8_t reg24);

void ListLineStatusBits();
void ListRegisterStatusBits();
bool RewriteConfigBlock();

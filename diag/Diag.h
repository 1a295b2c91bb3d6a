#pragma once
// Diagnostics: the status read's decoding and the error clearing.
#include <QStringList>

#include <cstdint>

// The bit lines of the line family's SP and EE words, in table order.
QStringList LineStatusBitLines(std::uint16_t spWord, std::uint16_t eeWord);
// The condition lines of registers 18, 23 and 24, in table order.
QStringList RegisterStatusBitLines(std::uint8_t reg18, std::uint8_t reg23, std::uint8_t reg24);

// The last status read got the encoder's words or registers. After a line
// change it is the last read that follows the commit's code 4: an encoder
// that did not answer it may not have been there for the code either.
extern bool StatusReadAnswered;

void ListLineStatusBits();
void ListRegisterStatusBits();
bool RewriteConfigBlock();

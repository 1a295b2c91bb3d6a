// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/Form1.h"
#include "diag/Diag.h"

QStringList LineStatusBitLines(std::uint16_t, std::uint16_t) { return {}; }
QStringList RegisterStatusBitLines(std::uint8_t, std::uint8_t, std::uint8_t) { return {}; }
void ListLineStatusBits() {}
void ListRegisterStatusBits() {}
void TForm1::Button4Click(QObject *) {}

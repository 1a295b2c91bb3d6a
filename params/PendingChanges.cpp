// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/Form1.h"
#include "params/Params.h"

std::int32_t MaxSpeedCode = 0;
std::uint16_t IndexOffset = 0;
void ApplyResolution(QObject *) {}
void TForm1::Edit2KeyDown(QObject *, std::uint16_t &, QChar &, Qt::KeyboardModifiers) {}
void TForm1::Edit2Exit(QObject *) {}
void TForm1::ComboBox3Change(QObject *) {}
void TForm1::ComboBox4Change(QObject *) {}
void TForm1::Button3Click(QObject *) {}
void TForm1::ComboBox5Change(QObject *) {}
void TForm1::ComboBox6Change(QObject *) {}

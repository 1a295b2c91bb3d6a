// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/Form1.h"
#include "tuning/Tuning.h"

std::uint32_t RegisterImage[RegisterImageSize + 1];
std::uint32_t RegisterWindowBase = 0x8040;
std::int32_t ConfigStep = 0;
std::int32_t ConfigCursor = 0;
bool FirstPassRewrote = false;
bool SecondPassMismatch = false;
CalibrationTrack CalibrationTracks[CalibrationTrackCount];
std::int32_t StableTicks = 0;
bool CalibrationDone = false;
bool SerialEntered = false;
std::string SerialNumber;
void FillRegisterImage() {}
void AppendCalibrationRecord() {}
void TForm1::Button12Click(QObject *) {}
void TForm1::Timer3Timer(QObject *) {}
void TForm1::Button16Click(QObject *) {}
void TForm1::Button13Click(QObject *) {}
void TForm1::Timer2Timer(QObject *) {}
void TForm1::Button17Click(QObject *) {}
void TForm1::Edit5KeyDown(QObject *, std::uint16_t &, QChar &, Qt::KeyboardModifiers) {}
void TForm1::Button10Click(QObject *) {}

// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/Form1.h"
#include "params/Params.h"

bool FamilyLineRotary = false;
bool FamilyRegister = false;
bool EncoderAnswered = false;
bool ReadBackActive = false;
std::uint32_t LineResolution = 0;
std::uint16_t IndexLengthByte = 0;
std::uint16_t DirectionCode = 0;
bool DirectionStandard = false;
std::int32_t MaxFrequencyLimit = 0;
std::int32_t SpeedListRate = 0;
std::int32_t RegisterResolution = 0;
std::int32_t RegisterPositionShift = 0;
std::uint32_t RegisterPositionOffset = 0;
std::uint32_t PositionRaw = 0;
void ReadLineConfiguration(QObject *) {}
void ReadRegisterConfiguration(QObject *) {}
void ComputeRegisterPositionScale(std::uint32_t) {}
std::int32_t BuildSpeedList(std::int32_t) { return 0; }
QStringList LineSpeedEntries(std::int32_t, std::int32_t *) { return {}; }
QStringList RegisterSpeedEntries(std::uint32_t) { return {}; }
std::uint32_t GrayToBinary(std::uint32_t x) { return x; }
void HideParameterMarks() {}
void TForm1::Button2Click(QObject *) {}
void TForm1::Image9Click(QObject *) {}
void TForm1::Image28Click(QObject *) {}
void TForm1::Timer1Timer(QObject *) {}

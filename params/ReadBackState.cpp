// What the read-backs learned of the encoder's configuration.
#include "params/Params.h"

bool ReadBackActive = false;
std::uint32_t LineResolution = 0;
std::uint16_t IndexLengthByte = 0;
std::uint16_t DirectionCode = 0;
bool DirectionStandard = false;
std::int32_t MaxFrequencyLimit = 0;
std::int32_t RegisterResolution = 0;
std::int32_t RegisterPositionShift = 0;
std::uint32_t RegisterPositionOffset = 0;

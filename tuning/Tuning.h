#pragma once
// Interpolator configuration and calibration (service mode).
#include <cstdint>
#include <string>

constexpr int RegisterImageSize = 100;

// Registers 0 to 99, then the word holding the window base address.
extern std::uint32_t RegisterImage[RegisterImageSize + 1];
extern std::uint32_t RegisterWindowBase;  // 0x8040

extern std::int32_t ConfigStep;
extern std::int32_t ConfigCursor;
extern bool FirstPassRewrote;
extern bool SecondPassMismatch;

struct CalibrationTrack {
    std::uint16_t lastValue = 0;
    std::uint16_t history[16] = {};
    bool stable = false;
};

constexpr int CalibrationTrackCount = 7;
extern CalibrationTrack CalibrationTracks[CalibrationTrackCount];
extern std::int32_t StableTicks;
constexpr std::int32_t StabilityTolerance = 5;
extern bool CalibrationDone;
extern bool SerialEntered;
extern std::string SerialNumber;

void FillRegisterImage();
void AppendCalibrationRecord();

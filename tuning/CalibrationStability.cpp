// When a calibration value counts as settled, and how the run's counter of
// settled ticks moves.
#include "tuning/Tuning.h"

#include "window/Runtime.h"
#include "link/EncoderMap.h"
#include "link/Line.h"

#include <cstdlib>

const CalibrationSource CalibrationSources[CalibrationTrackCount] = {
    {ReadWord, DigitalGainAddress, false, "DGAIN...", "DGAIN"},
    {ReadWord, DigitalSineOffsetAddress, false, "DOFFS...", "DOFFS"},
    {ReadWord, DigitalCosineOffsetAddress, false, "DOFFC...", "DOFFC"},
    {ReadWord, DigitalPhaseAddress, false, "DPH...", "DPH"},
    {ReadByte, AnalogGainAddress, true, "AGAIN...", "AGAIN"},
    {ReadByte, AnalogSineOffsetAddress, true, "AOFFS...", "AOFFS"},
    {ReadByte, AnalogCosineOffsetAddress, true, "AOFFC...", "AOFFC"},
};

void PrimeCalibrationHistory(CalibrationTrack &track)
{
    // Entries 5 and 15 differ by 10, so no value counts as settled before the
    // history holds real samples there. Entry 0 is overwritten by the next tick.
    for (int i = CalibrationHistoryLength - 1; i >= 1; --i)
        track.history[i] = static_cast<std::uint16_t>(255 + i);
}

void ResetCalibrationTrack(CalibrationTrack &track)
{
    // Nothing of an earlier run may settle or be recorded in this one.
    track.lastValue = 0;
    track.history[0] = 0;
    PrimeCalibrationHistory(track);
    track.stable = false;
}

void PushCalibrationSample(CalibrationTrack &track, std::uint16_t value)
{
    track.history[0] = value;
    for (int i = CalibrationHistoryLength - 1; i >= 1; --i)
        track.history[i] = track.history[i - 1];
}

bool IsNearDistance(int distance)
{
    // Near either end: a value wobbling across the 16-bit wrap is still settled.
    return distance < StabilityTolerance || distance > 65535 - StabilityTolerance;
}

bool TrackIsSettled(const CalibrationTrack &track)
{
    const int newest = track.history[0];
    return IsNearDistance(std::abs(newest - track.history[5])) && IsNearDistance(std::abs(newest - track.history[15]));
}

std::int32_t NextStableTicks(std::int32_t stableTicks, bool allSettled, bool anyNonZero)
{
    if (allSettled)
        // Seven zeros mean nothing was ever read: that is no calibration result.
        return anyNonZero ? stableTicks + 1 : stableTicks;
    return stableTicks > 0 ? stableTicks - 1 : stableTicks;
}

void RecordCalibrationTick(const bool (&answered)[CalibrationTrackCount])
{
    bool allSettled = true;
    bool anyNonZero = false;
    for (int index = 0; index < CalibrationTrackCount; ++index) {
        CalibrationTrack &track = CalibrationTracks[index];
        if (answered[index]) {
            PushCalibrationSample(track, track.lastValue);
            track.stable = TrackIsSettled(track);
        } else {
            // A value not read says nothing about settling: it must hold still
            // through a whole history of real reads again.
            PrimeCalibrationHistory(track);
            track.stable = false;
        }
        allSettled = allSettled && track.stable;
        anyNonZero = anyNonZero || track.history[0] != 0;
    }
    StableTicks = NextStableTicks(StableTicks, allSettled, anyNonZero);
}

bool AllCalibrationTracksSettled()
{
    for (const CalibrationTrack &track : CalibrationTracks) {
        if (!track.stable)
            return false;
    }
    return true;
}

QString CalibrationLabelText(int track, std::uint16_t value)
{
    return QString::fromLatin1(CalibrationSources[track].prefix) + IntToHex(value, 4);
}

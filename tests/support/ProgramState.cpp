/*
 * Takes a snapshot of the tool's global variables once at program start and puts them back on
 * request. Each Remember call stores a closure that holds a copy of the current value and a
 * reference to the variable. RestoreProgramStartState runs these closures in the order they were
 * registered. RememberProgramStartState must run before any restore, and a second call replaces
 * the earlier snapshot.
 */
#include "tests/support/ProgramState.h"

#include "window/MessageLog.h"
#include "diag/Diag.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/MpsseStream.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"
#include "sets/SetWindow.h"
#include "tuning/Tuning.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

// Filled by RememberProgramStartState and run in order by RestoreProgramStartState.
std::vector<std::function<void()>> Restorers;

template <typename T>
void Remember(T &variable)
{
    // The init-capture copies the value at the moment of the call. The variable itself is held by
    // reference, so it must outlive the closures, as namespace-scope globals do.
    Restorers.push_back([&variable, start = variable] { variable = start; });
}

// An init-capture from a built-in array would keep only a decayed pointer. This overload therefore
// copies the elements into a std::array, which the closure carries by value and copies back
// element by element.
template <typename T, std::size_t N>
void Remember(T (&array)[N])
{
    std::array<T, N> start;
    std::copy(std::begin(array), std::end(array), start.begin());
    Restorers.push_back([&array, start] { std::copy(start.begin(), start.end(), std::begin(array)); });
}

} // namespace

void RememberProgramStartState()
{
    // Clearing first means a repeated call leaves one closure per variable rather than stacking a
    // second set.
    Restorers.clear();
    // app/
    Remember(LastStatusText);
    // kit/
    Remember(KitInfoList);
    Remember(KitInfoCount);
    Remember(KitDeviceTable);
    Remember(ActiveKitIndex);
    Remember(ChosenKitSerial);
    Remember(KitConnected);
    Remember(DriverStatus);
    Remember(CommandBuffer);
    Remember(CommandLength);
    Remember(ClockDivisor);
    Remember(SyncBuffer);
    Remember(SampleBuffer);
    Remember(SampleCount);
    Remember(TransferStatus);
    Remember(HighGpioValue);
    Remember(HighGpioDirection);
    // This state is not restored by copying a stored value: ClearMpsseStreamOverflow itself is
    // called on every restore.
    Restorers.push_back(ClearMpsseStreamOverflow);
    Remember(KitMayHoldPartialCommand);
    Remember(EngineMayAwaitArguments);
    // link/
    Remember(LineCommandStatus);
    Remember(SpStatusWord);
    Remember(EeStatusWord);
    Remember(LineFrame);
    Remember(LineFrameLength);
    Remember(LineReplyBytes);
    Remember(LineReply);
    Remember(WireReadBuffer);
    Remember(WireWriteBuffer);
    Remember(WireStepOk);
    Remember(ErrorClearingUncommitted);
    // params/
    Remember(FamilyLineRotary);
    Remember(FamilyRegister);
    Remember(EncoderAnswered);
    Remember(LineReadBackComplete);
    Remember(ReadBackActive);
    Remember(LineResolution);
    Remember(IndexLengthByte);
    Remember(DirectionCode);
    Remember(DirectionStandard);
    Remember(MaxFrequencyLimit);
    Remember(MaxSpeedCode);
    Remember(SpeedListRate);
    Remember(RegisterResolution);
    Remember(RegisterPositionShift);
    Remember(RegisterPositionOffset);
    Remember(PositionRaw);
    Remember(IndexOffset);
    Remember(ReadBackDividerCode);
    Remember(RegisterEncoderLost);
    Remember(StatusReadAnswered);
    Remember(SpeedChoiceFollowsResolution);
    Remember(RegistersRead);
    // sets/
    Remember(LoadedSet);
    // tuning/
    Remember(RegisterImage);
    Remember(RegisterWindowBase);
    Remember(ConfigStep);
    Remember(ConfigCursor);
    Remember(FirstPassRewrote);
    Remember(SecondPassMismatch);
    Remember(FirstPassUnread);
    Remember(RewritesPowerCycled);
    Remember(ConfigStepFailed);
    Remember(CalibrationTracks);
    Remember(StableTicks);
    Remember(CalibrationDone);
    Remember(SerialEntered);
    Remember(SerialNumber);
    Remember(CalibrationRecordSaved);
}

void RestoreProgramStartState()
{
    for (const auto &restore : Restorers)
        restore();
}

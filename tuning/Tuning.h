#pragma once
// Interpolator configuration and calibration (service mode).
#include "link/EncoderMap.h"

#include <QString>

class QWidget;

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

constexpr int RegisterImageSize = 100;

// Registers 0 to 99, then the word holding the window base address.
extern std::uint32_t RegisterImage[RegisterImageSize + 1];
extern std::uint32_t RegisterWindowBase; // RegisterWindowAddress

extern std::int32_t ConfigStep;
extern std::int32_t ConfigCursor;
extern bool FirstPassRewrote;
extern bool SecondPassMismatch;
// A register the first pass could not read: the second pass reads them all.
extern bool FirstPassUnread;
// A write, commit or control-line step of this run failed: it cannot end well.
extern bool ConfigStepFailed;
// The first pass rewrote registers and the prompt has asked for one more power
// cycle: its "FATTO" leads to the second pass, which reads what the encoder keeps.
extern bool RewritesPowerCycled;

constexpr int CalibrationHistoryLength = 16;

struct CalibrationTrack {
    std::uint16_t lastValue = 0;
    std::uint16_t history[CalibrationHistoryLength] = {};
    bool stable = false;
};

constexpr int CalibrationTrackCount = 7;
extern CalibrationTrack CalibrationTracks[CalibrationTrackCount];
extern std::int32_t StableTicks;
constexpr std::int32_t StabilityTolerance = 5;
extern bool CalibrationDone;
extern bool SerialEntered;
extern std::string SerialNumber;
// Whether the last concluded run's line is in the calibration log file.
extern bool CalibrationRecordSaved;

void FillRegisterImage();
void AppendCalibrationRecord();

// --- register configuration and read-out ---------------------------------
// The sequencer writes and verifies registers 0x04 up to, not including, 0x28.
constexpr std::int32_t ConfiguredRegisterBegin = 0x04;
constexpr std::int32_t ConfiguredRegisterEnd = 0x28;
// The read-out lists registers 0x02 to 0x27 (ReadOutFirstAddress to ReadOutLastAddress).

// "reg.0x8044 -> 01": the line address and the byte read there.
QString RegisterLineText(std::uint16_t lineAddress, std::uint16_t reply);

// --- calibration ----------------------------------------------------------
// Where each calibration value is read, in record order.
struct CalibrationSource {
    std::uint8_t command;   // ReadWord or ReadByte
    std::uint16_t address;
    bool byteWide;
    const char *prefix;     // "DGAIN..."
    const char *name;       // "DGAIN": the label while no value of this run is at hand
};
extern const CalibrationSource CalibrationSources[CalibrationTrackCount];

// A run concludes once the counter of settled ticks exceeds this.
constexpr std::int32_t ConcludingStableTicks = 20;

// History start values of a new run (entry 0 untouched).
void PrimeCalibrationHistory(CalibrationTrack &track);
// The newest sample into entry 0, everything one place older.
void PushCalibrationSample(CalibrationTrack &track, std::uint16_t value);
bool IsNearDistance(int distance);
bool TrackIsSettled(const CalibrationTrack &track);
std::int32_t NextStableTicks(std::int32_t stableTicks, bool allSettled, bool anyNonZero);
// Forgets everything a track has seen: the start of a run.
void ResetCalibrationTrack(CalibrationTrack &track);
// One tick's verdict: every answered track's lastValue into its history and
// its stable flag decided; a track whose read failed starts its history over
// and is not settled. StableTicks moved.
void RecordCalibrationTick(const bool (&answered)[CalibrationTrackCount]);
bool AllCalibrationTracksSettled();
// "DGAIN...1F40"
QString CalibrationLabelText(int track, std::uint16_t value);

// --- serial number and log record ----------------------------------------
constexpr std::uint16_t EnterKeyCode = 13;
constexpr const char *CalibrationLogFileName = "RN40_PAR_Block_NOW.txt";

// False for a serial number that would break the record (";" or a control character).
bool SerialEntryAcceptable(const QString &entry);
// The serial as recorded: "0" for none, a leading 1 before eight characters.
std::string SerialFromEntry(const QString &entry);

// "2024/3/7 9:5:3;123456789;8000;120;65530;31;131;12;250;" (no line break).
std::string FormatCalibrationRecord(const std::tm &time, const std::string &serial,
                                    const std::uint16_t (&values)[CalibrationTrackCount]);

enum class RecordWriteResult {
    Saved,               // on the disk, in one piece
    NotOpened,           // missing or not writable: nothing written
    NotWritten,          // the write or the sync failed; the file is as it was
    NotWrittenPartLeft,  // as above, but the file could not be cut back
};
// Appends a line break and the record to the file at `path` (never created),
// under an exclusive lock, with one write call, synced to the disk.
RecordWriteResult WriteCalibrationRecord(const char *path, const std::string &record);

// True while a concluded run's record is not yet written.
bool CalibrationRecordPending();
// Asks before closing the window would discard a concluded run's values;
// true when the window may close.
bool MayCloseWithPendingRecord(QWidget *parent);

// The local time the record carries; tests install a fixed one (an empty
// function restores the system clock).
std::tm CurrentLocalTime();
void SetLocalTimeSource(std::function<std::tm()> source);

#pragma once
// What an encoder holds against what a set wants: the values read from the
// encoder (each one only when its read succeeded), the set they make, and the
// table of parameter, wanted, read back and result. Plain functions.
#include "sets/ParameterSet.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The bytes and words behind a set, as read; a failed read leaves its value empty.
struct EncoderReading {
    SetFamily family = SetFamily::Line;
    // Line family: words 0x8046 and 0x804E, bytes 0x8052, 0x8054 and 0x8055.
    std::optional<std::uint16_t> resolutionWord;
    std::optional<std::uint16_t> indexPositionWord;
    std::optional<std::uint8_t> directionByte;
    std::optional<std::uint8_t> indexLengthByte;
    std::optional<std::uint8_t> dividerByte;
    // Register family: registers 7, 14, 15, 16, 17 and 22.
    std::optional<std::uint8_t> directionRegister;
    std::optional<std::uint8_t> indexAndSpeedRegister;
    std::optional<std::uint8_t> resolutionLowRegister;
    std::optional<std::uint8_t> resolutionMiddleRegister;
    std::optional<std::uint8_t> resolutionHighRegister;
    std::optional<std::uint8_t> outputCircuitRegister;
};

// The parameters of a set, in the order they are written: the resolution
// first (it rebuilds the speed list and, on the line family, rewrites the
// divider), the index length before the direction (the line family's
// direction byte depends on it), the maximum speed after the resolution, the
// index position last.
enum class SetParameter { Resolution, IndexLength, Direction, OutputCircuit, MaxSpeed, IndexPosition };
std::vector<SetParameter> SetParameters(SetFamily family);
// The field's name in the file and the table's JSON ("resolution", ...).
QString SetParameterField(SetParameter parameter);
// The row's name in the table ("Resolution", "Count direction", ...).
QString SetParameterTitle(SetParameter parameter);

// The set an encoder holds; empty with the reason when a read failed or a
// value is none of the choices.
struct SetFromReadingResult {
    std::optional<ParameterSet> set;
    QString error;
    bool unanswered = false;  // the error is a read that failed (or no encoder)
};
SetFromReadingResult SetFromReading(const EncoderReading &reading);

// What happened to a parameter while a set was applied.
enum class WriteStep {
    Written,     // its handler reported the change done
    WriteFailed, // its handler ran and reported a failure
    NotKept,     // written and committed, but the encoder read it back otherwise at once
    NotWritten,  // not attempted (an earlier step failed)
    NotAsked,    // a check of the encoder alone, nothing was to be written
    AlreadySet,  // the encoder held it before the apply: not written
};

struct SetTableRow {
    SetParameter parameter = SetParameter::Resolution;
    QString wanted;
    QString readBack;    // "(no answer)" when the read failed
    WriteStep step = WriteStep::NotAsked;
    bool readOk = false;
    bool matches = false;  // read, and the encoder holds exactly what the set means
    QString result;        // "ok", "already set", "write failed", "written, not kept", "not written", ...
    // The same two values as the set file spells them (1024, "inverted", 90,
    // "5-30V", the speed in rpm); the read one is null when the read failed or
    // the encoder holds none of the choices.
    QJsonValue wantedValue;
    QJsonValue readBackValue;
    bool ok() const;
};

// One row per parameter of the set's family, in writing order; `steps` gives
// what happened to each (missing ones count as NotAsked).
std::vector<SetTableRow> CompareWithReading(const ParameterSet &wanted, const EncoderReading &reading,
                                            const std::vector<std::pair<SetParameter, WriteStep>> &steps);
// What an apply writes, in writing order: each parameter the encoder does not
// hold as the set wants (or whose read failed), and what a written one drags
// along: a new resolution rewrites the maximum speed, and on the line family
// a new index length rewrites the direction (its byte depends on it).
std::vector<SetParameter> ParametersToWrite(const ParameterSet &wanted, const EncoderReading &before);

// Every row ok (and there is at least one).
bool AllRowsOk(const std::vector<SetTableRow> &rows);
// "Resolution: write failed; Count direction: not read": the rows that are not ok.
QString RowsNotOkText(const std::vector<SetTableRow> &rows);

// The table as short text lines (a header, one line per row) and as JSON.
QStringList TableLines(const std::vector<SetTableRow> &rows);
QJsonArray TableJson(const std::vector<SetTableRow> &rows);

// A set shown to the user, one "Parameter: value" line each, name and note first.
QStringList DescribeSet(const ParameterSet &set);

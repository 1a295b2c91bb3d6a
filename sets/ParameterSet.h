#pragma once
// A parameter set: an encoder's set-up kept in a JSON file, so the same
// configuration can be put on the next encoder and checked. Plain data and
// plain functions: reading a file's text into a set (with the first mistake
// named, field and allowed range), checking a set, and writing it out.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The version this tool writes and the newest it reads. Version 1 named the
// maximum speed by its entry in the list ("maxSpeedEntry"), whose meaning
// changes with the resolution; version 2 names it by value ("maxSpeed").
constexpr int CurrentSetFormatVersion = 2;
// The value of "kind" that marks a file as a parameter set.
inline const char *const SetKind = "encoder-setup parameter set";

enum class SetFamily { Line, Register };

struct ParameterSet {
    int formatVersion = CurrentSetFormatVersion;
    SetFamily family = SetFamily::Line;
    QString name;
    QString note;
    std::int32_t resolution = 0;     // pulses per revolution
    bool directionStandard = true;   // "Standard" (else "Inverted")
    int indexLengthDegrees = 90;     // 90 or 180 electrical degrees
    // Line family only: the index in 1/16384 of a revolution, written as this
    // number with the "set" button's own write and commit (the button itself
    // takes the shaft's position). The register family finds its index at the
    // shaft's position and holds nothing the bus can read, so its sets carry none.
    std::optional<std::uint16_t> indexPosition;
    // Register family only: 0 "5V (Line driver)", 1 "5-30V (PP/LD)".
    std::optional<int> outputCircuit;
    int maxSpeedEntry = 0; // entry of the maximum-speed list for the resolution (the file names its value)

    bool operator==(const ParameterSet &) const = default;
};

// "line" or "register", as the file spells it.
QString SetFamilyName(SetFamily family);

struct SetParseResult {
    std::optional<ParameterSet> set;
    QString error;  // when there is no set: what is wrong, naming the field and what it allows
};

// Reads a set from a file's text. A set for the register family is refused
// where the build reaches only the line family.
SetParseResult ParseParameterSet(const QByteArray &text, bool registerFamilyAvailable);

// Files larger than this are refused unread (a set takes a few hundred bytes).
constexpr qint64 ParameterSetFileLimit = qint64{64} * 1024;
struct SetFileReadResult {
    std::optional<QByteArray> text;
    QString error;  // a whole sentence naming the file, when there is no text
};
SetFileReadResult ReadParameterSetFile(const QString &path);
// The same checks on a set built in code; an empty text when it is sound.
QString CheckParameterSet(const ParameterSet &set, bool registerFamilyAvailable);
// The file's text (indented JSON, UTF-8).
QByteArray SerialiseParameterSet(const ParameterSet &set);

// Ranges a set allows.
std::int32_t MaxResolution(SetFamily family);   // 16384 or 65536 pulses
constexpr std::uint16_t IndexPositionSteps = 16384;
// How many entries the maximum-speed list has for a resolution.
int SpeedEntryCount(SetFamily family, std::int32_t pulses);
// The entry's text as the window lists it ("12000rpm (204KHz)", "4500").
QString SpeedEntryText(SetFamily family, std::int32_t pulses, int entry);
// The value a set file names the entry by, in rpm: on the line family the
// speed the list shows (one number per entry); on the register family the
// speed class the encoder's two bits select, 2250, 4500 or 9000 (the list
// shows the resolution's lower top speed in its place, so two entries can
// show the same number). 0 when the list has no such entry.
int SpeedEntryValue(SetFamily family, std::int32_t pulses, int entry);
// The entry a value names for the resolution; empty when the list has none.
std::optional<int> SpeedEntryForValue(SetFamily family, std::int32_t pulses, std::int64_t value);

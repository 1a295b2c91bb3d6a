#pragma once
// One encoder attempt of a series, as the production records keep it.
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// One parameter of the set: what was wanted and what the encoder answered. An
// empty readBack means nothing was read (a failed read is never a value).
struct ParameterOutcome {
    QString name;
    QString wanted;
    std::optional<QString> readBack;
    QString result;   // "ok", "differs", "not read", "not written" ...
    bool operator==(const ParameterOutcome &) const = default;
};

// The seven calibration results, in the calibration log's order.
constexpr int RecordedCalibrationValueCount = 7;
using CalibrationValues = std::array<std::uint16_t, RecordedCalibrationValueCount>;
extern const std::array<const char *, RecordedCalibrationValueCount> CalibrationValueNames;

// The encoder families as stored, beside their labels.
constexpr const char *FamilyCodeLine = "line";         // pulse-width line (RK40, RK41; GVE40 programming)
constexpr const char *FamilyCodeRegister = "register"; // two-wire registers (HTP40 programming)

constexpr const char *ResultPass = "PASS";
constexpr const char *ResultFail = "FAIL";

struct ProductionRecord {
    QString recordId;          // unique across every workstation (a UUID)
    QDateTime timeUtc;
    QString workstation;       // host name (stored in the column `bench`)
    QString kitSerial;
    QString operatorName;      // optional
    QString batchId;
    QString encoderFamily;     // the family's label as the window shows it
    QString encoderFamilyCode; // FamilyCodeLine or FamilyCodeRegister: stable whatever the label
    QString serialNumber;
    QString setName;
    QString setHash;           // SHA-256 of the set's content, hex
    QList<ParameterOutcome> parameters;
    QString result;            // ResultPass or ResultFail
    QString reason;
    std::optional<CalibrationValues> calibration;
    QString toolVersion;
    bool operator==(const ProductionRecord &) const = default;
};

// A new record with a fresh id, the current UTC time (to the millisecond, as
// stored), this host's name and the tool's version.
ProductionRecord NewProductionRecord();
QString ToolVersionText();

// Which records a list or an export takes; empty fields take everything.
struct RecordFilter {
    QString serialNumber;
    QString result;
    QString batchId;
    QDateTime fromUtc;   // included
    QDateTime toUtc;     // excluded
};

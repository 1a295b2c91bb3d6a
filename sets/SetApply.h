#pragma once
// Parameter sets on the connected encoder: reading its set-up, and applying a
// set through the main page's own handlers, then checking every parameter by
// reading it back. The entry points for the window, the command line and
// anything that builds on them (series runs, production records).
#include "sets/SetComparison.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Reads the bytes behind a set from the connected encoder (the family the
// connection found); every value whose read failed stays empty. Stops the
// position display while it reads and restarts it if it ran.
EncoderReading ReadEncoderSetup();

// The connected encoder's set-up as a set (name and note empty), or why not:
// no encoder connected, a read that failed, a value that is none of the choices.
SetFromReadingResult ReadSetFromEncoder();

struct SetApplyReport {
    // Refused before anything was written; the reason names the field and
    // what it allows, or says what is missing (no encoder, other family).
    bool refused = false;
    QString refusal;
    // One row per parameter: wanted, read back, what was written, result.
    std::vector<SetTableRow> rows;
    // Every parameter was written and reads back as wanted.
    bool applied = false;
};

// A step of an apply as it begins, for whoever shows progress: a parameter
// about to be written (step 1 to count - 1), then the read-back of them all
// (no parameter, step == count).
struct SetApplyStep {
    std::optional<SetParameter> parameter;
    int step = 0;
    int count = 0;
};
using SetApplyProgress = std::function<void(const SetApplyStep &)>;

// Applies the set to the connected encoder: reads it first, then writes each
// parameter it does not already hold (ParametersToWrite) through the handler
// its control runs (in SetParameters order), stopping at the first handler
// that reports a failure, then reads everything back. The page is refreshed
// from the encoder at the end when anything was written.
SetApplyReport ApplyParameterSet(const ParameterSet &set, QObject *sender, const SetApplyProgress &progress = {});

// Reads the encoder and compares it with the set, writing nothing.
SetApplyReport VerifyParameterSet(const ParameterSet &set);

#pragma once
// The entry's options for support: which driver serves a real kit
// (--driver), recording the driver traffic (--record FILE), and replaying a
// recording into a pin trace without the window (--replay FILE --trace OUT).
#include "kit/DriverChoice.h"

#include <QString>

class QCommandLineParser;

struct SupportOptions {
    DriverChoice driver = DriverChoice::Auto;
    QString recordFile;
    QString replayFile;
    bool series = false;   // --series: the series window opens beside the main window
    bool recordsWindow = false; // --production-records: the records window opens beside it
};

void AddSupportOptions(QCommandLineParser &parser);
// After the parser has processed the arguments; false with a message for
// options that do not go together or a driver that is not one of the choices.
bool ReadSupportOptions(const QCommandLineParser &parser, bool bench, SupportOptions *options, QString *error);
// False with a message when the pin trace would be written over the recording
// being replayed or made (same name, another name for it, or a link to it).
bool CheckTraceFile(const QString &traceFile, const SupportOptions &options, QString *error);

// The real kit's driver as chosen (a note on stderr when the choice could not
// be honoured), then the recording around whichever driver serves, bench or
// not. False with a message when the recording cannot be written.
bool StartSupportOptions(const SupportOptions &options, bool bench, QString *error);
// Ends the recording; before the bench's driver goes. False when the
// recording could not be written in full (said on stderr if not said before).
bool StopSupportOptions();

// Replays the recording into the trace; the exit code of the program.
int RunReplayCommand(const QString &recordingFile, const QString &traceFile);

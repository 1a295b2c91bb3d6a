#pragma once
// The command line for automation: `encoder-setup --cli COMMAND`, the same
// program and handlers as the window, which is created but never shown.
#include "app/BenchKits.h"
#include "kit/DriverChoice.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Exit codes a script can rely on.
enum CommandLineExit : int {
    ExitDone = 0,            // done and verified
    ExitFailed = 1,          // verification failed, or the encoder reports errors
    ExitUsage = 2,           // usage error or bad set file
    ExitNoKit = 3,           // no kit, or the kit cannot be opened
    ExitNoEncoder = 4,       // no encoder answering
};

struct CommandLineRequest {
    QString command;         // kits, read, apply, status, clear-errors, doctor, records
    QString file;            // apply: the set file
    bool bench = false;      // --bench
    BenchKitOptions benchKits;    // --bench-kits N, --bench-speed F
    bool benchNoEncoders = false; // --bench-no-encoders: the bench's kits without an encoder
    QString kit;             // --kit SERIAL
    bool json = false;       // --json
    bool progress = false;   // --progress: apply's steps as lines while it runs (for a program that runs this one)
    DriverChoice driver = DriverChoice::Auto;
    QString traceFile;       // --trace FILE: the kit's pin trace (bench only)
    QString recordFile;      // --record FILE: the driver traffic
    // records: --from, --to, --batch, --serial, --result as given, --csv FILE
    QString recordsFrom;
    QString recordsTo;
    QString recordsBatch;
    QString recordsSerial;
    QString recordsResult;
    QString csvFile;
};

struct CommandLineParse {
    std::optional<CommandLineRequest> request;
    bool help = false;       // --help: print CommandLineHelp() and end with 0
    QString error;           // one line for standard error (exit 2)
};

// True when the program's arguments ask for the command line.
bool AsksForCommandLine(int argc, char **argv);
// The arguments after the program name.
CommandLineParse ParseCommandLine(const QStringList &arguments);
QString CommandLineHelp();

struct CommandLineResult {
    int exitCode = ExitDone;
    QString out;             // for standard output
    QString err;             // for standard error
};

// One line of --progress: {"progress":{"step":"Resolution","number":2,"count":7}}.
using CommandLineProgress = std::function<void(const QString &line)>;

// Runs a command on the driver in place (the bench's or a real kit's), with
// an application object existing; creates and destroys the window. With a
// kit named (--kit), that kit alone is opened: other kits may be another
// program's. `progress` gets apply's steps as they begin.
CommandLineResult RunCommand(const CommandLineRequest &request, const CommandLineProgress &progress = {});

// The whole program run for `--cli`: offscreen platform, application
// object, options, driver, command, output. Returns the exit code.
int RunCommandLineProgram(int argc, char **argv);

// Entry: the window and its event loop. The tool's own behaviour reads no
// options; the few that exist serve the virtual bench and support. Every
// option refused and every file that cannot be written is one line on
// standard error and exit code 2, before any window opens.
#include "app/BenchMode.h"
#include "app/CommandLine.h"
#include "window/Form1.h"
#include "app/KitChooser.h"
#include "app/KitReturnWatch.h"
#include "app/RecordsWaiting.h"
#include "app/SupportOptions.h"
#include "app/WindowFirst.h"
#include "records/ProgramRecords.h"
#include "series/GangWindow.h"
#include "series/SeriesWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMessageBox>

#include <csignal>
#include <cstdio>

#ifndef ENCODER_SETUP_VERSION
#define ENCODER_SETUP_VERSION "0"
#endif

namespace {
constexpr int RefusedExitCode = 2;

struct Options {
    QCommandLineOption bench{QStringLiteral("bench"),
                             QStringLiteral("Run on the virtual bench (an emulated kit and encoder) instead of a real kit.")};
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("With --bench or --replay: write the kit's pin trace as a VCD file."),
                             QStringLiteral("FILE")};
    QCommandLineOption benchKits{QStringLiteral("bench-kits"),
                                 QStringLiteral("With --bench: N kits (1 to 4), each with an encoder of its own."),
                                 QStringLiteral("N")};
    QCommandLineOption benchSpeed{QStringLiteral("bench-speed"),
                                  QStringLiteral("With --bench: the bench follows the wall clock F times as fast "
                                                 "(1, real time, is the default)."),
                                  QStringLiteral("F")};
    QCommandLineOption help = QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                                 QStringLiteral("Displays help on commandline options."));
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Displays version information.")};
    QCommandLineOption language{QStringLiteral("language"),
                                QStringLiteral("Start in this language: en (English) or it (Italian); the flags still "
                                               "switch. Without it the system's language is used."),
                                QStringLiteral("CODE")};
};

void BuildParser(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(
        QStringLiteral("Sets up an incremental rotary encoder through its USB programming kit."));
    parser.addOption(options.help);
    parser.addOption(options.version);
    parser.addOption(options.bench);
    parser.addOption(options.trace);
    parser.addOption(options.benchKits);
    parser.addOption(options.benchSpeed);
    parser.addOption(options.language);
    // Handled before the window's options are parsed; listed here for --help.
    parser.addOption(
        QCommandLineOption(QStringLiteral("cli"),
                           QStringLiteral("Run COMMAND without a window or a display: kits, read, apply FILE, verify "
                                          "FILE, status, clear-errors, doctor. "
                                          "`encoder-setup --cli read --help` lists its options and exit codes."),
                           QStringLiteral("COMMAND")));
    AddSupportOptions(parser);
}

QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int Refuse(const QString &reason)
{
    const bool told = std::fprintf(stderr, "encoder-setup: %s\n", reason.toLocal8Bit().constData()) >= 0;
    // When even standard error fails, the exit code alone has to say it.
    return told ? RefusedExitCode : RefusedExitCode + 1;
}

int Print(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool printed = std::fputs(bytes.constData(), stdout) >= 0 && std::fflush(stdout) == 0;
    return printed ? 0 : 1;
}

// A file the run is to write must be writable before anything starts.
bool Writable(const QString &path, QString *reason)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.close();
        return true;
    }
    *reason = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString());
    return false;
}

void ShowException(const QString &message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
}

int RunWindow(int argc, char **argv, const ToolOptions &options, const SupportOptions &support, const QString &language)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("encoder-setup"));
    QApplication::setApplicationVersion(QStringLiteral(ENCODER_SETUP_VERSION));
    try {
        if (options.bench) {
            QString error;
            if (!StartVirtualBench(options, &error))
                return Refuse(error);
        }
        QString supportError;
        if (!StartSupportOptions(support, options.bench, &supportError)) {
            if (options.bench && !StopVirtualBench())
                supportError += QStringLiteral(" The pin trace could not be written either.");
            return Refuse(supportError);
        }
        if (!options.bench)
            LoadChosenKit();
        ShowWindowBeforeStartUpConnection(true);
        CreateForm1();
        // As if the flag had been clicked: the window and every other window.
        if (language == QLatin1String("it"))
            Form1->Image15Click(Form1->Image15);
        else if (language == QLatin1String("en"))
            Form1->Image1Click(Form1->Image1);
        StartProgramRecordDelivery();
        ShowRecordsWaiting(Form1);
        Form1->show();
        StartKitReturnWatch(Form1);
        if (support.series)
            ShowSeriesWindow();
        if (support.recordsWindow)
            ShowRecordsWindow();
        application.exec();
        CloseGangWindow();
        CloseSeriesWindow();
        StopProgramRecords();
        DestroyForm1();
        const bool recorded = StopSupportOptions();
        const bool traced = !options.bench || StopVirtualBench();
        // A recording or a trace that is not complete was already told; the exit code says it too.
        return recorded && traced ? 0 : 1;
    } catch (const std::exception &error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // A file-size limit makes a write fail with EFBIG, which the tool reports;
    // the signal's default action would end it without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (AsksForCommandLine(argc, argv))
        return RunCommandLineProgram(argc, argv);
    const Options known;
    QCommandLineParser parser;
    BuildParser(parser, known);
    if (!parser.parse(ArgumentsOf(argc, argv)))
        return Refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(known.version))
        return Print(QStringLiteral("encoder-setup %1\n").arg(QStringLiteral(ENCODER_SETUP_VERSION)));
    if (parser.isSet(known.help)) {
        // The help text names the program as started: it needs the application object.
        QCoreApplication application(argc, argv);
        return Print(parser.helpText());
    }

    const QString language = parser.value(known.language).toLower();
    if (parser.isSet(known.language) && language != QLatin1String("en") && language != QLatin1String("it"))
        return Refuse(QStringLiteral("Unknown language \"%1\": use en or it.").arg(parser.value(known.language)));

    ToolOptions options;
    options.bench = parser.isSet(known.bench);
    options.traceFile = parser.value(known.trace);
    // An empty name would quietly mean "no trace".
    if (parser.isSet(known.trace) && options.traceFile.isEmpty())
        return Refuse(QStringLiteral("--trace needs a file name."));
    QString error;
    for (const QCommandLineOption *option : {&known.benchKits, &known.benchSpeed})
        if (parser.isSet(*option) && !options.bench)
            return Refuse(QStringLiteral("--%1 needs --bench.").arg(option->names().constFirst()));
    if ((parser.isSet(known.benchKits) &&
         !ReadBenchKits(parser.value(known.benchKits), &options.benchKits.kits, &error)) ||
        (parser.isSet(known.benchSpeed) &&
         !ReadBenchSpeed(parser.value(known.benchSpeed), &options.benchKits.speed, &error)))
        return Refuse(error);
    SupportOptions support;
    // The trace check comes before the writability probe, which empties the file.
    if (!ReadSupportOptions(parser, options.bench, &support, &error) ||
        !CheckTraceFile(options.traceFile, support, &error))
        return Refuse(error);
    if (!options.traceFile.isEmpty() && !options.bench && support.replayFile.isEmpty())
        return Refuse(QStringLiteral("--trace needs --bench or --replay."));
    for (const QString &path : {options.traceFile, support.recordFile})
        if (!path.isEmpty() && !Writable(path, &error))
            return Refuse(error);

    // Replay opens no window, so it works in a terminal with no display.
    if (!support.replayFile.isEmpty()) {
        QCoreApplication application(argc, argv);
        return RunReplayCommand(support.replayFile, options.traceFile);
    }
    return RunWindow(argc, argv, options, support, language);
}

// Entry: the window and its event loop. The specified behaviour reads no
// options; the few that exist serve the virtual bench and support.
#include "app/BenchMode.h"
#include "app/Form1.h"
#include "app/SupportOptions.h"
#include "series/SeriesWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <stdexcept>

namespace {
ToolOptions ParseOptions(const QCoreApplication &application, SupportOptions *support)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up an incremental rotary encoder through its USB programming kit."));
    parser.addHelpOption();
    QCommandLineOption bench(QStringLiteral("bench"),
                             QStringLiteral("Run on the virtual bench (an emulated kit and encoder) instead of a real kit."));
    QCommandLineOption trace(QStringLiteral("trace"),
                             QStringLiteral("With --bench or --replay: write the kit's pin trace as a VCD file."),
                             QStringLiteral("FILE"));
    parser.addOption(bench);
    parser.addOption(trace);
    AddSupportOptions(parser);
    parser.process(application);
    ToolOptions options;
    options.bench = parser.isSet(bench);
    options.traceFile = parser.value(trace);
    QString error;
    if (!ReadSupportOptions(parser, options.bench, support, &error))
        throw std::runtime_error(error.toStdString());
    return options;
}

void ShowException(const QString &message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
}

// Help and replay open no window, so they work in a terminal with no display.
bool RunsWithoutWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-h" || argument == "-?" || argument == "--help" || argument == "--help-all" ||
            argument == "--replay" || argument.startsWith("--replay="))
            return true;
    }
    return false;
}

int RunWithoutWindow(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("encoder-setup"));
    try {
        SupportOptions support;
        const ToolOptions options = ParseOptions(application, &support);
        return RunReplayCommand(support.replayFile, options.traceFile);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "encoder-setup: %s\n", error.what());
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (RunsWithoutWindow(argc, argv))
        return RunWithoutWindow(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("encoder-setup"));
    try {
        SupportOptions support;
        const ToolOptions options = ParseOptions(application, &support);
        if (options.bench) {
            QString error;
            if (!StartVirtualBench(options, &error)) {
                ShowException(error);
                return 0;
            }
        }
        QString supportError;
        if (!StartSupportOptions(support, options.bench, &supportError)) {
            ShowException(supportError);
            if (options.bench)
                StopVirtualBench();
            return 0;
        }
        CreateForm1();
        Form1->show();
        if (support.series)
            ShowSeriesWindow();
        application.exec();
        CloseSeriesWindow();
        DestroyForm1();
        StopSupportOptions();
        if (options.bench)
            StopVirtualBench();
    } catch (const std::exception &error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 0;
}

// The program's arguments, separated by NUL bytes: through the --cli parser
// and through the window's options as the entry reads them (the support
// options and the trace check).
#include "app/CommandLine.h"
#include "app/SupportOptions.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
const QStringList Commands = {QStringLiteral("kits"), QStringLiteral("read"), QStringLiteral("apply"),
                              QStringLiteral("status"), QStringLiteral("clear-errors"), QStringLiteral("verify")};

void CheckCommandLine(const QStringList &arguments)
{
    const CommandLineParse parse = ParseCommandLine(arguments);
    // Exactly one outcome: a request, help, or a refusal that says why.
    const int outcomes = (parse.request ? 1 : 0) + (parse.help ? 1 : 0) + (parse.error.isEmpty() ? 0 : 1);
    if (outcomes != 1)
        std::abort();
    if (!parse.request)
        return;
    if (!Commands.contains(parse.request->command))
        std::abort();
    const bool takesFile =
        parse.request->command == QLatin1String("apply") || parse.request->command == QLatin1String("verify");
    if (takesFile == parse.request->file.isEmpty())
        std::abort();
}

void CheckWindowOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption bench(QStringLiteral("bench"), QStringLiteral("bench"));
    const QCommandLineOption trace(QStringLiteral("trace"), QStringLiteral("trace"), QStringLiteral("FILE"));
    parser.addOption(bench);
    parser.addOption(trace);
    AddSupportOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("encoder-setup")} + arguments)) {
        if (parser.errorText().isEmpty())
            std::abort();
        return;
    }
    SupportOptions options;
    QString error;
    const bool accepted = ReadSupportOptions(parser, parser.isSet(bench), &options, &error) &&
                          CheckTraceFile(parser.value(trace), options, &error);
    if (!accepted && error.isEmpty())
        std::abort();
    // Never both: a replay drives no kit to record, and a replay opens no bench.
    if (accepted && !options.replayFile.isEmpty() && (!options.recordFile.isEmpty() || parser.isSet(bench)))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    std::vector<QByteArray> raw{"encoder-setup"};
    for (const QByteArray &argument : bytes.split('\0')) {
        arguments << QString::fromLocal8Bit(argument);
        raw.push_back(argument);
    }
    std::vector<char *> argv;
    for (QByteArray &argument : raw)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    if (AsksForCommandLine(static_cast<int>(raw.size()), argv.data()))
        CheckCommandLine(arguments);
    else
        CheckWindowOptions(arguments);
    return 0;
}

// `encoder-setup --cli COMMAND`: the window's own handlers, run without
// showing the window, with exit codes and output a script can use.
#include "app/CommandLine.h"

#include "window/BuildSettings.h"
#include "app/DoctorCommand.h"
#include "app/RecordsCommand.h"
#include "window/Form1.h"
#include "window/MessageLog.h"
#include "app/SupportOptions.h"
#include "bench/window/BenchSession.h"
#include "diag/Diag.h"
#include "kit/BenchDriver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/RecordingDriver.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Wire.h"
#include "params/Params.h"
#include "records/ProgramRecords.h"
#include "sets/SetApply.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace {
// These are the only values --cli accepts; ParseCommandLine refuses any other before it checks the
// remaining options.
const QStringList Commands = {QStringLiteral("kits"),   QStringLiteral("read"),         QStringLiteral("apply"),
                              QStringLiteral("status"), QStringLiteral("clear-errors"), QStringLiteral("doctor"),
                              QStringLiteral("verify"), QStringLiteral("records")};

// Each non-empty stream is made to end in a newline, so a script reading line by line gets the
// last line whole. An empty stream stays empty and prints nothing.
CommandLineResult Finish(int exitCode, const QString &out, const QString &err = {})
{
    CommandLineResult result;
    result.exitCode = exitCode;
    result.out = out.isEmpty() || out.endsWith(QLatin1Char('\n')) ? out : out + QLatin1Char('\n');
    result.err = err.isEmpty() || err.endsWith(QLatin1Char('\n')) ? err : err + QLatin1Char('\n');
    return result;
}

QString JsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// A failure as the request wants it: JSON on standard output with --json,
// a line on standard error in any case.
CommandLineResult Failure(const CommandLineRequest &request, int exitCode, const QString &message)
{
    QJsonObject object;
    object.insert(QStringLiteral("error"), message);
    object.insert(QStringLiteral("exitCode"), exitCode);
    // Without --json standard output stays empty, so a script that parses it never sees a
    // half-formed result.
    return Finish(exitCode, request.json ? JsonText(object) : QString(), message);
}

// The driver's fixed-size fields may fill their whole array with no terminator. strnlen stops at
// the array's size, so the copy never reads past it.
QString SerialOf(const FtDeviceListInfoNode &node)
{
    return QString::fromLatin1(node.SerialNumber, static_cast<int>(strnlen(node.SerialNumber, sizeof node.SerialNumber)));
}

QString DescriptionOf(const FtDeviceListInfoNode &node)
{
    return QString::fromLatin1(node.Description, static_cast<int>(strnlen(node.Description, sizeof node.Description)));
}

CommandLineResult ListKits(const CommandLineRequest &request)
{
    std::uint32_t count = 0;
    // Two passes are made: the count first, then the table. The request is capped at
    // KitInfoListSize entries however many devices the driver reports.
    if (Driver().CreateDeviceInfoList(&count) != ft::Ok)
        return Failure(request, ExitNoKit, QStringLiteral("The driver cannot list the USB devices."));
    FtDeviceListInfoNode nodes[KitInfoListSize] = {};
    std::uint32_t filled = std::min<std::uint32_t>(count, KitInfoListSize);
    // With no device nothing is fetched, and the empty list still ends below as "No kit found."
    // with ExitNoKit.
    if (filled != 0 && Driver().GetDeviceInfoList(nodes, &filled) != ft::Ok)
        return Failure(request, ExitNoKit, QStringLiteral("The driver cannot list the USB devices."));
    QJsonArray kits;
    QStringList lines;
    // The driver may rewrite filled, so the loop bounds it again by the array's size.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(filled, KitInfoListSize); ++i) {
        // Other USB devices are left out; only entries whose description IsKitDescription accepts
        // are listed.
        if (!IsKitDescription(nodes[i].Description))
            continue;
        QJsonObject kit;
        kit.insert(QStringLiteral("serial"), SerialOf(nodes[i]));
        kit.insert(QStringLiteral("description"), DescriptionOf(nodes[i]));
        kits.append(kit);
        lines << QStringLiteral("%1  %2").arg(SerialOf(nodes[i]), DescriptionOf(nodes[i]));
    }
    QJsonObject object;
    object.insert(QStringLiteral("kits"), kits);
    // Finding no kit gives the no-kit exit even though the listing itself worked. The message goes
    // to standard error in both output forms, and with --json the output is {"kits": []}.
    const int exitCode = kits.isEmpty() ? ExitNoKit : ExitDone;
    const QString out = request.json ? JsonText(object) : lines.join(QLatin1Char('\n'));
    return Finish(exitCode, out, kits.isEmpty() ? QStringLiteral("No kit found.") : QString());
}

QString MessageLogLines()
{
    // The window's message log is appended after a newline, so the cause the handlers logged
    // reaches the script. An empty log adds nothing.
    const QStringList lines = Form1->Memo3->Lines();
    return lines.isEmpty() ? QString() : QStringLiteral("\n") + lines.join(QLatin1Char('\n'));
}

// The kit asked for with --kit becomes the active one; empty when it is.
std::optional<CommandLineResult> ChooseKit(const CommandLineRequest &request)
{
    if (request.kit.isEmpty())
        return std::nullopt;
    // Every kit was opened; the one asked for becomes the active one.
    int slot = -1;
    QStringList open;
    // Only slots that have both an info entry and a table row are scanned, up to the smaller of
    // KitInfoCount and KitSlotCount.
    for (int i = 0; i < static_cast<int>(std::min<std::uint32_t>(KitInfoCount, KitSlotCount)); ++i) {
        if (!KitDeviceTable[i].open)
            continue;
        open << SerialOf(KitInfoList[i]);
        if (SerialOf(KitInfoList[i]) == request.kit)
            slot = i;
    }
    // The error lists the serials of the open kits, so a typo in --kit shows which ones were
    // available.
    if (slot < 0)
        return Failure(request, ExitNoKit,
                       QStringLiteral("No open kit has the serial \"%1\"; open kits: %2.")
                           .arg(request.kit, open.join(QStringLiteral(", "))));
    // SetGpioBit2 runs only when the active slot really changes; choosing the kit that is already
    // active leaves everything as it was.
    if (slot != ActiveKitIndex) {
        ActiveKitIndex = slot;
        SetGpioBit2();
    }
    return std::nullopt;
}

// Why no kit was connected: the kit asked for is not listed, or none is.
CommandLineResult NoKitFailure(const CommandLineRequest &request)
{
    if (!request.kit.isEmpty()) {
        QStringList listed;
        for (const ListedKit &kit : ListPluggedKits())
            listed << QString::fromStdString(kit.serial);
        // This message is used only when the serial is missing from the plugged list. A listed kit
        // that still could not be connected falls through to the general message with the log
        // lines.
        if (!listed.contains(request.kit))
            return Failure(
                request, ExitNoKit,
                QStringLiteral("No kit has the serial \"%1\"; kits: %2.")
                    .arg(request.kit, listed.isEmpty() ? QStringLiteral("none") : listed.join(QStringLiteral(", "))));
    }
    return Failure(request, ExitNoKit,
                   QStringLiteral("No kit found, or the kit cannot be opened.") + MessageLogLines());
}

// The kit and the encoder as the window connects them; empty when both answer.
std::optional<CommandLineResult> Connect(const CommandLineRequest &request)
{
    // Without a connected kit no encoder can be tried; NoKitFailure says whether --kit named a kit
    // that is not plugged in.
    if (!KitConnected)
        return NoKitFailure(request);
    if (std::optional<CommandLineResult> refused = ChooseKit(request))
        return refused;
    // Comparing the count of reported driver steps before and after the click shows whether the
    // register-family attempt reported a failed bus step.
    const std::uint64_t stepsReportedBefore = DriverStepsReported();
    Form1->Button2Click(Form1->Button2);
    // The programming-tool build starts on the register family, as its window
    // does; an encoder of the line family answers once that family is chosen
    // (the kit is connected again at its clock, then the encoder). Not after
    // a failed bus step: a register-family encoder may be there, left inside
    // a transaction, and would take the line family's frames as bytes to
    // write into its registers.
    if (!EncoderAnswered && ToolVariant && Form1->ComboBox1->ItemIndex() == 1 &&
        DriverStepsReported() != stepsReportedBefore)
        return Failure(request, ExitNoEncoder,
                       QStringLiteral("No encoder answers on kit %1: a bus step of the register family's connection "
                                      "failed, the line family was not tried.")
                               .arg(SerialOf(KitInfoList[ActiveKitIndex])) +
                           MessageLogLines());
    // For the retry, item 0 is chosen and the kit and --kit choice are checked again, as before
    // the first attempt. The connect handler then runs a second time.
    if (!EncoderAnswered && ToolVariant && Form1->ComboBox1->ItemIndex() == 1) {
        Form1->ComboBox1->SetItemIndex(0);
        if (!KitConnected)
            return NoKitFailure(request);
        if (std::optional<CommandLineResult> refused = ChooseKit(request))
            return refused;
        Form1->Button2Click(Form1->Button2);
    }
    // Both attempts failed. The active kit's serial names where the encoder was looked for, and
    // the log lines follow.
    if (!EncoderAnswered)
        return Failure(request, ExitNoEncoder,
                       QStringLiteral("No encoder answers on kit %1.").arg(SerialOf(KitInfoList[ActiveKitIndex])) +
                           MessageLogLines());
    return std::nullopt;
}

CommandLineResult ReadCommand(const CommandLineRequest &request)
{
    const SetFromReadingResult read = ReadSetFromEncoder();
    // No answer maps to the no-encoder exit (4); any other read failure maps to exit 1, with the
    // reader's own error text.
    if (!read.set)
        return Failure(request, read.unanswered ? ExitNoEncoder : ExitFailed, read.error);
    // The set is printed as serialised, so the output can be saved and given straight to apply or
    // verify.
    return Finish(ExitDone, QString::fromUtf8(SerialiseParameterSet(*read.set)));
}

// The table of an apply or a check, with its verdict line.
// `failure` goes to standard error as well when the rows are not all ok: a
// script keeps it for its log, and a failure the message log had no line for
// (an answer that never came) would otherwise leave nothing there.
CommandLineResult SetTableResult(const CommandLineRequest &request, const SetApplyReport &report,
                                 const QString &verdictKey, const QString &verdict, const QString &failure)
{
    // applied carries both verdicts: for apply every parameter read back as wanted, for verify
    // every parameter matches.
    const int exitCode = report.applied ? ExitDone : ExitFailed;
    // The error line is the failure word, a colon, the rows that are not ok and a full stop.
    // Verify gives "Differs: …".
    const QString err = report.applied ? QString() : QStringLiteral("%1: %2.").arg(failure, RowsNotOkText(report.rows));
    if (request.json) {
        QJsonObject object;
        object.insert(verdictKey, report.applied);
        object.insert(QStringLiteral("rows"), TableJson(report.rows));
        return Finish(exitCode, JsonText(object), err);
    }
    QStringList lines = TableLines(report.rows);
    lines << verdict;
    return Finish(exitCode, lines.join(QLatin1Char('\n')), err);
}

// The progress JSON is written compact so each step stays on one line, which the parent program
// reads line by line.
QString ProgressLine(const QString &step, int number, int count)
{
    QJsonObject progress;
    progress.insert(QStringLiteral("step"), step);
    progress.insert(QStringLiteral("number"), number);
    progress.insert(QStringLiteral("count"), count);
    QJsonObject line;
    line.insert(QStringLiteral("progress"), progress);
    return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

CommandLineResult ApplyCommand(const CommandLineRequest &request, const ParameterSet &set,
                               const CommandLineProgress &progress)
{
    // After the connection's step: one step per parameter, then the read-back.
    const SetApplyReport report = ApplyParameterSet(set, Form1, [&progress](const SetApplyStep &step) {
        // Numbers and count are raised by one because RunOnEncoder already announced the
        // connection as step 1 of the parameters plus 2. Without this the parent would see two
        // steps numbered 1.
        if (progress)
            progress(ProgressLine(step.parameter ? SetParameterTitle(*step.parameter) : QStringLiteral("Reading back"),
                                  step.step + 1, step.count + 1));
    });
    // A refusal writes nothing, so it exits as a usage error (2), like a bad set file.
    if (report.refused)
        return Failure(request, ExitUsage, QStringLiteral("Refused, nothing written: %1").arg(report.refusal));
    return SetTableResult(request, report, QStringLiteral("applied"),
                          report.applied
                              ? QStringLiteral("Applied: every parameter reads back as wanted.")
                              : QStringLiteral("Not applied: the rows that are not \"ok\" say what the encoder holds."),
                          QStringLiteral("Not applied"));
}

CommandLineResult VerifyCommand(const CommandLineRequest &request, const ParameterSet &set)
{
    // Verify reads and compares only; the report has the same shape as apply's, so both share
    // SetTableResult.
    const SetApplyReport report = VerifyParameterSet(set);
    if (report.refused)
        return Failure(request, ExitUsage, QStringLiteral("Refused, nothing read: %1").arg(report.refusal));
    return SetTableResult(request, report, QStringLiteral("matches"),
                          report.applied
                              ? QStringLiteral("Matches: the encoder holds every parameter of the set.")
                              : QStringLiteral("Differs: the rows that are not \"ok\" say what the encoder holds."),
                          QStringLiteral("Differs"));
}

// The verdict the status read left on the main page, with the bits behind it.
CommandLineResult StatusResult(const CommandLineRequest &request, const QString &prefix)
{
    // The status handler leaves its verdict only as the picture on Image14: Image2 for no error,
    // Image4 for a warning. Any other picture, or none, means the read did not finish.
    const TImage *mark = Form1->Image14->BitmapSource();
    if (mark != Form1->Image2 && mark != Form1->Image4)
        return Failure(request, ExitNoEncoder, prefix + QStringLiteral("The status could not be read."));
    const bool warning = mark == Form1->Image4;
    QJsonObject object;
    QStringList bits;
    // The fields depend on the encoder family. The line family reports two status words; the
    // register family reports three registers taken from the last wire read's buffer.
    if (FamilyLineRotary) {
        bits = LineStatusBitLines(SpStatusWord, EeStatusWord);
        object.insert(QStringLiteral("spWord"), SpStatusWord);
        object.insert(QStringLiteral("eeWord"), EeStatusWord);
    } else {
        bits =
            RegisterStatusBitLines(WireReadBuffer[InterpolatorStatusRegister], WireReadBuffer[ControllerErrorRegister],
                                   WireReadBuffer[ControllerStatusRegister]);
        object.insert(QStringLiteral("register18"), WireReadBuffer[InterpolatorStatusRegister]);
        object.insert(QStringLiteral("register23"), WireReadBuffer[ControllerErrorRegister]);
        object.insert(QStringLiteral("register24"), WireReadBuffer[ControllerStatusRegister]);
    }
    object.insert(QStringLiteral("verdict"), warning ? QStringLiteral("warning") : QStringLiteral("no error"));
    object.insert(QStringLiteral("bits"), QJsonArray::fromStringList(bits));
    // A warning exits 1 but still prints everything, so a script can see which bits are set.
    const int exitCode = warning ? ExitFailed : ExitDone;
    if (request.json)
        return Finish(exitCode, JsonText(object));
    QStringList lines{prefix + (warning ? QStringLiteral("Warning") : QStringLiteral("No error"))};
    lines += bits;
    return Finish(exitCode, lines.join(QLatin1Char('\n')));
}

CommandLineResult RunOnEncoder(const CommandLineRequest &request, const std::optional<ParameterSet> &set,
                               const CommandLineProgress &progress)
{
    // The same steps a series shows: the connection first, then the set's.
    if (progress && request.command == QLatin1String("apply"))
        progress(ProgressLine(QStringLiteral("Connecting to the encoder"), 1,
                              static_cast<int>(SetParameters(set->family).size()) + 2));
    // Connect returns a result only on failure; an empty optional means kit and encoder both
    // answered.
    if (const std::optional<CommandLineResult> failed = Connect(request))
        return *failed;
    if (request.command == QLatin1String("read"))
        return ReadCommand(request);
    if (request.command == QLatin1String("apply"))
        return ApplyCommand(request, *set, progress);
    if (request.command == QLatin1String("verify"))
        return VerifyCommand(request, *set);
    if (request.command == QLatin1String("status")) {
        Form1->Button4Click(Form1->Button4);
        return StatusResult(request, QString());
    }
    // Only clear-errors reaches this point, since every other command returned above. Its status
    // output carries the "After clearing: " prefix.
    Form1->Button5Click(Form1->Button5);
    return StatusResult(request, QStringLiteral("After clearing: "));
}

bool WriteAll(std::FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return true;
    const QByteArray bytes = text.toUtf8();
    // Output counts as written only when every byte went out and the flush succeeded; a short
    // write or a failed flush returns false.
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
               static_cast<std::size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

// On the bench's own clock the waits take no real time; following the wall
// clock (--bench-speed) they last their length over the speed, as a real
// kit's would at that pace, so programs run side by side overlap their waits.
void BenchWait(bench::BenchSession *session, std::uint32_t milliseconds)
{
    const bench::Nanos duration = static_cast<bench::Nanos>(milliseconds) * bench::kNanosPerMilli;
    if (!session->realTime()) {
        session->bench().clock().advanceBy(duration);
        return;
    }
    // On the wall clock the sleep length comes from planWait for this much bench time, and
    // finishWait closes that same wait once the thread wakes.
    const bench::WallClockFollower::Wait wait = session->follower().planWait(duration);
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait.realDuration));
    session->follower().finishWait(wait);
}
} // namespace

bool AsksForCommandLine(int argc, char **argv)
{
    // This runs before any Qt object exists, so it reads raw argv and skips the program name. Both
    // "--cli read" and "--cli=read" select the command-line program.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--cli" || argument.startsWith("--cli="))
            return true;
    }
    return false;
}

CommandLineParse ParseCommandLine(const QStringList &arguments)
{
    CommandLineParse parse;
    QCommandLineParser parser;
    // The options carry no descriptions, because the help text is CommandLineHelp's fixed text,
    // not the parser's.
    const QCommandLineOption cli(QStringLiteral("cli"), QString(), QStringLiteral("COMMAND"));
    const QCommandLineOption bench(QStringLiteral("bench"), QString());
    const QCommandLineOption kit(QStringLiteral("kit"), QString(), QStringLiteral("SERIAL"));
    const QCommandLineOption json(QStringLiteral("json"), QString());
    // With --driver absent the value is "auto", which ParseDriverChoice must accept for a plain
    // run to pass.
    const QCommandLineOption driver(QStringLiteral("driver"), QString(), QStringLiteral("NAME"), QStringLiteral("auto"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption trace(QStringLiteral("trace"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("TIME"));
    const QCommandLineOption batch(QStringLiteral("batch"), QString(), QStringLiteral("BATCH"));
    const QCommandLineOption serial(QStringLiteral("serial"), QString(), QStringLiteral("SERIAL"));
    const QCommandLineOption result(QStringLiteral("result"), QString(), QStringLiteral("RESULT"));
    const QCommandLineOption csv(QStringLiteral("csv"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption benchKits(QStringLiteral("bench-kits"), QString(), QStringLiteral("N"));
    const QCommandLineOption benchSpeed(QStringLiteral("bench-speed"), QString(), QStringLiteral("F"));
    const QCommandLineOption benchNoEncoders(QStringLiteral("bench-no-encoders"), QString());
    const QCommandLineOption progress(QStringLiteral("progress"), QString());
    parser.addOptions({cli, bench, kit, json, driver, help, trace, record, from, to, batch, serial, result, csv,
                       benchKits, benchSpeed, benchNoEncoders, progress});
    // The parser takes the first entry as the program name, and the caller passes the arguments
    // without it, so a fixed name goes in front.
    if (!parser.parse(QStringList{QStringLiteral("encoder-setup")} + arguments)) {
        parse.error = parser.errorText();
        return parse;
    }
    // --help wins over every later check, even an unknown command.
    if (parser.isSet(help)) {
        parse.help = true;
        return parse;
    }
    CommandLineRequest request;
    request.command = parser.value(cli);
    // Without --cli the value is empty, and an empty command is refused here like an unknown one.
    if (!Commands.contains(request.command)) {
        parse.error = QStringLiteral("Unknown command \"%1\": use kits, read, apply FILE, verify FILE, status, "
                                     "clear-errors, doctor or records.")
                          .arg(request.command);
        return parse;
    }
    const bool records = request.command == QLatin1String("records");
    // The records filters are refused with other commands rather than silently ignored.
    for (const QCommandLineOption *option : {&from, &to, &batch, &serial, &result, &csv}) {
        if (parser.isSet(*option) && !records) {
            parse.error = QStringLiteral("--%1 is for the records command only.").arg(option->names().constFirst());
            return parse;
        }
    }
    request.recordsFrom = parser.value(from);
    request.recordsTo = parser.value(to);
    request.recordsBatch = parser.value(batch);
    request.recordsSerial = parser.value(serial);
    request.recordsResult = parser.value(result);
    request.csvFile = parser.value(csv);
    // "--csv=" sets the option with no value, which would otherwise pass as "no CSV".
    if (parser.isSet(csv) && request.csvFile.isEmpty()) {
        parse.error = QStringLiteral("--csv needs a FILE.");
        return parse;
    }
    if (parser.isSet(csv) && parser.isSet(json)) {
        parse.error = QStringLiteral("--csv and --json: choose one.");
        return parse;
    }
    RecordFilter recordsFilter;
    // The records filters are checked now, so a bad --from or --result fails as a usage error
    // before anything is opened.
    if (records && !RecordsFilterFromRequest(request, &recordsFilter, &parse.error))
        return parse;
    const QStringList files = parser.positionalArguments();
    if (request.command == QLatin1String("apply") || request.command == QLatin1String("verify")) {
        // An empty name names no file.
        if (files.size() != 1 || files.front().isEmpty()) {
            parse.error = QStringLiteral("%1 needs one set FILE.").arg(request.command);
            return parse;
        }
        request.file = files.front();
    } else if (!files.isEmpty()) {
        parse.error = QStringLiteral("%1 takes no FILE (\"%2\" given).").arg(request.command, files.front());
        return parse;
    }
    // An unknown driver name is refused here, before any driver is installed.
    const std::optional<DriverChoice> choice = ParseDriverChoice(parser.value(driver).toStdString());
    if (!choice) {
        parse.error = QStringLiteral("Unknown driver \"%1\": use libftdi, d2xx or auto.").arg(parser.value(driver));
        return parse;
    }
    request.driver = *choice;
    request.bench = parser.isSet(bench);
    request.kit = parser.value(kit);
    // "--kit=" is refused; an empty serial would otherwise mean "any kit".
    if (parser.isSet(kit) && request.kit.isEmpty()) {
        parse.error = QStringLiteral("--kit needs a SERIAL.");
        return parse;
    }
    request.json = parser.isSet(json);
    // The bench options without --bench would have nothing to act on, so they are refused.
    for (const QCommandLineOption *option : {&benchKits, &benchSpeed, &benchNoEncoders}) {
        if (parser.isSet(*option) && !request.bench) {
            parse.error = QStringLiteral("--%1 needs --bench.").arg(option->names().constFirst());
            return parse;
        }
    }
    // ReadBenchKits and ReadBenchSpeed write parse.error themselves. Left unset, the request keeps
    // its defaults of 1 kit and speed 0, the bench's own clock.
    if ((parser.isSet(benchKits) && !ReadBenchKits(parser.value(benchKits), &request.benchKits.kits, &parse.error)) ||
        (parser.isSet(benchSpeed) && !ReadBenchSpeed(parser.value(benchSpeed), &request.benchKits.speed, &parse.error)))
        return parse;
    request.benchNoEncoders = parser.isSet(benchNoEncoders);
    request.progress = parser.isSet(progress);
    // Progress lines exist only for apply's steps, so the flag is refused elsewhere.
    if (request.progress && request.command != QLatin1String("apply")) {
        parse.error = QStringLiteral("--progress is for the apply command only.");
        return parse;
    }
    request.traceFile = parser.value(trace);
    request.recordFile = parser.value(record);
    // An empty name is no file: taken silently, the run would leave no trace.
    for (const auto &[option, file] : {std::pair{&trace, request.traceFile}, std::pair{&record, request.recordFile}}) {
        if (parser.isSet(*option) && file.isEmpty()) {
            parse.error = QStringLiteral("--%1 needs a FILE.").arg(option->names().constFirst());
            return parse;
        }
    }
    // The pin trace comes from the emulated kit; a real kit has only driver traffic to record.
    if (!request.traceFile.isEmpty() && !request.bench) {
        parse.error = QStringLiteral("--trace needs --bench (a real kit's pins cannot be traced; use --record).");
        return parse;
    }
    SupportOptions support;
    support.recordFile = request.recordFile;
    // CheckTraceFile gets the record file as well as the trace file, through SupportOptions.
    if (!CheckTraceFile(request.traceFile, support, &parse.error))
        return parse;
    parse.request = request;
    return parse;
}

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: encoder-setup --cli COMMAND [FILE] [--bench] [--bench-kits N] [--bench-speed F] [--bench-no-encoders] "
        "[--kit SERIAL] "
        "[--json] "
        "[--progress] [--driver NAME] "
        "[--record FILE] [--trace FILE] [--from TIME] [--to TIME] [--batch BATCH] [--serial SERIAL] [--result RESULT] "
        "[--csv FILE]\n"
        "Sets up the encoder without a window or a display, through the window's own handlers.\n"
        "\n"
        "Commands:\n"
        "  kits           list the kits (serial and description)\n"
        "  read           print the encoder's set-up as a parameter set (JSON)\n"
        "  apply FILE     apply the parameter set in FILE (writing only what differs), read everything back,\n"
        "                 print the table\n"
        "  verify FILE    compare the encoder with the parameter set in FILE, writing nothing; print the table\n"
        "  status         read the encoder's status and print the decoded bits\n"
        "  clear-errors   clear the encoder's errors, then read and print the status\n"
        "  doctor         check every FTDI device and kit: access, drivers, other programs, bridge self-test\n"
        "  records        print the production records, oldest first, as stored (from the records server\n"
        "                 while it answers, else this workstation's file): time, serial, result, batch, reason\n"
        "\n"
        "Options:\n"
        "  --bench          run on the virtual bench (an emulated kit and encoder as delivered)\n"
        "  --bench-kits N   with --bench: N kits (1 to 4), BENCH0001B onwards, each with an encoder of its own\n"
        "  --bench-speed F  with --bench: the bench follows the wall clock F times as fast (1: the waits last as\n"
        "                   on a real kit); without it they take no time\n"
        "  --bench-no-encoders  with --bench: the kits have no encoder fitted (one taken off for the next)\n"
        "  --kit SERIAL     use the kit with this serial number when several are plugged in (no other is opened)\n"
        "  --json           machine-readable output (JSON) instead of short lines\n"
        "  --progress       apply: one JSON line per step as it begins, {\"progress\":{\"step\":...,\"number\":...,\n"
        "                   \"count\":...}}, before the result (for a program that runs this one; records waiting\n"
        "                   for the server are left to that program)\n"
        "  --driver NAME    driver for a real kit: libftdi, d2xx or auto (the default)\n"
        "  --record FILE    record the driver traffic into FILE (for support; --replay reads it)\n"
        "  --trace FILE     with --bench: write the kit's pin trace as a VCD file\n"
        "  --from TIME      records: from this time on (2026-12-17 is that local day's start, 2026-12-17T08:30\n"
        "                   local time, 2026-12-17T08:30:00Z UTC)\n"
        "  --to TIME        records: before this time (a date alone takes in that whole local day)\n"
        "  --batch BATCH    records: of this batch only\n"
        "  --serial SERIAL  records: of this serial number only\n"
        "  --result RESULT  records: PASS or FAIL only\n"
        "  --csv FILE       records: write them to FILE as CSV with the raw values, instead of printing them\n"
        "  -h, --help       this text\n"
        "\n"
        "Exit codes:\n"
        "  0  done and verified (verify: the encoder matches; status and clear-errors: no error)\n"
        "  1  verification failed (verify: the encoder differs), or the encoder reports errors\n"
        "  2  usage error or bad set file (nothing written)\n"
        "  3  no kit, or the kit cannot be opened (doctor: a problem with the kit or its access)\n"
        "  4  no encoder answering\n");
}

// kits, doctor and records run without the window. The other commands create the hidden window,
// run, and destroy it, so each call starts with a fresh form.
CommandLineResult RunCommand(const CommandLineRequest &request, const CommandLineProgress &progress)
{
    if (request.command == QLatin1String("kits"))
        return ListKits(request);
    if (request.command == QLatin1String("doctor"))
        return RunDoctorCommand(request);
    if (request.command == QLatin1String("records")) {
        QFile standardOutput;
        // Standard output is wrapped in a QFile so the records command can stream its lines or CSV
        // to it. If the wrap fails, the command fails with exit 1.
        if (!standardOutput.open(stdout, QIODevice::WriteOnly))
            return Failure(request, ExitFailed, QStringLiteral("The output could not be written."));
        return RunRecordsCommand(request, ProgramRecordStore(), standardOutput);
    }
    std::optional<ParameterSet> set;
    if (request.command == QLatin1String("apply") || request.command == QLatin1String("verify")) {
        // A bad file is refused before the kit is touched.
        const SetFileReadResult read = ReadParameterSetFile(request.file);
        if (!read.text)
            return Failure(request, ExitUsage, read.error);
        // The set's family is checked against this build, selected by ToolVariant.
        const SetParseResult parsed = ParseParameterSet(*read.text, ToolVariant);
        if (!parsed.set)
            return Failure(request, ExitUsage, QStringLiteral("Refused \"%1\": %2").arg(request.file, parsed.error));
        set = parsed.set;
    }
    // Another program may be using the other kits (several kits set up at once).
    ChosenKitSerial = request.kit.toStdString();
    CreateForm1();
    CommandLineResult result = RunOnEncoder(request, set, progress);
    // The result holds only copied strings and a code, so it outlives the form.
    DestroyForm1();
    return result;
}

int RunCommandLineProgram(int argc, char **argv)
{
    // The window is created but never shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the environment (no runtime folder, no display) are not
    // the command's output: standard error keeps the command's own lines.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        // Only critical and fatal messages pass; Qt's warnings and debug notes are dropped so that
        // standard error stays the command's own.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            WriteAll(stderr, message + QLatin1Char('\n'));
    });
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("encoder-setup"));
    const CommandLineParse parse = ParseCommandLine(QApplication::arguments().mid(1));
    // A help text that could not be written is a failure (1), not a success.
    if (parse.help)
        return WriteAll(stdout, CommandLineHelp()) ? ExitDone : ExitFailed;
    // With no request the parse failed, and the error is shown as "encoder-setup: …" with the
    // usage exit.
    if (!parse.request) {
        WriteAll(stderr, QStringLiteral("encoder-setup: %1\n").arg(parse.error));
        return ExitUsage;
    }
    const CommandLineRequest &request = *parse.request;

    std::unique_ptr<bench::BenchSession> session;
    if (request.bench) {
        // With --bench-no-encoders the kits have no encoder; otherwise the family follows the
        // build, as in the window.
        const bench::EncoderFamily family = request.benchNoEncoders ? bench::EncoderFamily::None
                                            : ToolVariant           ? bench::EncoderFamily::Register
                                                                    : bench::EncoderFamily::Line;
        session = std::make_unique<bench::BenchSession>(family);
        PutKitsOnBench(*session, request.benchKits.kits);
        // Speed 0, the default, keeps the bench's own clock, so waits take no real time. Any speed
        // above 0 makes the bench follow the wall clock at that factor.
        session->setRealTime(request.benchKits.speed > 0.0);
        if (request.benchKits.speed > 0.0)
            session->follower().setSpeed(request.benchKits.speed);
        InstallBenchDriver(session->bench());
        // The handler keeps the session's address; the session lives until this function returns,
        // after the command has run.
        InstallSleepHandler([bench = session.get()](std::uint32_t ms) { BenchWait(bench, ms); });
    } else {
        // A non-empty note from the driver set-up goes to standard error and does not stop the
        // run.
        const std::string note = InstallKitDriver(request.driver);
        if (!note.empty())
            WriteAll(stderr, QString::fromStdString(note) + QLatin1Char('\n'));
    }

    // What support asked for goes around the command; a file that cannot be
    // started is refused before the kit is touched.
    if (session && !request.traceFile.isEmpty() && !session->startTrace(request.traceFile.toStdString())) {
        // The bench driver installed above is removed before the refusal, as it is at the normal
        // end.
        RemoveBenchDriver();
        WriteAll(stderr, QStringLiteral("encoder-setup: cannot write the pin trace to \"%1\".\n").arg(request.traceFile));
        return ExitUsage;
    }
    std::string recordingError;
    if (!request.recordFile.isEmpty() &&
        !StartTrafficRecording(request.recordFile.toStdString(), &recordingError, [](const std::string &message) {
            WriteAll(stderr, QString::fromStdString(message) + QLatin1Char('\n'));
        })) {
        // A failed recording undoes the bench set-up: the trace that may have started is closed
        // and the driver removed.
        if (session) {
            session->stopTrace();
            RemoveBenchDriver();
        }
        WriteAll(stderr, QStringLiteral("encoder-setup: %1\n").arg(QString::fromStdString(recordingError)));
        return ExitUsage;
    }

    // Records waiting for the plant's server go meanwhile, on their own thread;
    // a program that runs this one with --progress sends its own.
    if (!request.progress)
        StartProgramRecordDelivery();
    // Each progress line is written and flushed at once, so a parent program sees a step as it
    // begins, not when the run ends.
    const CommandLineProgress progress = [](const QString &line) { WriteAll(stdout, line + QLatin1Char('\n')); };
    const CommandLineResult result = RunCommand(request, request.progress ? progress : CommandLineProgress());
    // Record delivery is stopped once the command has finished, whether or not it was started.
    StopProgramRecords();

    // A command that failed keeps its own exit code. Only a "done" turns into 1 when the output or
    // a support file did not come out whole; a failed verify with a broken trace still exits 1 for
    // its own reason.
    bool supportFilesWhole = true;
    if (!request.recordFile.isEmpty()) {
        recordingError.clear();
        if (!StopTrafficRecording(&recordingError)) {
            supportFilesWhole = false;
            if (!recordingError.empty())
                WriteAll(stderr, QString::fromStdString(recordingError) + QLatin1Char('\n'));
        }
    }
    if (session) {
        RemoveBenchDriver();
        // The trace is closed after the driver is removed, and a failure is reported with the
        // reason the session kept.
        if (!session->stopTrace()) {
            supportFilesWhole = false;
            const std::string failure = session->takeTraceFailureToReport();
            WriteAll(stderr, QStringLiteral("Cannot write the pin trace to %1: %2\n")
                                 .arg(request.traceFile, QString::fromStdString(failure)));
        }
    }

    // The command's output is written only now, after the recording and trace are closed, so their
    // error lines come before the command's own error text.
    const bool written = WriteAll(stdout, result.out) && WriteAll(stderr, result.err);
    if (!written) {
        // errno is taken at once, before the next write can change it.
        const int cause = errno;
        WriteAll(stderr, QStringLiteral("encoder-setup: the output could not be written: %1\n")
                             .arg(QString::fromLocal8Bit(std::strerror(cause))));
    }
    // Output that did not reach its reader, or a trace or recording cut
    // short, is no "done".
    return (written && supportFilesWhole) || result.exitCode != ExitDone ? result.exitCode : ExitFailed;
}

// The command line's commands on the virtual bench, in process: exit codes
// and what a script reads, with kits, encoders and faults set up on the bench.
#include "app/CommandLine.h"
#include "sets/ParameterSet.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

namespace {

// Runs the command line's commands in process against the virtual bench and checks what a script
// would see: exit codes, standard output, standard error, the driver calls made and the writes the
// encoder decoded. CommandLineTest parses an argument list and hands the request to RunCommand, so
// each test gets one CommandLineResult whether or not parsing succeeded. Set files go into a
// temporary folder that lives as long as the fixture. Parameterised suites cover commands with no
// kit or encoder, failing applies, refused set files and option mistakes; the option suite needs
// no bench and calls ParseCommandLine alone. Several tests clear the decoded log or the driver
// calls first, so only the command under test is counted.
class CommandLineTest : public ToolFixture {
protected:
    // A failed parse is recorded as a test failure and also turned into an ExitUsage result with
    // the parse error as standard error, so callers can still compare exit codes without touching
    // an empty request.
    CommandLineResult run(const QStringList &arguments)
    {
        const CommandLineParse parse = ParseCommandLine(arguments);
        EXPECT_TRUE(parse.request) << parse.error.toStdString();
        return parse.request ? RunCommand(*parse.request) : CommandLineResult{ExitUsage, {}, parse.error};
    }

    // Every call writes the same set.json in the fixture's folder, truncating it, so a later call
    // in one test replaces the earlier file. The QFile closes when it leaves scope, so the text is
    // on disk before the path is returned; the size check catches a short write.
    QString writeFile(const QByteArray &text)
    {
        const QString path = folder.filePath(QStringLiteral("set.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(text), text.size());
        return path;
    }

    // A line-family set that a fresh line encoder does not hold. For example, 2500 pulses is
    // stored as the word 10000 at 0x8046, four counts per pulse, just as 1024 is stored as 0x1000.
    // The family is left at ParameterSet's default, which the kit build accepts.
    static ParameterSet LineSet()
    {
        ParameterSet set;
        set.resolution = 2500;
        set.directionStandard = false;
        set.indexLengthDegrees = 180;
        set.indexPosition = 8192;
        set.maxSpeedEntry = 2;
        return set;
    }

    // Text that is not a JSON object gives an empty object, so the later value() lookups return
    // undefined and the comparison fails instead of crashing.
    static QJsonObject Json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

    // The table's lines split where two spaces or more part the columns:
    // every line has its four cells only when no text runs into the next column.
    static QList<QStringList> TableRows(const QString &out)
    {
        QList<QStringList> rows;
        // The summary lines are dropped, leaving the header and one row per parameter; a verify
        // table therefore gives six rows.
        for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith("Applied") && !line.startsWith("Not applied") && !line.startsWith("Matches") &&
                !line.startsWith("Differs"))
                rows << line.split(QRegularExpression("  +"));
        return rows;
    }

    // Each test gets a fresh folder, which is removed with its contents when the fixture is
    // destroyed.
    QTemporaryDir folder;
};

// The fixture starts with the kit BENCH0001B; once a second kit is added, both output forms list
// the two in that order, and the plain form joins serial and description with two spaces.
TEST_F(CommandLineTest, KitsListsEveryKitWithItsSerial)
{
    addKit(bench::kDefaultKitDescription, "BENCH0002B");
    const CommandLineResult result = run({"--cli", "kits", "--json"});
    EXPECT_EQ(result.exitCode, ExitDone);
    const QJsonArray kits = Json(result.out).value("kits").toArray();
    ASSERT_EQ(kits.size(), 2);
    EXPECT_EQ(kits[0].toObject().value("serial").toString(), "BENCH0001B");
    EXPECT_EQ(kits[1].toObject().value("serial").toString(), "BENCH0002B");
    EXPECT_EQ(run({"--cli", "kits"}).out, "BENCH0001B  KIT_RM/RN40 B\nBENCH0002B  KIT_RM/RN40 B\n");
}

struct NoAnswerCase {
    const char *what;
    // When false, every kit is removed before the command runs.
    bool kit;
    // When true, a line encoder is attached; otherwise the kit has nothing that answers.
    bool encoder;
    const char *command;
    int exitCode;
    const char *message;  // beginning of standard error
};

// Gives gtest the case's description for failure messages, because this suite names its tests only
// by index.
void PrintTo(const NoAnswerCase &c, std::ostream *out) { *out << c.what; }

class CommandWithoutKitOrEncoder : public CommandLineTest, public ::testing::WithParamInterface<NoAnswerCase> {};

// In every case the command must stop before writing, so the decoded log holds no write at all.
TEST_P(CommandWithoutKitOrEncoder, EndsWithItsExitCodeAndWritesNothing)
{
    const NoAnswerCase &c = GetParam();
    if (c.encoder)
        attachLineEncoder();
    if (!c.kit)
        removeAllKits();
    const CommandLineResult result = run({"--cli", c.command});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(c.message))) << result.err.toStdString();
    EXPECT_TRUE(decodedWrites().empty());
}

// With no kit, each command ends with ExitNoKit. A kit with no encoder ends with ExitNoEncoder,
// and the message names the kit's serial.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandWithoutKitOrEncoder,
    ::testing::Values(NoAnswerCase{"kits, none plugged", false, false, "kits", ExitNoKit, "No kit found."},
                      NoAnswerCase{"read, no kit", false, false, "read", ExitNoKit,
                                   "No kit found, or the kit cannot be opened."},
                      NoAnswerCase{"status, no kit", false, false, "status", ExitNoKit,
                                   "No kit found, or the kit cannot be opened."},
                      NoAnswerCase{"read, no encoder", true, false, "read", ExitNoEncoder,
                                   "No encoder answers on kit BENCH0001B."},
                      NoAnswerCase{"clear-errors, no encoder", true, false, "clear-errors", ExitNoEncoder,
                                   "No encoder answers on kit BENCH0001B."}));

TEST_F(CommandLineTest, AKitThatCannotBeOpenedEndsWithThreeAndTheDriversMessage)
{
    attachLineEncoder();
    // Opening the kit fails with the driver's device-not-opened status, and standard error must
    // pass on the driver's message naming FT_OpenEx.
    failNext(bench::DriverOp::OpenEx, ft::DeviceNotOpened, 10);
    const CommandLineResult result = run({"--cli", "status"});
    EXPECT_EQ(result.exitCode, ExitNoKit);
    EXPECT_TRUE(result.err.contains("Error: device not opened using FT_OpenEx")) << result.err.toStdString();
}

TEST_F(CommandLineTest, ReadPrintsTheEncodersSetUpAsASet)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    // The word 0x1000 reads back as resolution 1024. Read prints the set on standard output, which
    // parses as a line-family set, and it writes nothing.
    encoder.memory().setWord(0x8046, 0x1000);
    const CommandLineResult result = run({"--cli", "read"});
    EXPECT_EQ(result.exitCode, ExitDone);
    const SetParseResult set = ParseParameterSet(result.out.toUtf8(), false);
    ASSERT_TRUE(set.set) << set.error.toStdString();
    EXPECT_EQ(set.set->resolution, 1024);
    EXPECT_TRUE(decodedWrites().empty());
}

TEST_F(CommandLineTest, ApplyWritesTheSetAndPrintsTheTable)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    const QString file = writeFile(SerialiseParameterSet(LineSet()));

    // With --json, the table is one object holding an "applied" flag and one row per parameter.
    const CommandLineResult result = run({"--cli", "apply", file, "--json"});

    EXPECT_EQ(result.exitCode, ExitDone) << result.out.toStdString() << result.err.toStdString();
    const QJsonObject table = Json(result.out);
    EXPECT_TRUE(table.value("applied").toBool());
    const QJsonArray rows = table.value("rows").toArray();
    ASSERT_EQ(rows.size(), 5);
    // Each row in the set file's own terms, field and values, as a script compares them.
    const std::vector<std::pair<const char *, QJsonValue>> values = {
        {"resolution", 2500}, {"indexLength", 180}, {"direction", "inverted"}, {"maxSpeed", 12000}, {"indexPosition", 8192}};
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QJsonObject object = rows[row].toObject();
        EXPECT_EQ(object.value("parameter").toString(), values[std::size_t(row)].first);
        EXPECT_EQ(object.value("wanted"), values[std::size_t(row)].second) << row;
        EXPECT_EQ(object.value("readBack"), values[std::size_t(row)].second) << row;
        EXPECT_EQ(object.value("result").toString(), "ok");
    }
    // The max speed row gives the entry number's speed as its value and spells out frequency and
    // divider in its text; entry 2 here is 500 kHz with divider 10.
    EXPECT_EQ(rows[3].toObject().value("readBackText").toString(), "entry 2: 12000rpm (500KHz) (divider 10)");
    // Stored words are checked, meaning the values were committed rather than only written: 2500
    // pulses becomes 10000, and the index position stays 8192.
    EXPECT_EQ(encoder.memory().storedWord(0x8046), 10000);
    EXPECT_EQ(encoder.memory().storedWord(0x804E), 8192);
}

TEST_F(CommandLineTest, ApplyEndsWithOneWhenAParameterDoesNotReadBackAsWanted)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    // The index length byte keeps the factory 90°el, so its row reads back 90°el, its result is
    // "written, not kept", and the apply ends with ExitFailed plus the "Not applied" summary.
    encoder.setWriteProtected(0x8054, true);
    const CommandLineResult result = run({"--cli", "apply", writeFile(SerialiseParameterSet(LineSet()))});
    EXPECT_EQ(result.exitCode, ExitFailed);
    EXPECT_TRUE(TableRows(result.out).contains(QStringList{"Index length", "180°el", "90°el", "written, not kept"}))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.endsWith("Not applied: the rows that are not \"ok\" say what the encoder holds.\n"));
}

// A script keeps standard error for its log: an apply that ends with 1 says
// there which rows are not ok, whatever the message log had to say.
struct ApplyFailureCase {
    const char *what;
    // Applied to the attached encoder once, before both runs, so the fault stays in place for the
    // plain run and the JSON run.
    std::function<void(bench::LineEncoder &)> fault;
    const char *said;  // what standard error must name
};

void PrintTo(const ApplyFailureCase &c, std::ostream *out) { *out << c.what; }

class ApplyFailure : public CommandLineTest, public ::testing::WithParamInterface<ApplyFailureCase> {};

TEST_P(ApplyFailure, NamesTheRowsNotOkOnStandardError)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    GetParam().fault(encoder);
    // Both output formats are run, because standard error must name the failing rows even when
    // standard output carries JSON.
    for (const QStringList &format : {QStringList{}, QStringList{"--json"}}) {
        const CommandLineResult result =
            run(QStringList{"--cli", "apply", writeFile(SerialiseParameterSet(LineSet()))} + format);
        EXPECT_EQ(result.exitCode, ExitFailed);
        EXPECT_TRUE(result.err.startsWith("Not applied: ")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(GetParam().said)) << result.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ApplyFailure,
    ::testing::Values(ApplyFailureCase{"direction byte ignores writes",
                                       [](bench::LineEncoder &e) { e.setWriteProtected(0x8052, true); },
                                       ": written, not kept"},
                      ApplyFailureCase{"microcontroller stays busy", [](bench::LineEncoder &e) { e.setStaysBusy(true); },
                                       ": write failed"}),
    [](const ::testing::TestParamInfo<ApplyFailureCase> &info) {
        // Names are picked by index: 0 is the ignored write and 1 the busy microcontroller.
        // Reordering or inserting cases would mislabel them.
        return std::string(info.index == 0 ? "IgnoredWrite" : "BusyMicrocontroller");
    });

TEST_F(CommandLineTest, VerifyReadsOnlyAndEndsWithZeroOnlyWhenTheEncoderHoldsTheSet)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    const QString file = writeFile(SerialiseParameterSet(LineSet()));

    clearDecoded();
    // Verify against a fresh encoder must differ and end with ExitFailed without writing anything.
    const CommandLineResult differs = run({"--cli", "verify", file});
    EXPECT_EQ(differs.exitCode, ExitFailed);
    EXPECT_TRUE(decodedWrites().empty());
    const QList<QStringList> table = TableRows(differs.out);
    // One header plus five parameter rows. Four cells in each row shows that no text ran into the
    // next column.
    ASSERT_EQ(table.size(), 6) << differs.out.toStdString();
    for (const QStringList &cells : table)
        EXPECT_EQ(cells.size(), 4) << cells.join('|').toStdString();
    EXPECT_EQ(table[0], (QStringList{"Parameter", "Wanted", "Read back", "Result"}));
    EXPECT_EQ(table[1], (QStringList{"Resolution", "2500", "1024", "differs"}));
    EXPECT_EQ(table[5], (QStringList{"Index position", "8192", "0", "differs"}));
    EXPECT_TRUE(differs.out.endsWith("Differs: the rows that are not \"ok\" say what the encoder holds.\n"));
    // The stored resolution is still the factory 0x1000, confirming that verify did not commit
    // anything.
    EXPECT_EQ(encoder.memory().storedWord(0x8046), 0x1000);

    // Once applied, the same file verifies as matching: exit ExitDone, "matches" true, every row
    // "ok", and still no writes.
    ASSERT_EQ(run({"--cli", "apply", file}).exitCode, ExitDone);
    clearDecoded();
    const CommandLineResult matches = run({"--cli", "verify", file, "--json"});
    EXPECT_EQ(matches.exitCode, ExitDone) << matches.out.toStdString();
    EXPECT_TRUE(decodedWrites().empty());
    const QJsonObject json = Json(matches.out);
    EXPECT_TRUE(json.value("matches").toBool());
    for (const QJsonValue &row : json.value("rows").toArray())
        EXPECT_EQ(row.toObject().value("result").toString(), "ok");
}

// A set file is read whole: anything larger than a set could be is refused
// before it is, a device that never ends included.
TEST_F(CommandLineTest, ApplyRefusesAFileLargerThanASetUnread)
{
    attachLineEncoder();
    const QString large = writeFile(QByteArray(70000, ' '));
    // A regular file of 70000 bytes, above 65536, and /dev/zero, which never reaches an end, must
    // both be refused with ExitUsage and a message naming the path. The /dev/zero case assumes a
    // system that provides that device.
    for (const QString &path : {large, QStringLiteral("/dev/zero")}) {
        const CommandLineResult result = run({"--cli", "apply", path});
        EXPECT_EQ(result.exitCode, ExitUsage) << path.toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("Refused \"%1\": larger than 64 KiB, it is not a "
                                                         "parameter set").arg(path)))
            << result.err.toStdString();
    }
    EXPECT_TRUE(decodedWrites().empty());
}

struct BadApplyFileCase {
    const char *what;
    const char *text;
    const char *message;
};

void PrintTo(const BadApplyFileCase &c, std::ostream *out) { *out << c.what; }

class ApplyBadFile : public CommandLineTest, public ::testing::WithParamInterface<BadApplyFileCase> {};

TEST_P(ApplyBadFile, EndsWithTwoBeforeTheKitIsTouched)
{
    attachLineEncoder();
    const QString file = writeFile(GetParam().text);
    // Driver calls are cleared just before the run, so an empty call list shows the file was
    // refused before any kit was opened.
    clearDriverCalls();
    const CommandLineResult result = run({"--cli", "apply", file});
    EXPECT_EQ(result.exitCode, ExitUsage);
    // Standard error must be exactly one line: the quoted path followed by the parser's reason.
    EXPECT_EQ(result.err, QStringLiteral("Refused \"%1\": %2\n").arg(file, QString::fromUtf8(GetParam().message)));
    EXPECT_TRUE(driverCalls().empty());
}

// The three cases are a register-family set refused by the kit build, format version 7 outside the
// readable range 1 to 2, and JSON with no kind field.
INSTANTIATE_TEST_SUITE_P(
    Files, ApplyBadFile,
    ::testing::Values(
        BadApplyFileCase{"register set in the kit build",
                    R"({"kind": "encoder-setup parameter set", "formatVersion": 1, "family": "register",
                        "resolution": 1024, "direction": "standard", "indexLength": 90, "outputCircuit": "5V",
                        "maxSpeedEntry": 0})",
                    "family: \"register\" is not allowed; allowed: \"line\""},
        BadApplyFileCase{"newer format", R"({"kind": "encoder-setup parameter set", "formatVersion": 7})",
                    "formatVersion: 7 is newer than this tool reads; allowed: 1 to 2"},
        BadApplyFileCase{"not a set", R"({"resolution": 1024})",
                    "Not a parameter set: kind must be \"encoder-setup parameter set\"."}));

TEST_F(CommandLineTest, StatusDecodesTheErrorBitsAndEndsWithOneWhileTheEncoderReportsErrors)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    // The first error word 0x0801 sets bits 11 and 0, and status prints them as SP_0 and SP_11
    // under a Warning heading. While errors are reported, status ends with ExitFailed.
    encoder.setErrorWords(0x0801, 0x0000);
    const CommandLineResult result = run({"--cli", "status"});
    EXPECT_EQ(result.exitCode, ExitFailed);
    EXPECT_EQ(result.out, "Warning\nSP_0 - adcof\nSP_11 - xtal\n");

    const CommandLineResult cleared = run({"--cli", "clear-errors", "--json"});
    EXPECT_EQ(cleared.exitCode, ExitDone);
    EXPECT_EQ(Json(cleared.out).value("verdict").toString(), "no error");
    // After clear-errors, the JSON verdict is "no error" and the encoder's word at 0x809A reads 0.
    EXPECT_EQ(encoder.peekWord(0x809A), 0);
}

TEST_F(CommandLineTest, ErrorsThatComeBackAfterClearingEndWithOne)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    // Bit 2 of the second word is both set and sticky, so it returns after clearing. Clear-errors
    // then prints "After clearing:" with EE_2 and ends with ExitFailed.
    encoder.setErrorWords(0x0000, 0x0004);
    encoder.setStickyErrors(0x0000, 0x0004);
    const CommandLineResult result = run({"--cli", "clear-errors"});
    EXPECT_EQ(result.exitCode, ExitFailed);
    EXPECT_EQ(result.out, "After clearing: Warning\nEE_2 - id\n");
}

TEST_F(CommandLineTest, KitPicksTheKitWithThatSerialAndOpensNoOther)
{
    addKit(bench::kDefaultKitDescription, "BENCH0002B");
    // Only the second kit gets an encoder, so status succeeds only if --kit really selects
    // BENCH0002B.
    attachLineEncoder(1);
    clearDriverCalls();
    EXPECT_EQ(run({"--cli", "status", "--kit", "BENCH0002B"}).exitCode, ExitDone);
    // The other kit may be another program's (several kits set up at once).
    for (const std::string &call : driverCalls())
        EXPECT_EQ(call.find("OpenEx(\"BENCH0001B\""), std::string::npos) << call;
    // Besides the recorded calls, the bench itself must show the first kit as never opened.
    EXPECT_FALSE(bench.kit(0).opened());
    const CommandLineResult unknown = run({"--cli", "status", "--kit", "NOSUCHKIT"});
    EXPECT_EQ(unknown.exitCode, ExitNoKit);
    // An unknown serial ends with ExitNoKit, and the message lists every serial that is present.
    EXPECT_EQ(unknown.err, "No kit has the serial \"NOSUCHKIT\"; kits: BENCH0001B, BENCH0002B.\n");
}

TEST_F(CommandLineTest, ProgressSaysEachStepAsItBeginsThenTheTable)
{
    attachLineEncoder();
    QStringList lines;
    const CommandLineParse parse = ParseCommandLine({"--cli", "apply", writeFile(SerialiseParameterSet(LineSet())),
                                                     "--json", "--progress"});
    ASSERT_TRUE(parse.request) << parse.error.toStdString();
    // The second argument receives each progress line as it is produced; with --json each line is
    // an object whose "progress" member holds number, count and step.
    const CommandLineResult result = RunCommand(*parse.request, [&lines](const QString &line) { lines << line; });
    EXPECT_EQ(result.exitCode, ExitDone) << result.err.toStdString();
    EXPECT_TRUE(Json(result.out).value("applied").toBool());
    QStringList steps;
    for (const QString &line : lines) {
        const QJsonObject progress = Json(line).value("progress").toObject();
        steps << QStringLiteral("%1/%2 %3")
                     .arg(progress.value("number").toInt())
                     .arg(progress.value("count").toInt())
                     .arg(progress.value("step").toString());
    }
    // Seven steps: connecting, the five parameters in the order the apply writes them, and the
    // final read-back.
    EXPECT_EQ(steps, QStringList({"1/7 Connecting to the encoder", "2/7 Resolution", "3/7 Index length",
                                  "4/7 Count direction", "5/7 Max speed", "6/7 Index position", "7/7 Reading back"}));
}

// --- option mistakes --------------------------------------------------------

struct MistakeCase {
    const char *what;
    QStringList arguments;
    const char *error;
};

void PrintTo(const MistakeCase &c, std::ostream *out) { *out << c.what; }

// Only ParseCommandLine runs here, so the plain parameterised test needs no bench or kit.
class OptionMistake : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(OptionMistake, GivesOneLine)
{
    const CommandLineParse parse = ParseCommandLine(GetParam().arguments);
    EXPECT_FALSE(parse.request);
    EXPECT_EQ(parse.error.toStdString(), GetParam().error);
    // Every parse error must be a single line, so a script can log it as it stands.
    EXPECT_FALSE(parse.error.contains('\n'));
}

// Among the range rules: --bench-kits takes 1 to 4, --bench-speed takes a factor above 0 up to
// 1000, both need --bench, and an empty FILE counts as no FILE.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OptionMistake,
    ::testing::Values(
        MistakeCase{"unknown command", {"--cli", "flash"},
                    "Unknown command \"flash\": use kits, read, apply FILE, verify FILE, status, clear-errors, doctor or records."},
        MistakeCase{"apply without a file", {"--cli", "apply"}, "apply needs one set FILE."},
        MistakeCase{"verify without a file", {"--cli", "verify"}, "verify needs one set FILE."},
        // Found by the options fuzz target.
        MistakeCase{"apply with an empty file name", {"--cli", "apply", ""}, "apply needs one set FILE."},
        MistakeCase{"a file for read", {"--cli", "read", "set.json"}, "read takes no FILE (\"set.json\" given)."},
        MistakeCase{"unknown option", {"--cli", "read", "--verbose"}, "Unknown option 'verbose'."},
        MistakeCase{"kit without serial", {"--cli", "read", "--kit"}, "Missing value after '--kit'."},
        MistakeCase{"a file for doctor", {"--cli", "doctor", "kit.txt"}, "doctor takes no FILE (\"kit.txt\" given)."},
        MistakeCase{"unknown driver", {"--cli", "read", "--driver", "ftd"},
                    "Unknown driver \"ftd\": use libftdi, d2xx or auto."},
        MistakeCase{"bench kits without the bench", {"--cli", "kits", "--bench-kits", "2"}, "--bench-kits needs --bench."},
        MistakeCase{"five bench kits", {"--cli", "kits", "--bench", "--bench-kits", "5"},
                    "--bench-kits takes 1 to 4 (\"5\" given)."},
        MistakeCase{"a bench speed of nought", {"--cli", "kits", "--bench", "--bench-speed", "0"},
                    "--bench-speed takes a factor above 0 and up to 1000 (\"0\" given)."},
        MistakeCase{"progress for read", {"--cli", "read", "--progress"}, "--progress is for the apply command only."}));

} // namespace

// The built program's command line, run as a script would run it: no
// display, the virtual bench, exit codes and the output streams.
#include "sets/ParameterSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>

namespace {

// exitCode stays -1 unless the child ended normally, so a run killed by a signal never passes a
// check for 0, 1 or 2.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `output`: where standard output goes (a file, /dev/full); `fileSizeLimit`:
// the child's RLIMIT_FSIZE, with SIGXFSZ left to its default action.
ProgramRun RunProgram(const QStringList &arguments, const QString &output = QString(), rlim_t fileSizeLimit = 0)
{
    QProcess process;
    // With an output file, standard output goes straight to it and `out` ends up empty; without
    // one, it is collected from the pipe once the child has finished.
    if (!output.isEmpty())
        process.setStandardOutputFile(output);
    // The modifier runs in the child between fork and exec, so the limit applies only to the
    // program under test. Resetting SIGXFSZ matters because an ignored signal stays ignored across
    // exec, and that could otherwise be inherited from the test runner.
    if (fileSizeLimit != 0)
        process.setChildProcessModifier([fileSizeLimit] {
            // The soft and hard limits are equal, so the child cannot raise its own limit again.
            rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
        });
    // No display and no platform chosen: the command line needs neither.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables, a command that needed a display would fail here just as it would in
    // a script run with no session.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ENCODER_SETUP_PROGRAM), arguments);
    // On a timeout this check fails but the test goes on, and the streams hold whatever the child
    // had written up to then.
    EXPECT_TRUE(process.waitForFinished(60000));
    ProgramRun run;
    // A crash or a signal, such as SIGXFSZ at its default action, gives NormalExit false and so
    // -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(CommandLineProgramTest, ReadOnTheBenchPrintsTheFactorySetUpAsASet)
{
    const ProgramRun run = RunProgram({"--cli", "read", "--bench", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The resolution of 1024 is the bench encoder's factory value, read back through the `--json`
    // output.
    const SetParseResult set = ParseParameterSet(run.out.toUtf8(), false);
    ASSERT_TRUE(set.set) << set.error.toStdString() << run.out.toStdString();
    EXPECT_EQ(set.set->resolution, 1024);
}

TEST(CommandLineProgramTest, ApplyOnTheBenchEndsWithZeroForAGoodSetAndTwoForABadOne)
{
    QTemporaryDir folder;
    ParameterSet set;
    set.resolution = 1000;
    set.indexPosition = 42;
    set.maxSpeedEntry = 1;
    const QString good = folder.filePath("good.json");
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Comparing the byte count makes sure the whole serialised set reached the file before the
    // program reads it.
    ASSERT_EQ(file.write(SerialiseParameterSet(set)), SerialiseParameterSet(set).size());
    file.close();

    const ProgramRun applied = RunProgram({"--cli", "apply", good, "--bench"});
    EXPECT_EQ(applied.exitCode, 0) << applied.out.toStdString() << applied.err.toStdString();
    // The success sentence must be the last output line, with its newline.
    EXPECT_TRUE(applied.out.endsWith("Applied: every parameter reads back as wanted.\n"));

    // A missing set file is a usage error: exit code 2, with a message that starts with "Cannot
    // read".
    const ProgramRun missing = RunProgram({"--cli", "apply", folder.filePath("none.json"), "--bench"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.startsWith("Cannot read")) << missing.err.toStdString();
}

TEST(CommandLineProgramTest, ApplyOnTheBenchLeavesARecordingThatReplaysAndAPinTrace)
{
    QTemporaryDir folder;
    ParameterSet set;
    set.resolution = 1000;
    set.indexPosition = 42;
    const QString setPath = folder.filePath("set.json");
    QFile file(setPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SerialiseParameterSet(set));
    file.close();
    const QString recording = folder.filePath("kit.rec");
    const QString trace = folder.filePath("pins.vcd");

    // The recording is later replayed with no `--bench` and no `--cli`, so it must stand on its
    // own; the first trace only has to be non-empty.
    const ProgramRun applied =
        RunProgram({"--cli", "apply", setPath, "--bench", "--record", recording, "--trace", trace});
    EXPECT_EQ(applied.exitCode, 0) << applied.out.toStdString() << applied.err.toStdString();
    EXPECT_GT(QFile(trace).size(), 0);
    const ProgramRun replayed = RunProgram({"--replay", recording, "--trace", folder.filePath("again.vcd")});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err.toStdString();
    EXPECT_TRUE(replayed.out.startsWith("Replayed ")) << replayed.out.toStdString();
}

TEST(CommandLineProgramTest, AnOptionMistakeIsOneLineOnStandardErrorAndExitCodeTwo)
{
    const ProgramRun run = RunProgram({"--cli", "flash", "--bench"});
    EXPECT_EQ(run.exitCode, 2);
    // The whole message is compared, including the program-name prefix, the quoted command and the
    // final newline.
    EXPECT_EQ(run.err.toStdString(),
              "encoder-setup: Unknown command \"flash\": use kits, read, apply FILE, verify FILE, status, clear-errors, doctor or records.\n");
    EXPECT_TRUE(run.out.isEmpty());
}

// Output that cannot be written is said on standard error, with exit code 1;
// a file-size limit is such a case, not the end of the program.
struct UnwritableOutputCase {
    const char *what;
    const char *output;  // "" for a file in a temporary folder
    // 16 bytes is small enough that the printed set runs past it, so the write goes over the
    // limit.
    rlim_t fileSizeLimit;
};

class UnwritableOutput : public ::testing::TestWithParam<UnwritableOutputCase> {};

TEST_P(UnwritableOutput, EndsWithOneAndSaysSoOnStandardError)
{
    QTemporaryDir folder;
    // An empty `output` string picks a fresh file in the temporary folder, which the file-size
    // limit then governs.
    const QString output =
        *GetParam().output != '\0' ? QString::fromLatin1(GetParam().output) : folder.filePath(QStringLiteral("out"));
    const ProgramRun run = RunProgram({"--cli", "read", "--bench"}, output, GetParam().fileSizeLimit);
    // With -1, the program was ended by the signal instead of reporting the failed write and
    // exiting with 1.
    EXPECT_EQ(run.exitCode, 1) << "-1: ended by a signal";
    EXPECT_TRUE(run.err.contains(QStringLiteral("encoder-setup: the output could not be written: ")))
        << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutput,
                         ::testing::Values(UnwritableOutputCase{"full disk", "/dev/full", 0},
                                           UnwritableOutputCase{"file size limit", "", 16}),
                         [](const ::testing::TestParamInfo<UnwritableOutputCase> &info) {
                             // Names come from the limit, not from `what`, so the two cases get
                             // distinct test names.
                             return std::string(info.param.fileSizeLimit != 0 ? "FileSizeLimit" : "DevFull");
                         });

TEST(CommandLineProgramTest, AnEmptyFileNameForATraceARecordingOrAReplayIsRefused)
{
    for (const char *option : {"--trace", "--record", "--replay"}) {
        // QString() passes an empty argument in place of the file name, not a missing one.
        const ProgramRun run = RunProgram({"--bench", QString::fromLatin1(option), QString()});
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_EQ(run.err.toStdString(), std::string("encoder-setup: ") + option + " needs a file name.\n");
    }
}

TEST(CommandLineProgramTest, HelpListsTheCommandsAndTheExitCodes)
{
    // `--help` wins over the command that comes before it, printing to standard output and exiting
    // with 0.
    const ProgramRun run = RunProgram({"--cli", "read", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Each line is matched as a substring, two-space indent included, so a change to the help
    // layout breaks the test.
    for (const char *line : {"  apply FILE     apply the parameter set in FILE (writing only what differs), read everything back,",
                             "  verify FILE    compare the encoder with the parameter set in FILE, writing nothing; print the table",
                             "  1  verification failed (verify: the encoder differs), or the encoder reports errors",
                             "  3  no kit, or the kit cannot be opened", "  4  no encoder answering"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(line))) << line;
}

} // namespace

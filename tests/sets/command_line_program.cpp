// The built program's command line, run as a script would run it: no
// display, the virtual bench, exit codes and the output streams.
#include "sets/ParameterSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QStringList &arguments)
{
    QProcess process;
    // No display and no platform chosen: the command line needs neither.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ENCODER_SETUP_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    ProgramRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(CommandLineProgramTest, ReadOnTheBenchPrintsTheFactorySetUpAsASet)
{
    const ProgramRun run = RunProgram({"--cli", "read", "--bench", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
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
    ASSERT_EQ(file.write(SerialiseParameterSet(set)), SerialiseParameterSet(set).size());
    file.close();

    const ProgramRun applied = RunProgram({"--cli", "apply", good, "--bench"});
    EXPECT_EQ(applied.exitCode, 0) << applied.out.toStdString() << applied.err.toStdString();
    EXPECT_TRUE(applied.out.endsWith("Applied: every parameter reads back as wanted.\n"));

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
    EXPECT_EQ(run.err.toStdString(),
              "encoder-setup: Unknown command \"flash\": use kits, read, apply FILE, status, clear-errors or doctor.\n");
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(CommandLineProgramTest, HelpListsTheCommandsAndTheExitCodes)
{
    const ProgramRun run = RunProgram({"--cli", "read", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char *line : {"  apply FILE     apply the parameter set in FILE, read everything back, print the table",
                             "  3  no kit, or the kit cannot be opened", "  4  no encoder answering"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(line))) << line;
}

} // namespace

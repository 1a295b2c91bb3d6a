// The program's own --replay as a technician runs it in a terminal: what it
// prints and its exit code, with no window.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

namespace {

// exitCode stays -1 when the program did not finish within the wait or did not exit normally, so
// no expected code of 0, 1 or 2 can match by accident.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun RunTool(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The rest of the caller's environment is kept; only QT_QPA_PLATFORM is replaced, with an
    // empty value.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ENCODER_SETUP_PROGRAM), arguments);
    ToolRun run;
    // On a timeout the run returns with exitCode -1 and empty output; the still-running program
    // goes with the QProcess object, whose destructor kills it.
    if (!tool.waitForFinished(60'000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput().toStdString();
    run.err = tool.readAllStandardError().toStdString();
    return run;
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which is why the overwrite test first
    // asserts that the recording is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReplayCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        // Each test gets its own copy of the sample in a fresh folder, so a replay that wrongly
        // writes over its recording cannot spoil the sample for other tests.
        ASSERT_TRUE(QFile::copy(QStringLiteral(RECORDING_SAMPLE), recording()));
    }
    QString recording() const { return directory.filePath(QStringLiteral("kit.rec")); }

    QTemporaryDir directory;
};

TEST_F(ReplayCommand, ATraceOnAFullDiskFailsWithTheReason)
{
    // /dev/full opens without error, but every write fails with ENOSPC, so the failure shows up
    // while the trace is written: exit code 1, nothing on stdout, and the system's reason on
    // stderr.
    const ToolRun run = RunTool({"--replay", recording(), "--trace", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot write the pin trace to \"/dev/full\": No space left on device.\n");
}

TEST_F(ReplayCommand, ATraceThatWouldOverwriteTheRecordingIsRefused)
{
    const QByteArray before = Contents(recording());
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(symlink(recording().toLocal8Bit().constData(), directory.filePath("link.vcd").toLocal8Bit().constData()), 0);
    // Three names for the same file are tried: the plain path, the path with ./ in it, and a
    // symbolic link. Each must be refused with exit code 2 and leave the recording byte for byte
    // the same.
    for (const QString &trace : {recording(), directory.filePath("./kit.rec"), directory.filePath("link.vcd")}) {
        SCOPED_TRACE(trace.toStdString());
        const ToolRun run = RunTool({"--replay", recording(), "--trace", trace});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "encoder-setup: The pin trace \"" + trace.toStdString() +
                               "\" would overwrite the recording \"" + recording().toStdString() +
                               "\": choose another file.\n");
        EXPECT_EQ(Contents(recording()), before);
    }
}

TEST_F(ReplayCommand, RecordingWhileReplayingIsRefused)
{
    const ToolRun run = RunTool({"--replay", recording(), "--record", directory.filePath("new.rec"), "--trace",
                             directory.filePath("kit.vcd")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "encoder-setup: --record does not go with --replay: a replay drives no kit to record.\n");
    // The refusal comes before anything is created: neither the new recording nor the trace exists
    // afterwards.
    EXPECT_FALSE(QFile::exists(directory.filePath("new.rec")));
    EXPECT_FALSE(QFile::exists(directory.filePath("kit.vcd")));
}

TEST_F(ReplayCommand, AFifoIsRefusedInsteadOfWaitedOn)
{
    const QString fifo = directory.filePath(QStringLiteral("pipe.rec"));
    // Opening a FIFO for reading would block until a writer appears; a hang would reach the 60 s
    // limit and give -1 instead of the expected 1.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const ToolRun run = RunTool({"--replay", fifo, "--trace", directory.filePath("kit.vcd")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "The recording \"" + fifo.toStdString() + "\" is not a regular file.\n");
}

TEST_F(ReplayCommand, AGoodReplaySaysWhatItDid)
{
    const ToolRun run = RunTool({"--replay", recording(), "--trace", directory.filePath("kit.vcd")});
    EXPECT_EQ(run.exitCode, 0);
    // The count of 2 streams and the kit serial come from the contents of the sample recording.
    EXPECT_EQ(run.out, "Replayed 2 streams sent to kit FT1X2Y3ZB into \"" +
                           directory.filePath("kit.vcd").toStdString() + "\".\n");
    EXPECT_EQ(run.err, "");
}

} // namespace

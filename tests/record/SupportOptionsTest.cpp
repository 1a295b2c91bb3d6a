// The entry's support options as the technician types them.
#include "app/SupportOptions.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <ostream>

namespace {

// bench goes to ReadSupportOptions as its bench argument. driver, record and replay are checked
// only for accepted cases; error is checked always.
struct OptionCase {
    const char *name;
    QStringList arguments;
    bool bench;
    bool accepted;
    DriverChoice driver;
    const char *record;
    const char *replay;
    const char *error;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const OptionCase &c, std::ostream *out) { *out << c.name; }

class SupportOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(SupportOptionsTest, AreReadOrRefusedWithAReason)
{
    const OptionCase &c = GetParam();
    QCommandLineParser parser;
    AddSupportOptions(parser);
    // Qt's parse must accept every case, so each refusal tested comes from ReadSupportOptions. The
    // program name goes first because the parser skips the first element.
    ASSERT_TRUE(parser.parse(QStringList{"encoder-setup"} + c.arguments)) << parser.errorText().toStdString();

    SupportOptions options;
    QString error;
    EXPECT_EQ(ReadSupportOptions(parser, c.bench, &options, &error), c.accepted);

    // Because the error is compared in every case, accepted cases must leave it empty.
    EXPECT_EQ(error.toStdString(), c.error);
    if (c.accepted) {
        EXPECT_EQ(options.driver, c.driver);
        EXPECT_EQ(options.recordFile.toStdString(), c.record);
        EXPECT_EQ(options.replayFile.toStdString(), c.replay);
        // series must be true exactly when --series is among the arguments.
        EXPECT_EQ(options.series, c.arguments.contains(QStringLiteral("--series")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SupportOptionsTest,
    testing::Values(
        OptionCase{"None", {}, false, true, DriverChoice::Auto, "", "", ""},
        OptionCase{"D2xx", {"--driver", "d2xx"}, false, true, DriverChoice::D2xx, "", "", ""},
        OptionCase{"LibftdiAndRecord", {"--driver=libftdi", "--record", "kit.rec"}, false, true,
                   DriverChoice::Libftdi, "kit.rec", "", ""},
        OptionCase{"RecordOnTheBench", {"--record", "bench.rec"}, true, true, DriverChoice::Auto, "bench.rec", "", ""},
        OptionCase{"Replay", {"--replay", "kit.rec"}, false, true, DriverChoice::Auto, "", "kit.rec", ""},
        OptionCase{"UnknownDriver", {"--driver", "ftd2xx"}, false, false, DriverChoice::Auto, "", "",
                   "Unknown driver \"ftd2xx\": use libftdi, d2xx or auto."},
        OptionCase{"RecordsServer", {"--records", "postgresql://station@records.plant.local/production"}, false, true,
                   DriverChoice::Auto, "", "", ""},
        OptionCase{"Series", {"--series"}, false, true, DriverChoice::Auto, "", "", ""},
        // Found by the options fuzz target: refused without a word before.
        OptionCase{"RecordsWithoutUrl", {"--records", ""}, false, false, DriverChoice::Auto, "", "",
                   "--records needs a server URL: postgresql://user@host:port/database or postgresql:///?service=NAME."},
        OptionCase{"RecordsServerWithPassword", {"--records", "postgresql://station:pw@records.plant.local/production"},
                   false, false, DriverChoice::Auto, "", "",
                   "The records URL carries a password. Passwords are never given on the command line or kept in the "
                   "settings: put it in PostgreSQL's password file (~/.pgpass, mode 0600) or service file "
                   "(~/.pg_service.conf) instead."},
        OptionCase{"ReplayOnTheBench", {"--replay", "kit.rec"}, true, false, DriverChoice::Auto, "", "",
                   "--replay runs without the window: it does not go with --bench."},
        OptionCase{"RecordWhileReplaying", {"--replay", "kit.rec", "--record", "new.rec"}, false, false,
                   DriverChoice::Auto, "", "", "--record does not go with --replay: a replay drives no kit to record."}),
    [](const auto &info) { return std::string(info.param.name); });

// The pin trace never goes over the recording it comes from or goes with.
TEST(CheckTraceFile, RefusesEveryNameOfTheRecordingAndNothingElse)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString recording = directory.filePath(QStringLiteral("kit.rec"));
    {
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(recording, directory.filePath(QStringLiteral("symlink.vcd"))));
    // A hard link has its own path, so resolving names cannot match it to the recording; only the
    // file's identity can.
    ASSERT_EQ(link(recording.toLocal8Bit().constData(), directory.filePath("hardlink.vcd").toLocal8Bit().constData()), 0);
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("sub")));

    // Four names of the recording are refused: the path, a way through sub/.., a symbolic link and
    // a hard link. Another file and an empty name are accepted.
    const std::pair<QString, bool> cases[] = {
        {recording, false},
        {directory.path() + QStringLiteral("/sub/../kit.rec"), false},
        {directory.filePath(QStringLiteral("symlink.vcd")), false},
        {directory.filePath(QStringLiteral("hardlink.vcd")), false},
        {directory.filePath(QStringLiteral("kit.vcd")), true},
        {QString(), true},
    };
    // Every name is tried with the recording as the file being replayed and as the file being
    // recorded; only one of the two is set in each pass.
    for (const bool replaying : {true, false}) {
        SupportOptions options;
        (replaying ? options.replayFile : options.recordFile) = recording;
        for (const auto &[trace, accepted] : cases) {
            QString error;
            EXPECT_EQ(CheckTraceFile(trace, options, &error), accepted) << trace.toStdString();
            // The error must be empty exactly when the name is accepted.
            EXPECT_EQ(error.isEmpty(), accepted) << error.toStdString();
        }
    }
    // A recording not yet made, named another way.
    SupportOptions options;
    // new.rec does not exist, so there is no file to compare with; the name through sub/.. must
    // still be refused.
    options.recordFile = directory.filePath(QStringLiteral("new.rec"));
    QString error;
    EXPECT_FALSE(CheckTraceFile(directory.path() + QStringLiteral("/sub/../new.rec"), options, &error));
}

} // namespace

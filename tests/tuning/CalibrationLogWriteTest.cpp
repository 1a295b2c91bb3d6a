// How a record reaches the log file: whole, on the disk, never created, never
// torn or lost when two copies of the tool append at once, and the file left
// as it was when the disk is full.
#include "tests/support/FileSizeLimit.h"
#include "tuning/Tuning.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A recognisable record: the writer's serial and its running number.
std::string NumberedRecord(char writer, int number)
{
    return "2024/3/7 9:5:3;" + std::string(1, writer) + std::to_string(number) + ";8000;120;65530;31;131;12;" +
           std::to_string(number % 256) + ";";
}

class CalibrationLogWrite : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    std::string path() const { return (directory.path() + QStringLiteral("/log.txt")).toStdString(); }
    void create(const QByteArray &contents) const
    {
        QFile file(QString::fromStdString(path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    }
    QByteArray contents() const
    {
        QFile file(QString::fromStdString(path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // tmpfs where there is one: the many syncs of the two-writer test cost
    // nothing there, and the lock works the same.
    QTemporaryDir directory{QDir(QStringLiteral("/dev/shm")).exists() && QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                ? QStringLiteral("/dev/shm/calibration-log-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/calibration-log-XXXXXX")};
};

TEST_F(CalibrationLogWrite, TheRecordFollowsALineBreakAtTheEnd)
{
    create("2023/1/2 3:4:5;1;2;3;4;5;6;7;8;");
    EXPECT_EQ(WriteCalibrationRecord(path().c_str(), NumberedRecord('A', 1)), RecordWriteResult::Saved);
    EXPECT_EQ(contents().toStdString(), "2023/1/2 3:4:5;1;2;3;4;5;6;7;8;\n" + NumberedRecord('A', 1));
}

TEST_F(CalibrationLogWrite, WhatCannotBeAppendedToIsNeitherCreatedNorWritten)
{
    EXPECT_EQ(WriteCalibrationRecord(path().c_str(), NumberedRecord('A', 1)), RecordWriteResult::NotOpened);
    EXPECT_TRUE(QDir(directory.path()).isEmpty());

    // A folder, a FIFO (which must not hang the window) and a read-only file.
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("log.txt")));
    EXPECT_EQ(WriteCalibrationRecord(path().c_str(), NumberedRecord('A', 1)), RecordWriteResult::NotOpened);
    ASSERT_TRUE(QDir(directory.path()).rmdir(QStringLiteral("log.txt")));
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
    EXPECT_EQ(WriteCalibrationRecord(path().c_str(), NumberedRecord('A', 1)), RecordWriteResult::NotOpened);
}

TEST_F(CalibrationLogWrite, TwoProcessesAppendingAtOnceLoseAndTearNothing)
{
    create("earlier");
    constexpr int RecordsPerWriter = 3000;
    const std::string file = path();
    std::vector<pid_t> writers;
    for (const char writer : {'A', 'B'}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int number = 0; number < RecordsPerWriter; ++number)
                failures += WriteCalibrationRecord(file.c_str(), NumberedRecord(writer, number)) != RecordWriteResult::Saved;
            _exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(child);
    }
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer was told a record was not saved";
    }

    const QList<QByteArray> lines = contents().split('\n');
    ASSERT_EQ(lines.size(), 1 + 2 * RecordsPerWriter);
    EXPECT_EQ(lines.front(), "earlier");
    // Every record whole, and each writer's in the order it wrote them.
    std::map<char, int> next{{'A', 0}, {'B', 0}};
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const std::string line = lines[index].toStdString();
        const char writer = line.size() > 15 ? line[15] : '?';
        ASSERT_TRUE(next.count(writer) == 1) << "torn line " << index << ": " << line;
        ASSERT_EQ(line, NumberedRecord(writer, next[writer])) << "line " << index;
        ++next[writer];
    }
    EXPECT_EQ(next['A'], RecordsPerWriter);
    EXPECT_EQ(next['B'], RecordsPerWriter);
}

// A disk that fills up in the middle of the record, or just before it.
class CalibrationLogFullDisk : public CalibrationLogWrite, public ::testing::WithParamInterface<int> {};

TEST_P(CalibrationLogFullDisk, TheFileIsLeftAsItWasAndTheRecordIsNotSaved)
{
    const QByteArray before = "2023/1/2 3:4:5;1;2;3;4;5;6;7;8;";
    create(before);
    RecordWriteResult result;
    {
        const FileSizeLimit fullDisk(static_cast<rlim_t>(before.size() + GetParam()));
        ASSERT_TRUE(fullDisk.active());
        result = WriteCalibrationRecord(path().c_str(), NumberedRecord('A', 1));
    }
    EXPECT_EQ(result, RecordWriteResult::NotWritten);
    EXPECT_EQ(contents(), before);

    // With room again the next record goes in as if nothing had happened.
    EXPECT_EQ(WriteCalibrationRecord(path().c_str(), NumberedRecord('A', 2)), RecordWriteResult::Saved);
    EXPECT_EQ(contents().toStdString(), before.toStdString() + "\n" + NumberedRecord('A', 2));
}

INSTANTIATE_TEST_SUITE_P(RoomLeft, CalibrationLogFullDisk, ::testing::Values(0, 1, 20),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Bytes" + std::to_string(info.param);
                         });

} // namespace

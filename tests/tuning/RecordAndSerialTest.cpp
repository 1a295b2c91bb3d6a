/*
 * Checks the tuning helpers that build and store a calibration record: the record's text, how a
 * serial entry becomes the serial number, which entries are refused, and the replaceable source of
 * local time. A record is a local timestamp, the serial number and the CalibrationTrackCount
 * values, each field closed by a semicolon. The file tests change the working directory, because
 * the log file is named without a path. They also install a fixed time source, so the appended
 * text is known exactly.
 */
#include "tuning/Tuning.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

namespace {

// Fills only the calendar fields, using tm's offsets (years since 1900, months from 0), and leaves
// the rest zero; nothing normalises the result, so 2024 gives tm_year 124.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(FormatCalibrationRecord, DecimalFieldsWithoutPaddingEachValueClosedBySemicolon)
{
    const std::uint16_t values[CalibrationTrackCount] = {8000, 120, 65530, 31, 131, 12, 250};
    // No field is zero-padded: minute 5 and second 3 print as "5" and "3", and each of the seven
    // values ends with its own semicolon, the last one included.
    EXPECT_EQ(FormatCalibrationRecord(LocalTime(2024, 3, 7, 9, 5, 3), "123456789", values),
              "2024/3/7 9:5:3;123456789;8000;120;65530;31;131;12;250;");
}

TEST(FormatCalibrationRecord, LargestFieldsAndZeroValues)
{
    const std::uint16_t values[CalibrationTrackCount] = {65535, 0, 0, 0, 255, 0, 0};
    // Second 60 stays as given, and 65535 and 255 print in full.
    EXPECT_EQ(FormatCalibrationRecord(LocalTime(1999, 12, 31, 23, 59, 60), "0", values),
              "1999/12/31 23:59:60;0;65535;0;0;0;255;0;0;");
}

TEST(SerialFromEntry, EightCharactersGetTheLeadingOneOthersStayAsTyped)
{
    // Only an entry of exactly eight characters gets a leading 1, so "12345678" becomes
    // "112345678"; an empty entry becomes "0", and entries of seven or nine characters pass
    // unchanged.
    const std::pair<QString, std::string> cases[] = {
        {QString(), "0"},
        {QStringLiteral("12345678"), "112345678"},
        {QStringLiteral("ABCDEFGH"), "1ABCDEFGH"},  // no test for digits
        {QStringLiteral("1234567"), "1234567"},
        {QStringLiteral("123456789"), "123456789"},
        {QStringLiteral("0"), "0"},
        {QStringLiteral("7"), "7"},
    };
    for (const auto &[entry, serial] : cases)
        EXPECT_EQ(SerialFromEntry(entry), serial) << entry.toStdString();
}

TEST(SerialEntryAcceptable, RefusesTheRecordSeparatorAndControlCharacters)
{
    // The semicolon closes each record field, so an entry holding one is refused, as are newline,
    // tab, carriage return and 0x7F; spaces, hyphens and the empty entry pass.
    const std::pair<QString, bool> cases[] = {
        {QString(), true},
        {QStringLiteral("12345678"), true},
        {QStringLiteral("AB 12-x"), true},
        {QStringLiteral("1234;678"), false},
        {QStringLiteral(";"), false},
        {QStringLiteral("1234\n5678"), false},
        {QStringLiteral("12\t34"), false},
        {QStringLiteral("12\r"), false},
        {QString(QChar(0x7F)), false},
    };
    for (const auto &[entry, acceptable] : cases)
        EXPECT_EQ(SerialEntryAcceptable(entry), acceptable) << entry.toStdString();
}

TEST(CurrentLocalTime, FollowsTheInstalledSourceUntilItIsRemoved)
{
    SetLocalTimeSource([] { return LocalTime(2024, 3, 7, 9, 5, 3); });
    EXPECT_EQ(CurrentLocalTime().tm_year, 124);
    EXPECT_EQ(CurrentLocalTime().tm_min, 5);
    // An empty function removes the installed source and brings back the system local time; only
    // the year is compared, since minutes can change between the two readings.
    SetLocalTimeSource({});
    const std::time_t now = std::time(nullptr);
    std::tm expected{};
    localtime_r(&now, &expected);
    EXPECT_EQ(CurrentLocalTime().tm_year, expected.tm_year);
}

// The log file is written in the working directory: each test runs in a
// temporary one.
class CalibrationLogFile : public ::testing::Test {
protected:
    // The tracks and the serial number are set here because AppendCalibrationRecord takes them
    // from these globals, as the expected text shows.
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(directory.path()));
        SetLocalTimeSource([] { return LocalTime(2024, 3, 7, 9, 5, 3); });
        const std::uint16_t values[CalibrationTrackCount] = {8000, 120, 65530, 31, 131, 12, 250};
        for (int track = 0; track < CalibrationTrackCount; ++track)
            CalibrationTracks[track].lastValue = values[track];
        SerialNumber = "123456789";
    }
    // Without restoring both, later tests would keep the fixed time and a working directory that
    // QTemporaryDir deletes.
    void TearDown() override
    {
        SetLocalTimeSource({});
        QDir::setCurrent(previous);
    }
    static QByteArray Contents()
    {
        QFile file(QString::fromLatin1(CalibrationLogFileName));
        // A missing file yields a marker text that can never equal an expected record, so the test
        // fails instead of passing as if the file were empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void WriteFile(const QByteArray &contents)
    {
        QFile file(QString::fromLatin1(CalibrationLogFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir directory;
    QString previous;
};

TEST_F(CalibrationLogFile, RecordIsAppendedOnANewLineAfterWhatTheFileHolds)
{
    // The earlier record has no trailing line break; the append adds one before the new record and
    // leaves none after it.
    WriteFile("2023/1/2 3:4:5;1;2;3;4;5;6;7;8;");
    AppendCalibrationRecord();
    EXPECT_EQ(Contents(), QByteArray("2023/1/2 3:4:5;1;2;3;4;5;6;7;8;\n"
                                     "2024/3/7 9:5:3;123456789;8000;120;65530;31;131;12;250;"));
    // A second append keeps the first record and carries the serial number as it stands at the
    // moment of appending.
    SerialNumber = "0";
    AppendCalibrationRecord();
    EXPECT_TRUE(Contents().endsWith(";250;\n2024/3/7 9:5:3;0;8000;120;65530;31;131;12;250;"));
}

TEST_F(CalibrationLogFile, AnEmptyFileGetsALineBreakFirst)
{
    // Even an empty file gets the line break, so the file then begins with an empty line.
    WriteFile("");
    AppendCalibrationRecord();
    EXPECT_EQ(Contents(), QByteArray("\n2024/3/7 9:5:3;123456789;8000;120;65530;31;131;12;250;"));
}

} // namespace

// CSV export: what a spreadsheet opening the file gets.
#include "records/RecordCsv.h"
#include "records/RecordStore.h"
#include "tests/records/RecordSamples.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>
#include <QTemporaryDir>

namespace {
struct TextCase {
    const char *name;
    const char *text;
    const char *expected;
};

std::ostream &operator<<(std::ostream &out, const TextCase &value) { return out << value.name; }

class CsvFieldTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CsvFieldTest, IsQuotedOnlyWhereItMustBe)
{
    EXPECT_EQ(CsvField(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldTest,
                         ::testing::Values(TextCase{"plain", "100000001", "100000001"},
                                           TextCase{"comma", "RK40, RK41", "\"RK40, RK41\""},
                                           TextCase{"quote", "the \"new\" set", "\"the \"\"new\"\" set\""},
                                           TextCase{"lineBreak", "two\nlines", "\"two\nlines\""},
                                           TextCase{"carriageReturn", "a\rb", "\"a\rb\""},
                                           TextCase{"semicolon", "Anna;Bo", "\"Anna;Bo\""},
                                           TextCase{"empty", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

class InertTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(InertTextTest, StartsNoFormula)
{
    EXPECT_EQ(InertText(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, InertTextTest,
                         ::testing::Values(TextCase{"equals", "=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
                                           TextCase{"plus", "+1+1", "'+1+1"},
                                           TextCase{"minus", "-2+3", "'-2+3"},
                                           TextCase{"at", "@SUM(A1)", "'@SUM(A1)"},
                                           TextCase{"tabThenFormula", "\t=1", "'\t'=1"},
                                           TextCase{"carriageReturn", "\r=1", "'\r'=1"},
                                           TextCase{"equalsInside", "a=b", "a=b"},
                                           TextCase{"afterASemicolon", "Anna;=2+3;", "Anna;'=2+3;"},
                                           TextCase{"afterACommaAndBlanks", "x, -1", "x, '-1"},
                                           TextCase{"afterALineBreak", "a\n@SUM(A1)", "a\n'@SUM(A1)"},
                                           TextCase{"blanksFirst", "  +1", "  '+1"},
                                           TextCase{"digits", "100000001", "100000001"},
                                           TextCase{"empty", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

class TextCellTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextCellTest, StaysTextAndStartsNoFormulaInside)
{
    EXPECT_EQ(TextCell(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, TextCellTest,
                         ::testing::Values(TextCase{"leadingZeros", "0042", "=\"0042\""},
                                           TextCase{"exponent", "1E5", "=\"1E5\""},
                                           TextCase{"formulaIsOnlyText", "=cmd|' /C calc'!A0", "=\"=cmd|' /C calc'!A0\""},
                                           TextCase{"quote", "a\"b", "=\"a\"\"b\""},
                                           TextCase{"formulaAfterASemicolon", "7;=2+3", "=\"7;'=2+3\""},
                                           TextCase{"empty", "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CsvSeparator, FollowsTheLocalesDecimalPoint)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(DefaultCsvSeparator(), QLatin1Char(';'));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(DefaultCsvSeparator(), QLatin1Char(','));
    QLocale::setDefault(before);
}

class CsvExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        ProductionRecord first = SampleRecord(QStringLiteral("100000001"), ResultPass, At(8, 0), QStringLiteral("B1"));
        first.recordId = QStringLiteral("11111111-1111-1111-1111-111111111111");
        first.toolVersion = QStringLiteral("1.0.0");
        ProductionRecord second = SampleRecord(QStringLiteral("=cmd|' /C calc'!A0"), ResultFail, At(8, 30), QStringLiteral("B1"));
        second.recordId = QStringLiteral("22222222-2222-2222-2222-222222222222");
        second.operatorName = QStringLiteral("O'Brien, \"Pat\"");
        second.toolVersion = QStringLiteral("1.0.0");
        ProductionRecord otherBatch = SampleRecord(QStringLiteral("100000003"), ResultPass, At(9, 0), QStringLiteral("B2"));
        ProductionRecord nextDay = SampleRecord(QStringLiteral("100000004"), ResultPass, At(9, 0).addDays(1), QStringLiteral("B1"));
        for (const ProductionRecord &record : {nextDay, second, first, otherBatch})
            ASSERT_TRUE(store.add(record, &error)) << error.toStdString();
    }

    std::string exported(const RecordFilter &filter, QChar separator = QLatin1Char(','))
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        EXPECT_TRUE(store.exportCsv(filter, buffer, &error, separator)) << error.toStdString();
        return buffer.data().toStdString();
    }

    QTemporaryDir folder;
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
};

const std::string ByteOrderMark = "\xEF\xBB\xBF";
const std::string Header = "record_id,time_utc,bench,kit_serial,operator,batch,encoder_family,serial_number,set_name,"
                           "set_hash,result,reason,parameters,DGAIN,DOFFS,DOFFC,DPH,AGAIN,AOFFS,AOFFC,tool_version\r\n";
const std::string Hash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST_F(CsvExportTest, ADayOfOneBatchComesOutOldestFirstQuotedAndInert)
{
    RecordFilter filter;
    filter.batchId = QStringLiteral("B1");
    filter.fromUtc = At(0, 0, 0).addMSecs(-250);
    filter.toUtc = filter.fromUtc.addDays(1);
    EXPECT_EQ(exported(filter),
              ByteOrderMark + Header +
                  "11111111-1111-1111-1111-111111111111,2026-12-17T08:00:00.250Z,station-7,\"=\"\"BENCH0001B\"\"\",Anna,"
                  "\"=\"\"B1\"\"\",\"RK40, RK41\",\"=\"\"100000001\"\"\",RK40 1024 standard," + Hash + ",PASS,,"
                  "\"resolution=1024/1024/ok; direction=Standard/-/not read\",8000,120,65530,31,131,12,250,1.0.0\r\n"
                  "22222222-2222-2222-2222-222222222222,2026-12-17T08:30:00.250Z,station-7,\"=\"\"BENCH0001B\"\"\","
                  "\"O'Brien, \"\"Pat\"\"\",\"=\"\"B1\"\"\",\"RK40, RK41\",\"=\"\"=cmd|' /C calc'!A0\"\"\",RK40 1024 standard," +
                  Hash + ",FAIL,direction: not read,\"resolution=1024/1024/ok; direction=Standard/-/not read\",,,,,,,,"
                  "1.0.0\r\n");
}

TEST_F(CsvExportTest, ASemicolonFileForASpreadsheetThatSplitsOnSemicolons)
{
    RecordFilter filter;
    filter.batchId = QStringLiteral("B2");
    const std::string text = exported(filter, QLatin1Char(';'));
    ASSERT_EQ(text.substr(0, ByteOrderMark.size()), ByteOrderMark);
    const std::string header = text.substr(ByteOrderMark.size(), text.find("\r\n") - ByteOrderMark.size());
    EXPECT_EQ(header.substr(0, 30), "record_id;time_utc;bench;kit_s");
    EXPECT_NE(text.find(";\"=\"\"100000003\"\"\";"), std::string::npos) << text;
    EXPECT_NE(text.find(";\"RK40, RK41\";"), std::string::npos) << "a comma inside a field is harmless: " << text;
}

TEST_F(CsvExportTest, ATimeRangeTakesItsStartAndLeavesItsEnd)
{
    RecordFilter filter;
    filter.fromUtc = At(8, 30);
    filter.toUtc = At(9, 0);
    const std::string text = exported(filter);
    EXPECT_EQ(text.substr(0, ByteOrderMark.size() + Header.size()), ByteOrderMark + Header);
    EXPECT_NE(text.find("22222222-2222-2222-2222-222222222222"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

TEST_F(CsvExportTest, AFullDeviceIsReported)
{
    QByteArray small;
    QBuffer readOnly(&small);
    readOnly.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_FALSE(store.exportCsv({}, readOnly, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Writing the CSV file failed"))) << error.toStdString();
}
} // namespace

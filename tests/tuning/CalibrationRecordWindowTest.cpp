// The record of a concluded run as the technician meets it in the tool: a full
// disk says plainly that nothing was saved (the values stay in the log to copy),
// and closing the window before the serial number is entered asks first.
#include "tests/support/FileSizeLimit.h"
#include "tests/tuning/TuningFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <ostream>
#include <string>

namespace {

constexpr std::uint16_t Results[CalibrationTrackCount] = {8000, 120, 65530, 31, 131, 12, 250};
const std::string Record = "2024/3/7 9:5:3;112345678;8000;120;65530;31;131;12;250;";

class CalibrationRecordInTheTool : public TuningFixture {
protected:
    // A run concluded on Results, the serial prompt showing.
    TForm1 &concluded()
    {
        TForm1 &form = startWithEncoder();
        freezeCalibration();
        setResults(Results);
        form.Button13Click(form.Button13);
        EXPECT_GT(tickCalibrationUntilConcluded(), 0);
        return form;
    }
    void enterSerial(const char *serial)
    {
        Form1->Edit5->setText(QString::fromLatin1(serial));
        Form1->Button17Click(Form1->Button17);
    }

    // Answers the next question box with `button`, noting its text.
    void answerNextQuestion(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, &answerer, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            question = box->text();
            writingTickRanDuringQuestion = Form1->Timer2->Enabled();
            box->button(button)->click();
        });
    }

    QObject answerer;
    QString question;
    // Whether the calibration timer could fire while the question waited.
    bool writingTickRanDuringQuestion = false;
};

TEST_F(CalibrationRecordInTheTool, AFullDiskLeavesTheFileAsItWasAndSaysTheRecordWasNotSaved)
{
    TForm1 &form = concluded();
    const QByteArray earlier = "2023/11/2 14:30:0;100000001;8001;119;65531;30;130;12;251;";
    createLogFile(earlier);
    enterSerial("12345678");
    {
        const FileSizeLimit fullDisk(static_cast<rlim_t>(earlier.size() + 10));
        ASSERT_TRUE(fullDisk.active());
        tickCalibration();
    }
    EXPECT_EQ(logContents(), earlier);
    const QStringList lines = memo3Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], "Errore di scrittura su RN40_PAR_Block_NOW.txt: record non salvato");
    EXPECT_EQ(lines.back().toStdString(), Record);
    EXPECT_FALSE(form.Timer2->Enabled());
}

TEST_F(CalibrationRecordInTheTool, ClosingWhileTheSerialIsAwaitedAsksAndNoKeepsEverything)
{
    TForm1 &form = concluded();
    createLogFile("");
    form.show();
    answerNextQuestion(QMessageBox::No);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(question.contains(QStringLiteral("non vengono salvati")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(IsShown(form.Panel7));
    EXPECT_TRUE(form.Timer2->Enabled());

    // The run goes on to its record.
    enterSerial("12345678");
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), "\n" + Record);
}

struct CloseAfterOkCase {
    const char *name;
    QMessageBox::StandardButton answer;
};

void PrintTo(const CloseAfterOkCase &c, std::ostream *out) { *out << c.name; }

class CloseAfterOk : public CalibrationRecordInTheTool, public ::testing::WithParamInterface<CloseAfterOkCase> {};

// OK pressed, the record not yet written: the writing tick reads the values
// it records, so closing now would lose them.
TEST_P(CloseAfterOk, AsksAndWritesNothingUnlessTheWindowStays)
{
    const bool stays = GetParam().answer == QMessageBox::No;
    TForm1 &form = concluded();
    createLogFile("");
    form.show();
    enterSerial("12345678");
    ASSERT_FALSE(IsShown(form.Panel7));
    answerNextQuestion(GetParam().answer);

    EXPECT_EQ(form.close(), !stays);
    EXPECT_TRUE(question.contains(QStringLiteral("record non \u00E8 ancora scritto")));
    EXPECT_TRUE(question.contains(QStringLiteral("non vengono salvati")));
    EXPECT_EQ(form.isVisible(), stays);
    // The question's event loop must not let the tick write what "Yes" drops.
    EXPECT_FALSE(writingTickRanDuringQuestion);
    EXPECT_EQ(logContents(), "");
    if (!stays)
        return;
    EXPECT_TRUE(form.Timer2->Enabled());
    // The window stayed: the next tick writes the record with the serial entered.
    tickCalibration();
    EXPECT_EQ(logContents().toStdString(), "\n" + Record);
    EXPECT_FALSE(form.Timer2->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseAfterOk,
                         ::testing::Values(CloseAfterOkCase{"Yes", QMessageBox::Yes},
                                           CloseAfterOkCase{"No", QMessageBox::No}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CalibrationRecordInTheTool, NothingIsAskedWhenNoRecordIsPending)
{
    TForm1 &form = startWithEncoder();
    freezeCalibration();
    setResults(Results);
    form.show();
    form.Button13Click(form.Button13);
    tickCalibration(3);  // running, not concluded
    answerNextQuestion(QMessageBox::No);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(question.isEmpty());
}

} // namespace

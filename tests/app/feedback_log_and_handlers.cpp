// What the user sees while and after handlers run: the message log on
// standard error and in its viewer, the wait cursor, clicks given while the
// window was busy, and the dialog for a number that is not one.
#include "app/LogViewer.h"
#include "window/MessageLog.h"
#include "kit/Sleep.h"
#include "tests/support/ToolFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

class FeedbackTest : public ToolFixture {
protected:
    // Pending events are processed first, so a dialog that was just opened counts as visible. The
    // count is reset on every call, and the last visible box among the window's children is
    // returned, or null if there is none.
    static QMessageBox *openErrorDialogs(int *count)
    {
        QCoreApplication::processEvents();
        *count = 0;
        QMessageBox *found = nullptr;
        for (QMessageBox *box : Form1->findChildren<QMessageBox *>())
            if (box->isVisible()) {
                ++*count;
                found = box;
            }
        return found;
    }
    void typeResolution(const QString &text)
    {
        Form1->Edit2->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        // sendEvent delivers the Return key synchronously, so the entry's handler and any dialog
        // it opens have run before this returns.
        QApplication::sendEvent(Form1->Edit2, &enter);
    }
    // A click on a button as the window system delivers it: queued, handled
    // when the event loop next runs.
    static void queueClick(QWidget *button)
    {
        const QPointF centre = QRectF(button->rect()).center();
        const QPointF global = button->mapToGlobal(centre);
        // A click needs both the press and the release at the same point; the position is local to
        // the button, with the global point derived from it.
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        // On release no button is still held, hence NoButton.
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
};

TEST_F(FeedbackTest, EveryLogLineAlsoGoesToStandardErrorWithATimeStamp)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    // The one-shot Write failure makes Button4's status read log an error line, captured here
    // together with the directly appended line.
    failNext(bench::DriverOp::Write, ft::IoError);

    ::testing::internal::CaptureStderr();
    form.Button4->click();
    // A line appended straight to Memo3 must also reach standard error with the same prefix.
    form.Memo3->Append(QStringLiteral("Taratura attivata"));
    const std::string errors = ::testing::internal::GetCapturedStderr();

    // The pattern is anchored at the start or after a newline, so the stamp begins its line: date,
    // time, three millisecond digits, then the program name.
    EXPECT_THAT(errors, ContainsRegex("(^|\n)[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} "
                                      "encoder-setup: Error: I/O error using SPI_WriteBytes\n"));
    EXPECT_THAT(errors, ContainsRegex("encoder-setup: Taratura attivata\n"));
}

TEST_F(FeedbackTest, TheTimeStampIsTheLocalTimeToTheMillisecond)
{
    // Worked case: 6:05:04 and 32 ms is written zero-padded as 06:05:04.032.
    const QDateTime when(QDate(2026, 12, 17), QTime(6, 5, 4, 32));
    EXPECT_EQ(TimeStampedLogLine(when, QStringLiteral("No error using SPI_ReadBytes")),
              QStringLiteral("2026-12-17 06:05:04.032 encoder-setup: No error using SPI_ReadBytes"));
}

TEST_F(FeedbackTest, TheWindowsContextMenuOpensTheLogWhichKeepsLinesTheLogsPageCleared)
{
    TForm1 &form = startTool();
    ::testing::internal::CaptureStderr();
    ReportDriverStatus(ft::DeviceNotFound, "FT_OpenEx");
    // The log page is cleared after the report, yet the viewer below must still hold the line; the
    // captured standard error is thrown away.
    form.Memo3->Clear();
    ::testing::internal::GetCapturedStderr();

    // With ActionsContextMenu, the form's actions are its right-click menu in this order, so the
    // first action is the message log.
    ASSERT_EQ(form.contextMenuPolicy(), Qt::ActionsContextMenu);
    // The message log first, then the kit check, the series, the records, several kits, the kit chooser and About.
    QStringList entries;
    for (const QAction *action : form.actions())
        entries << action->text();
    ASSERT_EQ(entries, (QStringList{QStringLiteral("Message log…"), QStringLiteral("Kit check…"),
                                    QStringLiteral("Series set-up…"), QStringLiteral("Production records…"),
                                    QStringLiteral("Several kits at once…"), QStringLiteral("Kit"),
                                    QStringLiteral("About encoder-setup…")}));
    QAction *entry = form.actions().front();
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    entry->trigger();

    auto *viewer = form.findChild<QDialog *>(QStringLiteral("MessageLogDialog"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_THAT(viewer->findChild<QPlainTextEdit *>()->toPlainText().toStdString(),
                HasSubstr("encoder-setup: Error: device not found using FT_OpenEx"));

    // Switching the language renames the menu entry and retitles the viewer that is already open.
    form.Image15->OnClick();
    EXPECT_EQ(entry->text(), QStringLiteral("Registro messaggi…"));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Registro messaggi"));
}

TEST_F(FeedbackTest, TheLogIsSavedToAFileAndAnUnwritableFileIsSaidSo)
{
    startTool();
    ::testing::internal::CaptureStderr();
    ReportDriverStatus(ft::IoError, "SPI_WriteBytes");
    ::testing::internal::GetCapturedStderr();
    // The temporary folder is removed when it goes out of scope.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));

    QString error;
    ASSERT_TRUE(SaveMessageLog(path, &error)) << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_THAT(saved.readAll().toStdString(), HasSubstr("encoder-setup: Error: I/O error using SPI_WriteBytes\n"));

    // A path through folders that do not exist makes the save return false and fill in the error
    // text.
    EXPECT_FALSE(SaveMessageLog(folder.filePath(QStringLiteral("no/such/folder/log.txt")), &error));
    EXPECT_THAT(error.toStdString(), HasSubstr("Cannot write"));
}

TEST_F(FeedbackTest, AHandlerShowsTheWaitCursorForItsWholeLengthAndClicksGivenMeanwhileDoNotFire)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();
    ASSERT_TRUE(IsShown(form.Panel1));
    std::vector<int> cursorsDuringWaits;
    bool clickQueued = false;
    // This replaces real waits: it advances the bench clock by each wait, records the cursor shape
    // (-1 when there is no override), and queues a single click on the first wait.
    InstallSleepHandler([&](std::uint32_t milliseconds) {
        bench.clock().advanceBy(static_cast<bench::Nanos>(milliseconds) * bench::kNanosPerMilli);
        const QCursor *cursor = QApplication::overrideCursor();
        cursorsDuringWaits.push_back(cursor != nullptr ? cursor->shape() : -1);
        if (!clickQueued) {
            // The user, seeing nothing happen, clicks the diagnostics button.
            queueClick(form.Button6);
            clickQueued = true;
        }
    });

    // click() runs the handler synchronously; the queued click waits in the event queue until
    // processEvents, after the handler has returned.
    form.Button4->click();  // the status read waits between its steps
    QCoreApplication::processEvents();

    ASSERT_FALSE(cursorsDuringWaits.empty());
    for (int shape : cursorsDuringWaits)
        EXPECT_EQ(shape, Qt::WaitCursor);
    // The wait cursor is removed once the handler ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(IsShown(form.Panel1)) << "the click given while busy did not switch the page";
    EXPECT_FALSE(IsShown(form.Panel2));

    // The same click given while the window is idle does switch it.
    queueClick(form.Button6);
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsShown(form.Panel2));
}

TEST_F(FeedbackTest, ANumberThatIsNoneGetsOneDialogOfTheWindowInItsLanguage)
{
    attachLineEncoder();
    TForm1 &form = startAndConnect();

    typeResolution(QStringLiteral("abc"));
    int open = 0;
    QMessageBox *box = openErrorDialogs(&open);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(open, 1);
    // The dialog is parented to the form, which is what lets openErrorDialogs find it among the
    // form's children.
    EXPECT_EQ(box->parentWidget(), &form);
    EXPECT_EQ(box->text(), QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));

    // A second wrong entry while it is open: still one dialog, with the new text.
    form.Image15->OnClick();
    typeResolution(QStringLiteral("12x"));
    box = openErrorDialogs(&open);
    EXPECT_EQ(open, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("'12x' non è un valore intero valido"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Errore"));
}

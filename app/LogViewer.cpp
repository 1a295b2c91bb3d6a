/*
 * Keeps one message-log dialog, built on first use, and the action that opens it. Both are held
 * through QPointer, so either reads as null once deleted; a missing dialog is then rebuilt and a
 * missing action skipped. InstallLogViewer puts the action and Ctrl+L on the window's context
 * menu. ShowLogViewer fills the dialog with the whole history each time it is opened. Its Save
 * button writes the history through SaveMessageLog.
 */
#include "app/LogViewer.h"
#include "app/TextDialog.h"
#include "window/Language.h"

#include "window/Form1.h"
#include "window/MessageLog.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<QAction> showAction;
QPointer<QDialog> viewer;

// The language is checked on each call, so every text follows the language chosen at that moment.
QString Text(const char *english, const char *italian)
{
    return QString::fromUtf8(ItalianSelected() ? italian : english);
}

// A cancelled file dialog gives an empty path and nothing is written. The result, success or the
// error text, goes to the outcome label that BuildViewer named.
void SaveFromViewer()
{
    const QString path = QFileDialog::getSaveFileName(viewer, Text("Save the message log", "Salva il registro messaggi"),
                                                      QStringLiteral("encoder-setup-log.txt"));
    if (path.isEmpty())
        return;
    QString error;
    auto *outcome = viewer->findChild<QLabel *>(QStringLiteral("MessageLogOutcome"));
    if (SaveMessageLog(path, &error))
        outcome->setText(Text("Saved in %1", "Salvato in %1").arg(path));
    else
        outcome->setText(error);
}

QDialog *BuildViewer()
{
    const TextDialog frame = BuildTextDialog(Form1, QStringLiteral("MessageLog"), 640, 360);
    frame.text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *outcome = new QLabel(frame.dialog);
    outcome->setObjectName(QStringLiteral("MessageLogOutcome"));
    // The outcome label goes in front of the button row with stretch 1, so it takes the spare
    // width.
    frame.buttons->insertWidget(0, outcome, 1);
    frame.buttons->setStretch(1, 0); // the outcome takes the room instead
    QObject::connect(AddTextDialogButton(frame, QStringLiteral("MessageLogSave")), &QPushButton::clicked, frame.dialog,
                     SaveFromViewer);
    return frame.dialog;
}
} // namespace

void InstallLogViewer(TForm1 *form)
{
    // The form owns the action. With ActionsContextMenu the window's right-click menu lists the
    // form's actions, this one included. The retranslation at the end gives the action its first
    // text.
    showAction = new QAction(form);
    showAction->setObjectName(QStringLiteral("ShowMessageLog"));
    showAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    showAction->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(showAction, &QAction::triggered, form, ShowLogViewer);
    form->addAction(showAction);
    form->setContextMenuPolicy(Qt::ActionsContextMenu);
    RetranslateLogViewer();
}

// Does nothing before Form1 exists. Each opening replaces the whole text with the history, scrolls
// to the last line and clears an earlier save outcome.
void ShowLogViewer()
{
    if (Form1 == nullptr)
        return;
    if (viewer == nullptr)
        viewer = BuildViewer();
    RetranslateLogViewer();
    auto *lines = viewer->findChild<QPlainTextEdit *>(QStringLiteral("MessageLogText"));
    const QStringList &history = MessageLogHistory();
    lines->setPlainText(history.isEmpty() ? Text("(no message yet)", "(ancora nessun messaggio)")
                                          : history.join(QLatin1Char('\n')));
    lines->moveCursor(QTextCursor::End);
    viewer->findChild<QLabel *>(QStringLiteral("MessageLogOutcome"))->clear();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

// Truncates any existing file and writes every line as UTF-8, each ended by a newline. A short
// write, a failed flush or an error left after closing all count as failure, with the file's
// errorString as the reason.
bool SaveMessageLog(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        *error = Text("Cannot write %1: %2", "Impossibile scrivere %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray text;
    for (const QString &line : MessageLogHistory())
        text += line.toUtf8() + '\n';
    const bool written = file.write(text) == text.size();
    const bool flushed = file.flush();
    file.close();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        *error = Text("Cannot write %1: %2", "Impossibile scrivere %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The action can get its text before the dialog exists. The dialog's title and buttons are set
// only once it has been built.
void RetranslateLogViewer()
{
    if (showAction != nullptr)
        showAction->setText(Text("Message log…", "Registro messaggi…"));
    if (viewer == nullptr)
        return;
    viewer->setWindowTitle(Text("Message log", "Registro messaggi"));
    viewer->findChild<QPushButton *>(QStringLiteral("MessageLogSave"))->setText(Text("Save…", "Salva…"));
    viewer->findChild<QPushButton *>(QStringLiteral("MessageLogClose"))->setText(Text("Close", "Chiudi"));
}

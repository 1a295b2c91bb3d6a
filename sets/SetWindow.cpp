// "Save set...", "Load set..." and "Apply set" on the main page, and the
// window that shows a set or the table of an apply.
#include "sets/SetWindow.h"

#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "sets/SetApply.h"
#include "window/StatusLine.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

std::optional<ParameterSet> LoadedSet;

namespace {
SetSavePrompt SavePrompt;
SetOpenPrompt OpenPrompt;

const QString FileFilter = QStringLiteral("Parameter sets (*.json)");

std::optional<SetSaveChoice> AskWithDialogs(const ParameterSet &)
{
    bool ok = false;
    SetSaveChoice choice;
    choice.name = QInputDialog::getText(Form1, QStringLiteral("Save set"), QStringLiteral("Name of the set:"),
                                        QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    choice.note = QInputDialog::getMultiLineText(Form1, QStringLiteral("Save set"), QStringLiteral("Note:"), QString(), &ok);
    if (!ok)
        return std::nullopt;
    const QString suggested = QDir(DefaultSetFolder())
                                  .filePath((choice.name.isEmpty() ? QStringLiteral("encoder-set") : choice.name) +
                                            QStringLiteral(".json"));
    choice.file = QFileDialog::getSaveFileName(Form1, QStringLiteral("Save set"), suggested, FileFilter);
    if (choice.file.isEmpty())
        return std::nullopt;
    return choice;
}

QString AskForFileToOpen()
{
    return QFileDialog::getOpenFileName(Form1, QStringLiteral("Load set"), DefaultSetFolder(), FileFilter);
}

// A control disabled for as long as work runs that it must not start again.
class ControlLock {
public:
    explicit ControlLock(QWidget *control) : control_(control) { control_->setEnabled(false); }
    ~ControlLock() { control_->setEnabled(true); }
    ControlLock(const ControlLock &) = delete;
    ControlLock &operator=(const ControlLock &) = delete;

private:
    QWidget *control_;
};

// One window, shown beside the tool without blocking it: a heading, a few
// lines, and the table when there is one.
class SetReportWindow : public QDialog {
public:
    explicit SetReportWindow(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("SetReport"));
        setModal(false);
        resize(720, 320);
        auto *layout = new QVBoxLayout(this);
        heading_ = new QLabel(this);
        heading_->setObjectName(QStringLiteral("SetReportHeading"));
        heading_->setWordWrap(true);
        lines_ = new QLabel(this);
        lines_->setObjectName(QStringLiteral("SetReportLines"));
        lines_->setWordWrap(true);
        lines_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        table_ = new QTableWidget(0, 4, this);
        table_->setObjectName(QStringLiteral("SetReportTable"));
        table_->setHorizontalHeaderLabels(
            {QStringLiteral("Parameter"), QStringLiteral("Wanted"), QStringLiteral("Read back"), QStringLiteral("Result")});
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(heading_);
        layout->addWidget(lines_);
        layout->addWidget(table_);
    }

    void showReport(const QString &title, const QString &heading, const QStringList &lines,
                    const std::vector<SetTableRow> &rows)
    {
        setWindowTitle(title);
        heading_->setText(heading);
        lines_->setText(lines.join(QLatin1Char('\n')));
        lines_->setVisible(!lines.isEmpty());
        table_->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < table_->rowCount(); ++row) {
            const SetTableRow &entry = rows[static_cast<std::size_t>(row)];
            const QStringList cells = {SetParameterTitle(entry.parameter), entry.wanted, entry.readBack, entry.result};
            for (int column = 0; column < cells.size(); ++column)
                table_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        table_->setVisible(!rows.empty());
        show();
        raise();
    }

private:
    QLabel *heading_;
    QLabel *lines_;
    QTableWidget *table_;
};

SetReportWindow *ReportWindow()
{
    auto *window = Form1->findChild<SetReportWindow *>(QStringLiteral("SetReport"), Qt::FindDirectChildrenOnly);
    if (window == nullptr)
        window = new SetReportWindow(Form1);
    return window;
}

void ShowMessage(const QString &title, const QString &heading)
{
    ReportWindow()->showReport(title, heading, {}, {});
}
} // namespace

void UseSetSavePrompt(SetSavePrompt prompt)
{
    SavePrompt = std::move(prompt);
}

void UseSetOpenPrompt(SetOpenPrompt prompt)
{
    OpenPrompt = std::move(prompt);
}

QString DefaultSetFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool WriteSetFile(const QString &file, const ParameterSet &set, QString *error)
{
    // Written whole or not at all: an interrupted save leaves the old file.
    QSaveFile out(file);
    const QByteArray text = SerialiseParameterSet(set);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        *error = QStringLiteral("Cannot write \"%1\": %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

void TForm1::SaveSetClick(QObject *)
{
    const QString title = QStringLiteral("Save set");
    SetFromReadingResult read = ReadSetFromEncoder();
    if (!read.set) {
        ShowMessage(title, QStringLiteral("Nothing saved: %1").arg(read.error));
        return;
    }
    const std::optional<SetSaveChoice> choice = SavePrompt ? SavePrompt(*read.set) : AskWithDialogs(*read.set);
    if (!choice)
        return;
    read.set->name = choice->name;
    read.set->note = choice->note;
    QString error;
    if (!WriteSetFile(choice->file, *read.set, &error)) {
        ShowMessage(title, QStringLiteral("Nothing saved: %1").arg(error));
        return;
    }
    ReportWindow()->showReport(title, QStringLiteral("Saved to \"%1\".").arg(choice->file), DescribeSet(*read.set), {});
}

void TForm1::LoadSetClick(QObject *)
{
    const QString title = QStringLiteral("Load set");
    const QString file = OpenPrompt ? OpenPrompt() : AskForFileToOpen();
    if (file.isEmpty())
        return;
    LoadedSet.reset();
    ButtonApplySet->setEnabled(false);
    const SetFileReadResult read = ReadParameterSetFile(file);
    if (!read.text) {
        ShowMessage(title, read.error);
        return;
    }
    const SetParseResult parsed = ParseParameterSet(*read.text, ToolVariant);
    if (!parsed.set) {
        ShowMessage(title, QStringLiteral("Refused \"%1\": %2").arg(file, parsed.error));
        return;
    }
    LoadedSet = parsed.set;
    ButtonApplySet->setEnabled(true);
    ReportWindow()->showReport(title, QStringLiteral("Loaded \"%1\". \"Apply set\" writes it to the encoder.").arg(file),
                               DescribeSet(*LoadedSet), {});
}

void TForm1::ApplySetClick(QObject *Sender)
{
    const QString title = QStringLiteral("Apply set");
    if (!LoadedSet)
        return;
    // The button is locked and the status line counts the steps while the
    // encoder is written; every step paints before its bus work.
    const SetApplyReport report = [this, Sender] {
        const ControlLock locked(ButtonApplySet);
        WorkInProgressNote applying(QStringLiteral("Applying the set..."), QStringLiteral("Applicazione del set..."));
        return ApplyParameterSet(*LoadedSet, Sender, [&applying](const SetApplyStep &step) {
            applying.update(QStringLiteral("Applying the set, step %1 of %2:").arg(step.step).arg(step.count),
                            QStringLiteral("Applicazione del set, passo %1 di %2:").arg(step.step).arg(step.count));
        });
    }();
    if (report.refused) {
        ShowMessage(title, QStringLiteral("Refused, nothing written: %1").arg(report.refusal));
        return;
    }
    const QString heading = report.applied
                                ? QStringLiteral("Applied: every parameter reads back as wanted.")
                                : QStringLiteral("Not applied: the rows that are not \"ok\" say what the encoder holds.");
    ReportWindow()->showReport(title, heading, {}, report.rows);
}

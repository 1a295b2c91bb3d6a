/*
 * Collects a set's name, note and target file for "Save set...". The file field starts as
 * "<name>.json" in the given folder and is rewritten by followName on every edit of the name,
 * until fileChosen_ is set by typing in the file field or by picking a file with Browse. From then
 * on the name no longer touches the file. choice() hands back what the fields hold when the dialog
 * closes, and the caller reads it only after exec() accepted.
 */
#include "sets/SetSaveDialog.h"

#include "window/Language.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SetSaveDialog::SetSaveDialog(const QString &folder, QWidget *parent) : QDialog(parent), folder_(folder)
{
    setObjectName(QStringLiteral("SetSaveDialog"));
    setWindowTitle(InChosenLanguage("Save set", "Salva set"));
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("SetSaveName"));
    note = new QPlainTextEdit(this);
    note->setObjectName(QStringLiteral("SetSaveNote"));
    note->setTabChangesFocus(true);
    // Four text lines plus 12 pixels of frame and margin, fixed, so the note never grows the
    // dialog.
    note->setFixedHeight(note->fontMetrics().lineSpacing() * 4 + 12);
    file = new QLineEdit(this);
    file->setObjectName(QStringLiteral("SetSaveFile"));
    browse = new QPushButton(InChosenLanguage("Browse...", "Sfoglia..."), this);
    browse->setObjectName(QStringLiteral("SetSaveBrowse"));
    // Without this the Browse button could take Enter; Enter in a line edit should press Save, the
    // default button.
    browse->setAutoDefault(false);
    buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setDefault(true);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(InChosenLanguage("Name of the set:", "Nome del set:"), name);
    form->addRow(InChosenLanguage("Note:", "Nota:"), note);
    form->addRow(InChosenLanguage("File:", "File:"), fileRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());

    // The file field is filled once before any signal is connected, so it is never empty at start.
    followName();
    connect(name, &QLineEdit::textEdited, this, [this] { followName(); });
    // Only user edits emit textEdited, not the setText calls in followName, so the name's own
    // updates never count as a choice. Save is disabled while the typed path is blank or only
    // spaces.
    connect(file, &QLineEdit::textEdited, this, [this] {
        fileChosen_ = true;
        buttons->button(QDialogButtonBox::Save)->setEnabled(!file->text().trimmed().isEmpty());
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getSaveFileName(this, windowTitle(), file->text(),
                                         InChosenLanguage("Parameter sets (*.json)", "Set di parametri (*.json)"));
        // A cancelled file dialog changes nothing, so the file can still follow the name.
        if (chosen.isEmpty())
            return;
        file->setText(chosen);
        fileChosen_ = true;
        buttons->button(QDialogButtonBox::Save)->setEnabled(true);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SetSaveDialog::followName()
{
    if (fileChosen_)
        return;
    // A name of "  Line A " gives "<folder>/Line A.json"; a blank name gives
    // "<folder>/encoder-set.json".
    const QString stem = name->text().trimmed().isEmpty() ? QStringLiteral("encoder-set") : name->text().trimmed();
    file->setText(QDir(folder_).filePath(stem + QStringLiteral(".json")));
}

SetSaveChoice SetSaveDialog::choice() const
{
    // Only the file is trimmed; the name and note are kept exactly as typed.
    return SetSaveChoice{file->text().trimmed(), name->text(), note->toPlainText()};
}

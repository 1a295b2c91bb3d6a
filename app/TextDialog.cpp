/*
 * Builds the shared read-only text window: a text area over a button row that holds a stretch and
 * then Close, with every widget owned by the dialog. Extra buttons are slotted in before Close.
 */
#include "app/TextDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextDialog BuildTextDialog(QWidget *parent, const QString &name, int width, int height)
{
    TextDialog frame;
    frame.dialog = new QDialog(parent, Qt::Dialog);
    frame.dialog->setObjectName(name + QStringLiteral("Dialog"));
    frame.dialog->resize(width, height);
    frame.text = new QPlainTextEdit(frame.dialog);
    frame.text->setObjectName(name + QStringLiteral("Text"));
    frame.text->setReadOnly(true);
    auto *close = new QPushButton(frame.dialog);
    close->setObjectName(name + QStringLiteral("Close"));
    // Clicking Close only closes the dialog; no delete-on-close is set here.
    QObject::connect(close, &QPushButton::clicked, frame.dialog, &QDialog::close);
    frame.buttons = new QHBoxLayout;
    frame.buttons->addStretch(1);
    frame.buttons->addWidget(close);
    auto *layout = new QVBoxLayout(frame.dialog);
    layout->addWidget(frame.text);
    layout->addLayout(frame.buttons);
    return frame;
}

QPushButton *AddTextDialogButton(const TextDialog &frame, const QString &objectName)
{
    auto *button = new QPushButton(frame.dialog);
    button->setObjectName(objectName);
    // Example: the row holds the stretch and Close, a count of 2, so the button goes at 1. The
    // next one goes at 2, after it and still before Close.
    frame.buttons->insertWidget(frame.buttons->count() - 1, button);
    return button;
}

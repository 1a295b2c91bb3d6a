#pragma once
// The frame the tool's read-only text windows share (message log, kit check):
// a text area above a row of buttons, closed by its Close button.
class QDialog;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QString;
class QWidget;

struct TextDialog {
    QDialog *dialog = nullptr;
    QPlainTextEdit *text = nullptr;
    QHBoxLayout *buttons = nullptr; // the row below the text, right-aligned
};

// `name` prefixes the children's object names: NameText, NameClose.
TextDialog BuildTextDialog(QWidget *parent, const QString &name, int width, int height);
// A button named `objectName` put before Close.
QPushButton *AddTextDialogButton(const TextDialog &frame, const QString &objectName);

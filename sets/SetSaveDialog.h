#pragma once
// "Save set...": one dialog for the set's name, its note and the file.
#include "sets/SetWindow.h"

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class SetSaveDialog : public QDialog {
public:
    // The file starts as "<name>.json" in the folder and follows the name
    // until the user changes the file itself.
    SetSaveDialog(const QString &folder, QWidget *parent);

    SetSaveChoice choice() const;

    QLineEdit *name;
    QPlainTextEdit *note; // Tab leaves it: a note holds no tabs
    QLineEdit *file;
    QPushButton *browse;
    QDialogButtonBox *buttons;

private:
    void followName();
    QString folder_;
    bool fileChosen_ = false;
};

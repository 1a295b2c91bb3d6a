#pragma once
// The window's parameter-set buttons: where files are chosen, and the set
// the "Load set..." button keeps for "Apply set".
#include "sets/ParameterSet.h"

#include <QString>

#include <functional>
#include <optional>

// What "Save set..." asks of the user: the file and the set's name and note.
struct SetSaveChoice {
    QString file;
    QString name;
    QString note;
};
using SetSavePrompt = std::function<std::optional<SetSaveChoice>(const ParameterSet &set)>;
// The file "Load set..." reads; empty when the user cancelled.
using SetOpenPrompt = std::function<QString()>;

// Qt's dialogs by default, starting in the user's documents folder; tests
// and automation answer in their place. An empty function restores the dialogs.
void UseSetSavePrompt(SetSavePrompt prompt);
void UseSetOpenPrompt(SetOpenPrompt prompt);
QString DefaultSetFolder();

// The set "Load set..." read last (empty before one was loaded or after a
// refused file).
extern std::optional<ParameterSet> LoadedSet;

// Writes the set's file; false with the reason.
bool WriteSetFile(const QString &file, const ParameterSet &set, QString *error);

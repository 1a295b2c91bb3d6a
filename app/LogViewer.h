#pragma once
// The message log where the log's own page cannot be opened (the delivered
// build): the window's context menu and Ctrl+L open a viewer of every line the
// log got, which can save them to a file.
#include <QString>

class TForm1;

// Adds the context-menu entry and the shortcut to the window.
void InstallLogViewer(TForm1 *form);
// Opens the viewer, or brings the open one forward with the lines up to date.
void ShowLogViewer();
// Writes the log's lines to a file; false with the reason when it cannot.
bool SaveMessageLog(const QString &path, QString *error);
// The entry's and the viewer's texts in the current language.
void RetranslateLogViewer();

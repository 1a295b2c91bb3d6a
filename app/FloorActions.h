#pragma once
// The production floor from the main window: its context menu and shortcuts
// open the series window (Ctrl+Shift+S) and the production records
// (Ctrl+Shift+R), beside the tool.
class TForm1;

void InstallFloorActions(TForm1 *form);
// The entries' texts in the current language.
void RetranslateFloorActions();

#pragma once
// The production floor from the main window: its context menu and shortcuts
// open the series window (Ctrl+Shift+S), the production records
// (Ctrl+Shift+R) and several kits at once (Ctrl+Shift+G), beside the tool.
class TForm1;

void InstallFloorActions(TForm1 *form);
// The entries' texts in the current language.
void RetranslateFloorActions();

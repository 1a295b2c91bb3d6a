#pragma once
// Several kits at once, from the main window: the gang window with a row for
// each listed kit, its workers being this program's own command line (on the
// bench, on benches of their own with the same options). While a gang runs
// the main window lets go of its kits, for a kit opens in one program at a
// time, and takes them back once the gang has stopped.
class QString;
class TForm1;

void OpenGangWindowForListedKits();
// Around a gang's run: the main window closes its kits (not "lost": the
// return watch leaves them alone) and disables whatever would open one, then
// enables it again as it was and connects again as Connect does.
void LetMainWindowGoOfKits();
void TakeMainWindowKitsBack();
// Why a gang may not start now: the single-kit series runs on the kit. "" when it may.
QString GangRefusedWhileSeriesRuns();

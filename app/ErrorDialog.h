#pragma once
// An error that escapes a handler (a text that is no number): one dialog,
// owned by the tool's window, in the current language. A later error while it
// is open changes its text instead of stacking a second one.
class TForm1;

void InstallErrorDialog(TForm1 *form);

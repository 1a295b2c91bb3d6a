#pragma once
// The window appears before the start-up connection's bus work: shown, laid
// out and painted first, then the connection runs under the wait cursor with
// the status line saying so. The bus traffic is the same as without it.
#include <functional>

class TForm1;

// Asked for by the entry before the window is created (the tests create it
// hidden). The hook, when set, runs once the window is painted and before the
// first bus step (the tests look at the window there).
void ShowWindowBeforeStartUpConnection(bool wanted, std::function<void()> painted = {});
bool WindowFirstWanted();
// Called by the window's creation just before its connection starts.
void ShowWindowForStartUp(TForm1 *form);

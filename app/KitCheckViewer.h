#pragma once
// The kit check in the window: the context menu's "Kit check..." runs it
// (kits open in the window are reported, not opened again) and shows the
// report in the current language; a language switch re-words the open report.
#include "kit/KitDoctor.h"

class TForm1;

// Adds the context-menu entry to the window.
void InstallKitCheckViewer(TForm1 *form);
// Runs the check and opens the viewer with its report.
void ShowKitCheck();
void RetranslateKitCheckViewer();
// Where the window's check reads the system (tests); the system's folders otherwise.
void UseKitCheckSystem(const DoctorSystem &system);

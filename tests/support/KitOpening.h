#pragma once
// Lists the driver's devices, opens kit 0 and sets up its engine at the clock
// grade, as the tool's discovery does, without the window. Fails the test
// (and stops here) on any step that does not succeed.
void OpenFirstKit(int clockGrade);

#pragma once
// The tool's program-wide state (the subsystems' shared variables) as the
// test program found it at start, put back before every test: the tests of
// one executable then pass in one process as they do one process each.
void RememberProgramStartState();
void RestoreProgramStartState();

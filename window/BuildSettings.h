#pragma once
// The two build settings, fixed when an executable is linked: each executable
// links one settings object (app/settings), so one build tree holds all four
// combinations.
extern const bool ToolVariant;
extern const bool ServiceMode;

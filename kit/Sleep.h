#pragma once
// The one routine for the tool's fixed waits. It really sleeps, unless a
// virtual bench stands in for the hardware and advances its own clock instead.
#include <cstdint>
#include <functional>

void SleepMilliseconds(std::uint32_t milliseconds);

// Replaces how a wait passes (nullptr restores the real sleep).
void InstallSleepHandler(std::function<void(std::uint32_t)> handler);

// The time the tool's waits pass on, in milliseconds from an arbitrary start:
// the steady clock, or the virtual bench's clock while it stands in. For
// elapsed times the user sees.
std::int64_t ToolClockMilliseconds();
// Replaces the clock (nullptr restores the steady clock).
void InstallToolClock(std::function<std::int64_t()> clock);

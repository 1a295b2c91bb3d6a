#pragma once
// The one routine for the tool's fixed waits. It really sleeps, unless a
// virtual bench stands in for the hardware and advances its own clock instead.
#include <cstdint>
#include <functional>

void SleepMilliseconds(std::uint32_t milliseconds);

// Replaces how a wait passes (nullptr restores the real sleep).
void InstallSleepHandler(std::function<void(std::uint32_t)> handler);

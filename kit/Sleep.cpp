/*
 * Routes the tool's waits and its clock through two replaceable function slots. An installed
 * handler or clock takes over, and an empty slot falls back to a real thread sleep or to the
 * steady clock, counted in milliseconds.
 */
#include "kit/Sleep.h"

#include <chrono>
#include <thread>

namespace {
// A function-local static, so the slot exists on first use whichever caller reaches it first.
std::function<void(std::uint32_t)> &SleepHandler()
{
    static std::function<void(std::uint32_t)> handler;
    return handler;
}

std::function<std::int64_t()> &ToolClock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}
} // namespace

void SleepMilliseconds(std::uint32_t milliseconds)
{
    if (SleepHandler()) {
        SleepHandler()(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void InstallSleepHandler(std::function<void(std::uint32_t)> handler)
{
    SleepHandler() = std::move(handler);
}

std::int64_t ToolClockMilliseconds()
{
    if (ToolClock())
        return ToolClock()();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void InstallToolClock(std::function<std::int64_t()> clock)
{
    ToolClock() = std::move(clock);
}

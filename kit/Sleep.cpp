#include "kit/Sleep.h"

#include <chrono>
#include <thread>

namespace {
std::function<void(std::uint32_t)> &SleepHandler()
{
    static std::function<void(std::uint32_t)> handler;
    return handler;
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

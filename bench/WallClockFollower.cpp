#include "bench/WallClockFollower.h"

#include <chrono>
#include <utility>

namespace bench {

WallClockFollower::WallClockFollower(VirtualClock &clock, WallSource wall)
    : clock_(clock), wall_(std::move(wall)), offset_(clock.now()), wallStart_(wall_())
{
}

Nanos WallClockFollower::SteadyWallNanos()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<Nanos>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

void WallClockFollower::restart()
{
    offset_ = clock_.now();
    wallStart_ = wall_();
}

Nanos WallClockFollower::wallNow() const
{
    const Nanos wall = wall_();
    return offset_ + (wall > wallStart_ ? wall - wallStart_ : 0);
}

void WallClockFollower::catchUp()
{
    clock_.advanceTo(wallNow());
}

void WallClockFollower::limitLead()
{
    const Nanos wall = wallNow();
    if (clock_.now() > wall + kMaxLead)
        offset_ += clock_.now() - wall - kMaxLead;
}

WallClockFollower::Wait WallClockFollower::planWait(Nanos duration)
{
    catchUp();
    limitLead();
    Wait wait;
    wait.virtualEnd = clock_.now() + duration;
    const Nanos wall = wallNow();
    wait.realDuration = wait.virtualEnd > wall ? wait.virtualEnd - wall : 0;
    return wait;
}

void WallClockFollower::finishWait(const Wait &wait)
{
    clock_.advanceTo(wait.virtualEnd);
    catchUp();
}

} // namespace bench

/*
 * Maps wall time onto virtual time as offset_ plus the wall time passed since wallStart_, scaled
 * by speed_; restart re-anchors both to the present. planWait lets idle time pass, forgives excess
 * lead and works out the real time the wait needs. finishWait then moves the clock to the wait's
 * end.
 */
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

void WallClockFollower::setSpeed(double timesRealTime)
{
    speed_ = timesRealTime > 0.0 ? timesRealTime : 1.0;
    restart();
}

Nanos WallClockFollower::wallNow() const
{
    const Nanos wall = wall_();
    // A wall source that steps back gives zero passed, not a wrapped unsigned difference.
    const Nanos passed = wall > wallStart_ ? wall - wallStart_ : 0;
    return offset_ + (speed_ == 1.0 ? passed : static_cast<Nanos>(static_cast<double>(passed) * speed_));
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
    const Nanos ahead = wait.virtualEnd > wall ? wait.virtualEnd - wall : 0;
    // The real wait is the virtual excess divided by speed: 100 ms ahead at speed 4 gives 25 ms.
    wait.realDuration = speed_ == 1.0 ? ahead : static_cast<Nanos>(static_cast<double>(ahead) / speed_);
    return wait;
}

void WallClockFollower::finishWait(const Wait &wait)
{
    clock_.advanceTo(wait.virtualEnd);
    catchUp();
}

} // namespace bench

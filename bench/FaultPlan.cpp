/*
 * Holds the faults a test arms for coming driver calls and hands each out once its turn comes.
 * Each arming method sets planned_ and stores how many calls to let through first. The take
 * methods count that down on each call, then return the fault and use it up. A one-shot act can be
 * tied to an operation or to a delay after its first strike.
 */
#include "bench/FaultPlan.h"

namespace bench {

void FaultPlan::failNext(DriverOp op, UsbStatus status, std::uint32_t count, std::uint32_t passFirst)
{
    planned_ = true;
    // Re-arming an operation replaces its slot, dropping any failures of it still pending.
    failures_[static_cast<std::size_t>(op)] = Failure{passFirst, count, status};
}

void FaultPlan::shortenReads(std::uint32_t count, std::uint32_t maxBytes, std::uint32_t passFirst)
{
    planned_ = true;
    shortReads_ = count;
    shortReadsPass_ = passFirst;
    shortReadLimit_ = maxBytes;
}

void FaultPlan::actAtCall(DriverOp op, std::uint32_t passFirst, std::function<void()> act)
{
    planned_ = true;
    actOp_ = op;
    actPass_ = passFirst;
    act_ = std::move(act);
}

void FaultPlan::pauseBeforeWrite(Nanos pause, std::uint32_t passFirst)
{
    planned_ = true;
    writePause_ = pause;
    writesBeforePause_ = passFirst;
}

void FaultPlan::cutWrite(std::uint32_t keepBytes, UsbStatus status, std::uint32_t passFirst)
{
    planned_ = true;
    writeCut_ = WriteCut{keepBytes, status};
    writesBeforeCut_ = passFirst;
}

void FaultPlan::clear()
{
    planned_ = false;
    failures_ = {};
    shortReads_ = 0;
    shortReadsPass_ = 0;
    act_ = nullptr;
    writePause_.reset();
    writeCut_.reset();
    timedAct_ = nullptr;
    timedStart_.reset();
}

std::optional<FaultPlan::WriteCut> FaultPlan::takePlannedWriteCut()
{
    if (!writeCut_)
        return std::nullopt;
    // With passFirst 2, the first two writes get nothing and the third gets the cut, which is then
    // gone.
    if (writesBeforeCut_ > 0) {
        --writesBeforeCut_;
        return std::nullopt;
    }
    const WriteCut cut = *writeCut_;
    writeCut_.reset();
    return cut;
}

Nanos FaultPlan::takePlannedWritePause()
{
    if (!writePause_)
        return 0;
    if (writesBeforePause_ > 0) {
        --writesBeforePause_;
        return 0;
    }
    const Nanos pause = *writePause_;
    writePause_.reset();
    return pause;
}

void FaultPlan::actIntoNextAction(Nanos delay, std::function<void()> act)
{
    timedAct_ = std::move(act);
    timedDelay_ = delay;
    timedStart_.reset();
}

void FaultPlan::strikeTimedAct(Nanos now)
{
    // The first strike only records the start unless the delay is zero, when the act fires at
    // once. With delay 100 started at 1000, the act fires at the first strike at or after 1100.
    if (!timedStart_) {
        timedStart_ = now;
        if (timedDelay_ > 0)
            return;
    }
    if (now < *timedStart_ + timedDelay_)
        return;
    // Taken off first: the act may arm another.
    std::function<void()> act = std::move(timedAct_);
    timedAct_ = nullptr;
    timedStart_.reset();
    act();
}

std::optional<UsbStatus> FaultPlan::takePlannedFailure(DriverOp op)
{
    // The act runs before the failure check, so an act that arms a failure for this same operation
    // with no passes has it taken by this very call.
    if (act_ && op == actOp_) {
        if (actPass_ > 0) {
            --actPass_;
        } else {
            // Taken off first: the act may set up another.
            std::function<void()> act = std::move(act_);
            act_ = nullptr;
            act();
        }
    }
    Failure &failure = failures_[static_cast<std::size_t>(op)];
    if (failure.count == 0)
        return std::nullopt;
    // failNext(op, s, 2, 1) lets one call through, fails the next two with s, and then lets all
    // calls through again.
    if (failure.pass > 0) {
        --failure.pass;
        return std::nullopt;
    }
    --failure.count;
    return failure.status;
}

std::optional<std::uint32_t> FaultPlan::takePlannedReadLimit()
{
    if (shortReads_ == 0)
        return std::nullopt;
    if (shortReadsPass_ > 0) {
        --shortReadsPass_;
        return std::nullopt;
    }
    // Each short read caps one read at shortReadLimit_ bytes until shortReads_ runs out.
    --shortReads_;
    return shortReadLimit_;
}

} // namespace bench

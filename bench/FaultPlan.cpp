#include "bench/FaultPlan.h"

namespace bench {

void FaultPlan::failNext(DriverOp op, UsbStatus status, std::uint32_t count, std::uint32_t passFirst)
{
    failures_[static_cast<std::size_t>(op)] = Failure{passFirst, count, status};
}

void FaultPlan::shortenReads(std::uint32_t count, std::uint32_t maxBytes)
{
    shortReads_ = count;
    shortReadLimit_ = maxBytes;
}

void FaultPlan::clear()
{
    failures_ = {};
    shortReads_ = 0;
}

std::optional<UsbStatus> FaultPlan::takeFailure(DriverOp op)
{
    Failure &failure = failures_[static_cast<std::size_t>(op)];
    if (failure.count == 0)
        return std::nullopt;
    if (failure.pass > 0) {
        --failure.pass;
        return std::nullopt;
    }
    --failure.count;
    return failure.status;
}

std::optional<std::uint32_t> FaultPlan::takeReadLimit()
{
    if (shortReads_ == 0)
        return std::nullopt;
    --shortReads_;
    return shortReadLimit_;
}

} // namespace bench

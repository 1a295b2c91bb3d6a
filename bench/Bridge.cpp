#include "bench/Bridge.h"

#include <algorithm>

namespace bench {

namespace {
// A read time-out of 0 means "wait for ever" to the driver; the bench cannot
// wait for bytes no command will produce, so such a read gives up after this.
constexpr Nanos kEndlessReadCap = 60'000 * kNanosPerMilli;
// A receive-queue query that finds nothing, or fewer bytes than the engine is
// still producing, costs a USB round trip, so a tool polling the queue sees
// time pass; a query that finds everything costs nothing, keeping the timing
// of ordinary transactions exact.
constexpr Nanos kQueuePollRoundTrip = 125'000;
} // namespace

Bridge::Bridge(VirtualClock &clock, BridgeIdentity identity)
    : clock_(clock), identity_(std::move(identity)), engine_(wires_, replies_)
{
}

Nanos Bridge::eventTime() const
{
    return std::max({clock_.now(), engine_.busyUntil(), wires_.lastEventTime()});
}

void Bridge::unplug()
{
    plugged_ = false;
    opened_ = false;
    bitMode_ = usb::BitModeReset;
    replies_.clear();
    engine_.powerOn(eventTime());
    if (trace_)
        trace_->flush();
}

void Bridge::plug()
{
    if (plugged_)
        return;
    plugged_ = true;
    ++plugCount_;
}

void Bridge::open()
{
    opened_ = true;
    readTimeoutMs_ = 0;
    writeTimeoutMs_ = 0;
    latencyMs_ = 16;
    usbIn_ = 4096;
    usbOut_ = 4096;
}

void Bridge::reset()
{
    bitMode_ = usb::BitModeReset;
    replies_.clear();
    engine_.powerOn(clock_.now());
    if (trace_)
        trace_->flush();
}

std::uint32_t Bridge::bytesWaiting()
{
    const std::size_t waiting = replies_.availableAt(clock_.now());
    if (waiting == 0 || waiting < replies_.size())
        clock_.advanceBy(kQueuePollRoundTrip);
    return static_cast<std::uint32_t>(waiting);
}

std::uint32_t Bridge::read(std::uint8_t *out, std::uint32_t count, std::uint32_t limit)
{
    if (count == 0)
        return 0;
    const Nanos timeout = readTimeoutMs_ == 0 ? kEndlessReadCap : readTimeoutMs_ * kNanosPerMilli;
    const Nanos deadline = clock_.now() + timeout;
    if (limit >= count) {
        const std::optional<Nanos> ready = replies_.whenAvailable(count);
        if (ready && *ready <= deadline) {
            clock_.advanceTo(*ready);
            return static_cast<std::uint32_t>(replies_.pop(out, count));
        }
    }
    clock_.advanceTo(deadline);
    const std::size_t take = std::min<std::size_t>({count, limit, replies_.availableAt(clock_.now())});
    return static_cast<std::uint32_t>(replies_.pop(out, take));
}

void Bridge::write(const std::uint8_t *bytes, std::uint32_t count)
{
    if (!mpsseMode()) {
        ignoredBytes_ += count;
        return;
    }
    if (trace_)
        engine_.traceDevicesUntil(std::max(clock_.now(), engine_.busyUntil()));
    engine_.execute(bytes, count, clock_.now());
}

void Bridge::purge(std::uint32_t mask)
{
    if (mask & usb::PurgeRx)
        replies_.dropAvailable(clock_.now());
    if (mask & usb::PurgeTx) {
        engine_.dropPartialCommand();
        if (engine_.busyUntil() > clock_.now())
            purgesCuttingStreams_.push_back(clock_.now());
    }
}

void Bridge::setBitMode(std::uint8_t mask, std::uint8_t mode)
{
    (void)mask; // in MPSSE mode the engine sets the directions itself
    bitMode_ = mode;
    engine_.powerOn(clock_.now());
    if (trace_)
        trace_->flush();
}

void Bridge::setTimeouts(std::uint32_t readMs, std::uint32_t writeMs)
{
    readTimeoutMs_ = readMs;
    writeTimeoutMs_ = writeMs;
}

PinLevels Bridge::levelsNow()
{
    const std::uint8_t lowValue = engine_.lowValue();
    const std::uint8_t lowDirection = engine_.lowDirection();
    PinLevels levels;
    levels.clock = MpsseEngine::PinLevel(lowValue, lowDirection, 0);
    levels.dataOut = MpsseEngine::PinLevel(lowValue, lowDirection, 1);
    levels.dataLine = wires_.dataLineAt(eventTime());
    levels.gpio3 = MpsseEngine::PinLevel(lowValue, lowDirection, 3);
    levels.control = MpsseEngine::PinLevel(engine_.highValue(), engine_.highDirection(), 2);
    return levels;
}

bool Bridge::openTrace(const std::string &path)
{
    closeTrace();
    closedTraceFailure_.clear();
    trace_ = PinTrace::create(path, eventTime(), levelsNow());
    engine_.setTrace(trace_.get());
    return trace_ != nullptr;
}

bool Bridge::flushTrace()
{
    if (!trace_)
        return true;
    engine_.traceDevicesUntil(eventTime());
    return trace_->flush();
}

bool Bridge::closeTrace()
{
    if (!trace_)
        return closedTraceFailure_.empty();
    engine_.traceDevicesUntil(eventTime());
    engine_.setTrace(nullptr);
    const bool written = trace_->close();
    closedTraceFailure_ = trace_->failure();
    trace_.reset();
    return written;
}

std::string Bridge::traceFailure() const
{
    return trace_ ? trace_->failure() : closedTraceFailure_;
}

void Bridge::powerCycleEncoders()
{
    const Nanos t = eventTime();
    if (trace_)
        engine_.traceDevicesUntil(t);
    wires_.powerCycleDevices(t);
    if (trace_) {
        PinLevels levels = trace_->last();
        levels.dataLine = wires_.dataLineAt(t);
        trace_->record(t, levels);
        trace_->flush();
    }
}

} // namespace bench

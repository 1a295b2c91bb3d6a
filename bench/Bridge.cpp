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
    : clock_(clock), identity_(std::move(identity)), engine_(wires_, replies_),
      backlog_(std::make_shared<CommandBacklog>())
{
    backlog_->bridge = this;
    wires_.setBacklog(backlog_);
}

Bridge::~Bridge()
{
    backlog_->bridge = nullptr;
}

void CommandBacklog::runAll() const
{
    bridge->settle();
}

Nanos Bridge::eventTime() const
{
    return std::max({clock_.now(), engine_.busyUntil(), wires_.lastEventTime()});
}

void Bridge::unplug()
{
    settle();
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
    settle();
    bitMode_ = usb::BitModeReset;
    replies_.clear();
    engine_.powerOn(clock_.now());
    if (trace_)
        trace_->flush();
}

std::uint32_t Bridge::bytesWaiting()
{
    settle();
    const std::size_t waiting = replies_.availableAt(clock_.now());
    if (waiting == 0 || waiting < replies_.size())
        clock_.advanceBy(kQueuePollRoundTrip);
    return static_cast<std::uint32_t>(waiting);
}

std::uint32_t Bridge::read(std::uint8_t *out, std::uint32_t count, std::uint32_t limit)
{
    settle();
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
    const Nanos now = clock_.now();
    std::size_t taken = 0;
    if (queuedWrites_.empty()) {
        // What begins at once runs from the caller's bytes; only the rest is kept.
        if (trace_)
            engine_.traceDevicesUntil(std::max(now, engine_.busyUntil()));
        taken = engine_.execute(bytes, count, now, now);
        if (taken == count)
            return;
    }
    queuedBytes_.insert(queuedBytes_.end(), bytes + taken, bytes + count);
    queuedWrites_.push_back({now, queuedBytes_.size()});
}

void Bridge::runQueued(Nanos startsBy)
{
    running_ = true;
    while (runningWrite_ < queuedWrites_.size()) {
        const QueuedWrite &write = queuedWrites_[runningWrite_];
        if (trace_)
            engine_.traceDevicesUntil(std::max(write.arrival, engine_.busyUntil()));
        queuedRun_ += engine_.execute(queuedBytes_.data() + queuedRun_, write.end - queuedRun_, write.arrival, startsBy);
        if (queuedRun_ < write.end) {
            running_ = false;
            return;
        }
        ++runningWrite_;
    }
    running_ = false;
    dropQueued();
}

void Bridge::dropQueued()
{
    queuedBytes_.clear();
    queuedWrites_.clear();
    queuedRun_ = 0;
    runningWrite_ = 0;
}

void Bridge::purge(std::uint32_t mask)
{
    const Nanos now = clock_.now();
    // The commands that have begun by now run; on the transmit side the chip drops the rest.
    if (!running_)
        runQueued(now);
    if (mask & usb::PurgeTx) {
        const bool dropped = !queuedWrites_.empty();
        // The engine keeps a command it has begun: the bytes it still waits
        // for come from the next stream.
        dropQueued();
        if (dropped || engine_.busyUntil() > now)
            purgesCuttingStreams_.push_back(now);
    }
    if (mask & usb::PurgeRx)
        replies_.dropAvailable(now);
}

void Bridge::setBitMode(std::uint8_t mask, std::uint8_t mode)
{
    (void)mask; // in MPSSE mode the engine sets the directions itself
    settle();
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
    settle();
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
    settle();
    engine_.traceDevicesUntil(eventTime());
    return trace_->flush();
}

bool Bridge::closeTrace()
{
    if (!trace_)
        return closedTraceFailure_.empty();
    settle();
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
    settle();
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

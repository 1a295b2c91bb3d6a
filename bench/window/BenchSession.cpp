/*
 * Runs one bench for the window: kits, the encoder on kit 0's wires that logs into log_, optional
 * extra encoders on the other kits, the shaft, a pin trace of kit 0 and the decoded traffic.
 * Encoders are detached from a kit's wires before that kit is removed or the encoder destroyed,
 * and attachEncoder and matchOtherEncoders run after every change to kits or family so the wiring
 * follows the new set. collectTransactions moves finished transactions from log_ into recent_ and
 * keeps the open one in the log.
 */
#include "bench/window/BenchSession.h"

#include <cmath>

namespace bench {

namespace {
// The bus transaction still open at the end of the log (it may grow): the
// index of its start, or the log's size when none is open.
std::size_t OpenTransactionStart(const DecodedLog &log)
{
    // Walks back over trailing bytes only: for events Start, Byte, Stop, Start, Byte it returns 3;
    // a trailing Stop or other event means nothing is open.
    const auto &events = log.events();
    for (std::size_t i = events.size(); i-- > 0;) {
        const DecodedKind kind = events[i].kind;
        if (kind == DecodedKind::BusStart || kind == DecodedKind::BusRepeatedStart)
            return i;
        if (kind != DecodedKind::BusByte)
            break;
    }
    return events.size();
}

// Puts events back into a log, as the encoder logged them.
void Replay(DecodedLog &log, const std::vector<DecodedEvent> &events)
{
    for (const DecodedEvent &event : events) {
        if (event.kind == DecodedKind::BusStart || event.kind == DecodedKind::BusRepeatedStart)
            log.busStart(event.time, event.kind == DecodedKind::BusRepeatedStart);
        else if (event.kind == DecodedKind::BusByte)
            log.busByte(event.time, event.byte, event.acknowledged, event.sentByTarget);
    }
}
} // namespace

// bench_ is declared before follower_, so the clock already exists when the follower takes it.
BenchSession::BenchSession(EncoderFamily family) : follower_(bench_.clock())
{
    // Nobody reads the driver call log here, and it would grow for ever.
    bench_.callLog().setEnabled(false);
    // The kit comes first so that setEncoderFamily finds kit 0 to attach the encoder to.
    addKit();
    setEncoderFamily(family);
}

BenchSession::~BenchSession()
{
    // Takes every encoder off the kit wires while the bench and the encoders are still alive.
    dropOtherEncoders(0);
    detachEncoder();
}

void BenchSession::setRealTime(bool on)
{
    bench_.setRealTime(on);
    follower_.restart();
}

void BenchSession::followWallClock()
{
    if (realTime())
        follower_.catchUp();
}

void BenchSession::addKit()
{
    Bridge &kit = bench_.addKit(description_);
    // A new kit follows the session's plug state.
    if (!plugged_)
        kit.unplug();
}

void BenchSession::setKitCount(std::size_t count)
{
    if (count > kMaxKits)
        count = kMaxKits;
    // Kit 0 is about to go, so its encoder leaves its wires first.
    if (count == 0)
        detachEncoder();
    // Encoders on kits about to be removed are detached while those kits still exist; removing 3
    // kits down to 1 keeps no other encoder.
    dropOtherEncoders(count > 0 ? count - 1 : 0);
    while (bench_.kitCount() > count)
        bench_.removeKit(bench_.kitCount() - 1);
    while (bench_.kitCount() < count)
        addKit();
    // Re-attaches the first encoder if it was detached at count 0; a no-op when already attached.
    attachEncoder();
    matchOtherEncoders();
}

void BenchSession::setEncoderOnEveryKit(bool on)
{
    everyKit_ = on;
    matchOtherEncoders();
}

WireDevice *BenchSession::encoderOnKit(std::size_t index)
{
    if (index == 0)
        return attached_ ? encoderDevice() : nullptr;
    // otherEncoders_[i] sits on kit i + 1; the comparison with the size also keeps indexes past
    // the last kit at nullptr.
    return index - 1 < otherEncoders_.size() ? otherEncoders_[index - 1].get() : nullptr;
}

void BenchSession::matchOtherEncoders()
{
    // With 4 kits, every-kit on and a family chosen, 3 other encoders are wanted; otherwise none.
    const std::size_t wanted =
        everyKit_ && family_ != EncoderFamily::None && bench_.kitCount() > 1 ? bench_.kitCount() - 1 : 0;
    dropOtherEncoders(wanted);
    while (otherEncoders_.size() < wanted) {
        std::unique_ptr<WireDevice> encoder;
        if (family_ == EncoderFamily::Line)
            encoder = std::make_unique<LineEncoder>();
        else
            encoder = std::make_unique<RegisterEncoder>();
        // Built without a log, so each logs apart from log_.
        bench_.wires(otherEncoders_.size() + 1).attach(*encoder, bench_.now());
        otherEncoders_.push_back(std::move(encoder));
    }
}

void BenchSession::dropOtherEncoders(std::size_t keep)
{
    while (otherEncoders_.size() > keep) {
        const std::size_t kit = otherEncoders_.size();
        // The back encoder is on kit otherEncoders_.size(); it is only detached if that kit still
        // exists.
        if (kit < bench_.kitCount())
            bench_.wires(kit).detach(*otherEncoders_.back());
        otherEncoders_.pop_back();
    }
}

void BenchSession::setKitDescription(const std::string &description)
{
    if (description == description_)
        return;
    description_ = description;
    const std::size_t count = bench_.kitCount();
    // Going to 0 kits and back rebuilds every kit, since addKit uses description_.
    setKitCount(0);
    setKitCount(count);
}

void BenchSession::setKitsPlugged(bool plugged)
{
    plugged_ = plugged;
    for (std::size_t i = 0; i < bench_.kitCount(); ++i) {
        if (plugged)
            bench_.plug(i);
        else
            bench_.unplug(i);
    }
}

void BenchSession::pullKitsIntoNextAction(Nanos delay)
{
    bench_.faults().actIntoNextAction(delay, [this] { setKitsPlugged(false); });
}

WireDevice *BenchSession::encoderDevice()
{
    // setEncoderFamily leaves at most one of line_ and register_ set.
    if (line_)
        return line_.get();
    return register_.get();
}

void BenchSession::attachEncoder()
{
    WireDevice *device = encoderDevice();
    // attached_ stops a second attach of the same device.
    if (attached_ || device == nullptr || bench_.kitCount() == 0)
        return;
    bench_.wires(0).attach(*device, bench_.now());
    attached_ = true;
}

void BenchSession::detachEncoder()
{
    WireDevice *device = encoderDevice();
    if (attached_ && device != nullptr && bench_.kitCount() > 0)
        bench_.wires(0).detach(*device);
    attached_ = false;
}

void BenchSession::setEncoderFamily(EncoderFamily family)
{
    // Everything is detached before reset destroys the old encoder; None leaves no device, so
    // attaching does nothing.
    dropOtherEncoders(0);
    detachEncoder();
    line_.reset();
    register_.reset();
    family_ = family;
    if (family == EncoderFamily::Line)
        line_ = std::make_unique<LineEncoder>(&log_);
    else if (family == EncoderFamily::Register)
        register_ = std::make_unique<RegisterEncoder>(&log_);
    attachEncoder();
    matchOtherEncoders();
}

void BenchSession::powerCycleEncoder()
{
    if (bench_.kitCount() > 0)
        bench_.powerCycleEncoders(0);
    else if (WireDevice *device = encoderDevice())
        device->powerCycle(bench_.now());
}

Shaft *BenchSession::shaft()
{
    if (line_)
        return &line_->shaft();
    if (register_)
        return &register_->shaft();
    return nullptr;
}

double BenchSession::shaftAngleDegrees()
{
    Shaft *turning = shaft();
    if (turning == nullptr)
        return 0.0;
    const double revolutions = turning->revolutionsAt(bench_.now());
    // floor keeps negative counts in range: -0.25 revolutions gives 0.75, so 270 degrees.
    return (revolutions - std::floor(revolutions)) * 360.0;
}

void BenchSession::turnShaftTo(double degrees)
{
    Shaft *turning = shaft();
    if (turning == nullptr)
        return;
    const double revolutions = turning->revolutionsAt(bench_.now());
    const double target = std::floor(revolutions) + degrees / 360.0;
    // The nearest revolution with that angle, so the count moves the short way.
    const double shortWay = target - std::round(target - revolutions);
    turning->setPosition(bench_.now(), shortWay);
}

void BenchSession::setShaftRpm(double rpm)
{
    if (Shaft *turning = shaft())
        turning->setSpeedRpm(bench_.now(), rpm);
}

double BenchSession::shaftRpm()
{
    Shaft *turning = shaft();
    return turning != nullptr ? turning->speedRpm() : 0.0;
}

bool BenchSession::startTrace(const std::string &path)
{
    // Only kit 0 is traced; a failed start clears the path so tracing() reads false.
    if (bench_.kitCount() == 0 || !bench_.openTrace(path, 0)) {
        tracePath_.clear();
        return false;
    }
    tracePath_ = path;
    // A new trace may report its own failure once.
    traceFailureReported_ = false;
    return true;
}

bool BenchSession::stopTrace()
{
    const bool written = bench_.closeTrace();
    tracePath_.clear();
    return written;
}

std::string BenchSession::traceFailure()
{
    return bench_.kitCount() > 0 ? bench_.kit(0).traceFailure() : std::string();
}

std::string BenchSession::takeTraceFailureToReport()
{
    if (traceFailureReported_)
        return std::string();
    std::string failure = traceFailure();
    // Marked as reported only when there was something to report.
    traceFailureReported_ = !failure.empty();
    return failure;
}

bool BenchSession::tracing()
{
    return !tracePath_.empty() && bench_.kitCount() > 0 && bench_.kit(0).tracing();
}

std::size_t BenchSession::collectTransactions()
{
    // An open transaction stays in the log until it is complete.
    const std::size_t openStart = OpenTransactionStart(log_);
    // Zero means an empty log, or one that holds only the open transaction: nothing to move.
    if (openStart == 0)
        return 0;
    // Copied out before clear() drops them.
    const std::vector<DecodedEvent> open(log_.events().begin() + static_cast<std::ptrdiff_t>(openStart),
                                         log_.events().end());
    std::vector<std::string> lines = log_.lines();
    // When a transaction is open, the last line stands for it and stays unmoved.
    if (!open.empty())
        lines.pop_back();
    log_.clear();
    // Replaying the open transaction's start and bytes lets it keep growing in the log.
    Replay(log_, open);
    for (const std::string &line : lines) {
        recent_.push_back(line);
        // recent_ holds at most 200 lines, the oldest falling off first.
        if (recent_.size() > kRecentTransactions)
            recent_.pop_front();
    }
    return lines.size();
}

} // namespace bench

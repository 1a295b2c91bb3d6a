#include "bench/MpsseEngine.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bench {

namespace {
constexpr std::uint8_t kSetLowByte = 0x80;
constexpr std::uint8_t kSetHighByte = 0x82;
constexpr std::uint8_t kLoopBackOn = 0x84;
constexpr std::uint8_t kLoopBackOff = 0x85;
constexpr std::uint8_t kSetDivisor = 0x86;
constexpr std::uint8_t kSendImmediate = 0x87;
constexpr std::uint8_t kDivideByFiveOff = 0x8A;
constexpr std::uint8_t kDivideByFiveOn = 0x8B;
constexpr std::uint8_t kThreePhaseOn = 0x8C;
constexpr std::uint8_t kThreePhaseOff = 0x8D;
constexpr std::uint8_t kAdaptiveOn = 0x96;
constexpr std::uint8_t kAdaptiveOff = 0x97;
constexpr std::uint8_t kClockBytesOut = 0x11;
constexpr std::uint8_t kClockBytesIn = 0x20;
constexpr std::uint8_t kBadCommandAnswer = 0xFA;

constexpr std::uint8_t kClockPin = 0x01;
constexpr std::uint8_t kDataOutPin = 0x02;
constexpr int kGpio3Bit = 3;
constexpr int kControlBit = 2;
} // namespace

void MpsseEngine::powerOn(Nanos t)
{
    dropPartialCommand();
    divisor_ = 0;
    divideByFive_ = true;
    adaptive_ = false;
    threePhase_ = false;
    loopBack_ = false;
    const Thirds at = std::max(busyThirds_, static_cast<Thirds>(t) * 3);
    lowValue_ = 0;
    lowDirection_ = 0;
    highValue_ = 0;
    highDirection_ = 0;
    setLowPins(at);
    setHighPins(at);
}

void MpsseEngine::dropPartialCommand()
{
    stage_ = Stage::Opcode;
    argumentCount_ = 0;
    dataLeft_ = 0;
}

void MpsseEngine::setTrace(PinTrace *trace)
{
    trace_ = trace;
}

// How many whole 3-byte commands right after the one at `bytes` repeat it,
// within `count` bytes: the stream equals itself shifted by three over that
// length. Most runs are a few dozen commands, so the first bytes are compared
// sixteen at a time; a run still going after them is a long wait, which the
// library's memcmp passes over in wide steps before the block where it ends
// is searched.
std::size_t MpsseEngine::RepeatsOfCommand(const std::uint8_t *bytes, std::size_t count)
{
    constexpr std::size_t kCommand = 3;
    if (count < 2 * kCommand)
        return 0;
    const std::size_t span = count - kCommand; // bytes that can be compared with their predecessor
    std::size_t same = 0;
#if defined(__SSE2__)
    // The first byte within `length` (16 or 32) bytes from `from` that differs
    // from the one three before it, if any.
    const auto differsAt = [bytes](std::size_t from, std::size_t length, std::size_t &at) {
        const auto equalMask = [bytes](std::size_t k) {
            const __m128i ahead = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + kCommand + k));
            const __m128i behind = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + k));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(ahead, behind)));
        };
        std::uint32_t equal = equalMask(from);
        equal |= length == 32 ? equalMask(from + 16) << 16 : 0xFFFF0000u;
        if (equal == 0xFFFFFFFFu)
            return false;
        at = from + static_cast<std::size_t>(std::countr_one(equal));
        return true;
    };
    constexpr std::size_t kShort = 128, kBlock = 256;
    while (same + 32 <= span) {
        if (differsAt(same, 32, same))
            return same / kCommand;
        same += 32;
        if (same == kShort) {
            while (same + kBlock <= span && std::memcmp(bytes + kCommand + same, bytes + same, kBlock) == 0)
                same += kBlock;
        }
    }
    // The last bytes: sixteen at a time, the last sixteen ending at the end
    // of the span (bytes before `same` are known to be equal).
    if (span >= 16) {
        while (same < span) {
            const std::size_t from = std::min(same, span - 16);
            if (differsAt(from, 16, same))
                return same / kCommand;
            same = from + 16;
        }
        return span / kCommand;
    }
#endif
    while (same + 8 <= span) {
        std::uint64_t ahead, behind;
        std::memcpy(&ahead, bytes + kCommand + same, 8);
        std::memcpy(&behind, bytes + same, 8);
        const std::uint64_t differ = ahead ^ behind;
        if (differ != 0) {
            same += static_cast<std::size_t>(std::countr_zero(differ)) / 8;
            return same / kCommand;
        }
        same += 8;
    }
    while (same < span && bytes[kCommand + same] == bytes[same])
        ++same;
    return same / kCommand;
}

const std::uint32_t *MpsseEngine::RunsOfKnownStream(const std::uint8_t *bytes, std::size_t count, bool whole)
{
    if (count < kStreamWorthKnowing || stage_ != Stage::Opcode)
        return nullptr;
    for (KnownStream &known : knownStreams_)
        if (known.bytes.size() == count && std::memcmp(known.bytes.data(), bytes, count) == 0)
            return known.runs.data();
    if (whole) {
        // Learnt as it runs; an older stream makes room.
        KnownStream &known = knownStreams_[nextKnownStream_];
        nextKnownStream_ = (nextKnownStream_ + 1) % knownStreams_.size();
        known.bytes.assign(bytes, bytes + count);
        known.runs.clear();
        learning_ = &known.runs;
    }
    return nullptr;
}

std::size_t MpsseEngine::execute(const std::uint8_t *bytes, std::size_t count, Nanos now, Nanos startsBy)
{
    busyThirds_ = std::max(busyThirds_, static_cast<Thirds>(now) * 3);
    // The last third of a nanosecond in which a command may still begin.
    const Thirds lastStart = startsBy == kNever ? ~Thirds{0} : static_cast<Thirds>(startsBy) * 3 + 2;
    // The tool sends the same streams again and again: the lengths of their
    // runs of pin commands are looked up rather than searched for again. A
    // stream begun in the middle of a command, or cut short, is not learnt.
    learning_ = nullptr;
    const std::uint32_t *knownRuns = RunsOfKnownStream(bytes, count, startsBy == kNever);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        switch (stage_) {
        case Stage::Opcode:
            if (busyThirds_ > lastStart)
                return i;
            if (byte == kSetLowByte && count - i >= 3) {
                // A whole low-byte command and the identical ones after it:
                // one change of the pins at most, then only time passes.
                setLowByte(bytes[i + 1], bytes[i + 2]);
                // When no further command may begin, the run is not even looked at.
                const std::uint32_t knownRepeats = knownRuns != nullptr ? *knownRuns++ : 0;
                std::size_t repeats = 0;
                if (busyThirds_ <= lastStart) {
                    if (knownRuns != nullptr) {
                        repeats = knownRepeats;
                    } else {
                        repeats = RepeatsOfCommand(bytes + i, count - i);
                        if (learning_ != nullptr)
                            learning_->push_back(static_cast<std::uint32_t>(repeats));
                    }
                    if (repeats > 0 && busyThirds_ + (repeats - 1) * kCommandThirds > lastStart)
                        repeats = (lastStart - busyThirds_) / kCommandThirds + 1;
                }
                busyThirds_ += repeats * kCommandThirds;
                i += 3 * (1 + repeats) - 1;
                break;
            }
            if (byte == kClockBytesOut && count - i >= 3) {
                // A byte shift whose data has all arrived: straight to the pins.
                const std::size_t length = (bytes[i + 1] | (static_cast<std::size_t>(bytes[i + 2]) << 8)) + 1;
                if (count - i - 3 >= length) {
                    opcode_ = byte;
                    for (std::size_t k = 0; k < length; ++k)
                        shiftOut(bytes[i + 3 + k]);
                    i += 2 + length;
                    break;
                }
            }
            startCommand(byte);
            break;
        case Stage::Arguments:
            arguments_[argumentCount_++] = byte;
            if (argumentCount_ == 2)
                finishArguments();
            break;
        case Stage::ShiftOutData:
            shiftOut(byte);
            if (--dataLeft_ == 0)
                stage_ = Stage::Opcode;
            break;
        }
    }
    return count;
}

void MpsseEngine::startCommand(std::uint8_t opcode)
{
    opcode_ = opcode;
    switch (opcode) {
    case kSetLowByte:
    case kSetHighByte:
    case kSetDivisor:
    case kClockBytesOut:
    case kClockBytesIn:
        stage_ = Stage::Arguments;
        argumentCount_ = 0;
        return;
    // Loop-back: clock-ins read the data-out pin instead of the wire.
    case kLoopBackOn: loopBack_ = true; break;
    case kLoopBackOff: loopBack_ = false; break;
    case kDivideByFiveOff: divideByFive_ = false; break;
    case kDivideByFiveOn: divideByFive_ = true; break;
    case kThreePhaseOn: threePhase_ = true; break;
    case kThreePhaseOff: threePhase_ = false; break;
    // Adaptive clocking is only recorded: no device returns a clock to wait for.
    case kAdaptiveOn: adaptive_ = true; break;
    case kAdaptiveOff: adaptive_ = false; break;
    case kSendImmediate: break;
    default:
        busyThirds_ += kCommandThirds;
        if (withheldEchoes_ > 0) {
            --withheldEchoes_;
        } else {
            const Nanos at = busyThirds_ / 3;
            replies_.push(kBadCommandAnswer, at);
            replies_.push(opcode, at);
        }
        return;
    }
    busyThirds_ += kCommandThirds;
}

void MpsseEngine::finishArguments()
{
    stage_ = Stage::Opcode;
    const std::uint8_t first = arguments_[0];
    const std::uint8_t second = arguments_[1];
    switch (opcode_) {
    case kSetLowByte:
        setLowByte(first, second);
        break;
    case kSetHighByte:
        highValue_ = first;
        highDirection_ = second;
        setHighPins(busyThirds_);
        busyThirds_ += kCommandThirds;
        break;
    case kSetDivisor:
        divisor_ = static_cast<std::uint16_t>(first | (second << 8));
        busyThirds_ += kCommandThirds;
        break;
    case kClockBytesOut:
        dataLeft_ = (static_cast<std::uint32_t>(first) | (static_cast<std::uint32_t>(second) << 8)) + 1;
        stage_ = Stage::ShiftOutData;
        break;
    case kClockBytesIn: {
        const std::uint32_t count = (static_cast<std::uint32_t>(first) | (static_cast<std::uint32_t>(second) << 8)) + 1;
        for (std::uint32_t i = 0; i < count; ++i)
            shiftIn();
        break;
    }
    default:
        break;
    }
}

void MpsseEngine::setLowByte(std::uint8_t value, std::uint8_t direction)
{
    // Runs of identical pin commands are how waveforms wait: skip the
    // delivery when nothing changes.
    if (value != lowValue_ || direction != lowDirection_) {
        lowValue_ = value;
        lowDirection_ = direction;
        setLowPins(busyThirds_);
    }
    busyThirds_ += kCommandThirds;
}

ClockedByte MpsseEngine::clocking() const
{
    ClockedByte clocked;
    clocked.startThirds = busyThirds_;
    clocked.halfThirds = halfPeriodThirds();
    clocked.bitThirds = threePhase_ ? 3 * clocked.halfThirds : 2 * clocked.halfThirds;
    return clocked;
}

void MpsseEngine::shiftOut(std::uint8_t byte)
{
    const Thirds half = halfPeriodThirds();
    const Thirds bitLength = threePhase_ ? 3 * half : 2 * half;
    if (!trace_ && (lowDirection_ & kClockPin) != 0) {
        // The trace wants every edge; otherwise the wires take the byte whole.
        ClockedByte clocked = clocking();
        const bool dataPinDriven = (lowDirection_ & kDataOutPin) != 0;
        clocked.dataLevels = dataPinDriven ? byte : 0xFF;
        clocked.drivenHigh = dataPinDriven ? byte : 0x00;
        lowValue_ = static_cast<std::uint8_t>((lowValue_ & ~kDataOutPin) | kClockPin | ((byte & 1) ? kDataOutPin : 0));
        wires_.clockByte(clocked);
        busyThirds_ += 8 * bitLength;
        return;
    }
    for (int bit = 7; bit >= 0; --bit) {
        lowValue_ = static_cast<std::uint8_t>(lowValue_ & ~(kClockPin | kDataOutPin));
        if ((byte >> bit) & 1)
            lowValue_ |= kDataOutPin;
        setLowPins(busyThirds_);
        lowValue_ |= kClockPin;
        setLowPins(busyThirds_ + half);
        busyThirds_ += bitLength;
    }
}

void MpsseEngine::shiftIn()
{
    const Thirds half = halfPeriodThirds();
    const Thirds bitLength = threePhase_ ? 3 * half : 2 * half;
    if (!trace_ && !loopBack_ && (lowDirection_ & kClockPin) != 0) {
        ClockedByte clocked = clocking();
        const bool dataLevel = PinLevel(lowValue_, lowDirection_, 1);
        clocked.dataLevels = dataLevel ? 0xFF : 0x00;
        clocked.drivenHigh = (lowDirection_ & lowValue_ & kDataOutPin) != 0 ? 0xFF : 0x00;
        lowValue_ |= kClockPin;
        const std::uint8_t byte = wires_.clockByte(clocked);
        busyThirds_ += 8 * bitLength;
        replies_.push(byte, busyThirds_ / 3);
        return;
    }
    std::uint8_t byte = 0;
    for (int bit = 7; bit >= 0; --bit) {
        lowValue_ = static_cast<std::uint8_t>(lowValue_ & ~kClockPin);
        setLowPins(busyThirds_);
        const Thirds rise = busyThirds_ + half;
        const bool sample = loopBack_ ? (lowValue_ & kDataOutPin) != 0 : wires_.dataLineAt(rise / 3);
        if (sample)
            byte = static_cast<std::uint8_t>(byte | (1u << bit));
        lowValue_ |= kClockPin;
        setLowPins(rise);
        busyThirds_ += bitLength;
    }
    replies_.push(byte, busyThirds_ / 3);
}

// Inline: it runs for every change of the pins.
inline void MpsseEngine::setLowPins(Thirds at)
{
    const Nanos t = at / 3;
    const BridgeLines lines = BridgeLines::Of(PinLevel(lowValue_, lowDirection_, 0), PinLevel(lowValue_, lowDirection_, 1));
    const bool dataDrivenHigh = (lowDirection_ & lowValue_ & kDataOutPin) != 0;
    if (trace_)
        traceDevicesUntil(t);
    wires_.drive(t, lines, dataDrivenHigh);
    if (trace_)
        trace_->record(t, levels(t));
}

void MpsseEngine::setHighPins(Thirds at)
{
    const Nanos t = at / 3;
    if (trace_)
        traceDevicesUntil(t);
    wires_.driveControl(t, PinLevel(highValue_, highDirection_, kControlBit));
    if (trace_)
        trace_->record(t, levels(t));
}

PinLevels MpsseEngine::levels(Nanos t)
{
    PinLevels out;
    out.clock = PinLevel(lowValue_, lowDirection_, 0);
    out.dataOut = PinLevel(lowValue_, lowDirection_, 1);
    out.dataLine = wires_.dataLineAt(t);
    out.gpio3 = PinLevel(lowValue_, lowDirection_, kGpio3Bit);
    out.control = PinLevel(highValue_, highDirection_, kControlBit);
    return out;
}

void MpsseEngine::traceDevicesUntil(Nanos t)
{
    if (!trace_)
        return;
    Nanos from = trace_->lastTime();
    while (std::optional<Nanos> change = wires_.nextPullChange(from)) {
        if (*change >= t)
            break;
        PinLevels now = trace_->last();
        now.dataLine = wires_.dataLineAt(*change);
        trace_->record(*change, now);
        from = *change;
    }
}

} // namespace bench

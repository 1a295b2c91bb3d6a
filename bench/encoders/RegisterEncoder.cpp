#include "bench/encoders/RegisterEncoder.h"

#include <bit>
#include <cmath>

namespace bench {

namespace {

using namespace wire_register;

constexpr std::uint32_t kPositionRange = 1u << 18;

constexpr std::uint8_t withParity(std::uint8_t value)
{
    value &= 0x7F;
    return std::popcount(value) % 2 ? std::uint8_t(value | 0x80) : value;
}

// Configuration registers 0..17 as delivered (value bits; parity added):
// 1024 pulses (4095 in 15..17), standard direction (7 bit 5), 90 el index
// with speed bits 0 (14 bit 4).
constexpr std::uint8_t kFactoryConfiguration[18] = {
    0x03, 0x00, 0x05, 0x00, 0x11, 0x00, 0x00, 0x20, 0x00,
    0x00, 0x0C, 0x00, 0x00, 0x00, 0x10, 0x7F, 0x1F, 0x00,
};

bool keptOverPowerCycle(int reg)
{
    return reg <= 17 || reg == kOutputCircuit || (reg > kIdentification && reg < kControl);
}

} // namespace

RegisterEncoder::RegisterEncoder(DecodedLog *log)
    : ownLog_(log ? nullptr : std::make_unique<DecodedLog>()), log_(log ? log : ownLog_.get())
{
    restoreFactory();
}

void RegisterEncoder::restoreFactory()
{
    catchUp();
    registers_.fill(0);
    for (int reg = 0; reg < 18; ++reg)
        registers_[reg] = withParity(kFactoryConfiguration[reg]);
    registers_[kStatus] = 0x01;
    registers_[kIdentification] = 0x30;
    stored_ = registers_;
    indexRevolutions_ = storedIndexRevolutions_ = 0.0;
}

void RegisterEncoder::setRevertOnPowerCycle(std::uint8_t reg, std::uint8_t value)
{
    catchUp();
    for (auto &entry : revertOnPowerCycle_) {
        if (entry.first == reg) {
            entry.second = value;
            return;
        }
    }
    revertOnPowerCycle_.emplace_back(reg, value);
}

void RegisterEncoder::bridgeChanged(Nanos t, BridgeLines lines)
{
    const bool clockChanged = lines.clock != lines_.clock;
    const bool dataChanged = lines.data != lines_.data;
    if (absent_) {
        lines_ = lines;
        return;
    }
    // When both lines change at once, the data change counts as made while
    // the clock is low: after a falling edge, before a rising one. Only a
    // data change on its own under a high clock is a start or a stop. Data
    // that changes with a rising edge has no set-up time: a real target may
    // take either level, or a start or stop, so it is a violation.
    if (clockChanged && !lines.clock) {
        if (sawRise_)
            checkTiming(t, BusViolationKind::ClockHigh, t - lastRise_, kMinClockHigh, minima_.clockHigh);
        if (startHoldOpen_)
            checkTiming(t, BusViolationKind::StartHold, t - startAt_, kMinStartHold, minima_.startHold);
        startHoldOpen_ = false;
        lines_.clock = false;
        clockFell(t);
        lastClockEdge_ = t;
        lastEdgeRose_ = false;
        lastFall_ = t;
        sawFall_ = true;
        lines_.data = lines.data;
    } else if (clockChanged) {
        if (sawFall_)
            checkTiming(t, BusViolationKind::ClockLow, t - lastFall_, kMinClockLow, minima_.clockLow);
        if (dataChanged)
            log_->busViolation(t, BusViolationKind::DataChangeWithRisingClock);
        lines_.data = lines.data;
        lines_.clock = true;
        clockRose(t);
        lastClockEdge_ = t;
        lastEdgeRose_ = true;
        lastRise_ = t;
        sawRise_ = true;
    } else if (dataChanged) {
        lines_.data = lines.data;
        if (!lines.clock)
            return;
        if (t == lastClockEdge_) {
            // Reported apart from its clock edge but at the same moment: the
            // bit taken at that rising edge is this new level.
            if (lastEdgeRose_)
                log_->busViolation(t, BusViolationKind::DataChangeWithRisingClock);
            if (lastEdgeRose_ && state_ == State::Receiving && bits_ > 0)
                shift_ = std::uint8_t((shift_ & 0xFE) | (lines.data ? 1 : 0));
            return;
        }
        dataChangedWhileClockHigh(t, lines.data);
    }
}

void RegisterEncoder::checkBitTiming(const ClockedByte &byte, int first)
{
    Nanos previousFall = lastFall_;
    bool fallSeen = sawFall_;
    Nanos previousRise = lastRise_;
    for (int k = first; k < 8; ++k) {
        const Nanos rise = byte.rise(k);
        if (k > 0) {
            const Nanos fall = byte.fall(k);
            checkTiming(fall, BusViolationKind::ClockHigh, fall - previousRise, kMinClockHigh, minima_.clockHigh);
            previousFall = fall;
            fallSeen = true;
        }
        if (fallSeen)
            checkTiming(rise, BusViolationKind::ClockLow, rise - previousFall, kMinClockLow, minima_.clockLow);
        previousRise = rise;
    }
}

bool RegisterEncoder::takeClockedBits(const ClockedByte &byte, int first, std::uint8_t &pulledLow)
{
    if (absent_) {
        lines_ = BridgeLines::Of(true, byte.data(7));
        pulledLow = 0;
        return true;
    }
    // Taken whole only where the bits change nothing but the shift register
    // and the pull: inside a byte received or sent, or off the bus. From bit 0
    // the clock is low (so the start hold has ended); from bit 1, bit 0's
    // rising edge has just been seen.
    if (first == 0 ? lines_.clock : (!lines_.clock || !lastEdgeRose_ || lastRise_ != byte.rise(0) || startHoldOpen_))
        return false;
    const std::uint8_t taken = static_cast<std::uint8_t>(0xFFu >> first);
    const std::uint8_t holding = pulling_ ? taken : 0x00;
    std::uint8_t pulls = 0;
    switch (state_) {
    case State::Receiving:
        // No falling edge inside the bits may find a whole byte.
        if (bits_ > first)
            return false;
        pulls = holding;
        break;
    case State::Sending:
        if (bits_ != first)
            return false;
        // Bit 0 keeps the pull set when the byte was loaded; the next bits
        // are put on the line at their falling edges.
        pulls = static_cast<std::uint8_t>((holding & 0x80) | (~sending_ & 0x7F));
        break;
    case State::Idle:
    case State::Ignoring:
        pulls = holding;
        break;
    case State::Acknowledging:
    case State::MasterAck:
        return false;
    }
    if ((pulls & byte.drivenHigh) != 0)
        return false;

    // The same checks, in the same order, as edge by edge. Inside the byte a
    // clock low lasts at least half a bit, rounded down to the nanosecond,
    // and a clock high the rest: when those bounds keep the minima and break
    // no limit, only bit 0's rising edge (timed from a fall before the byte)
    // can change anything.
    const Nanos lowAtLeast = static_cast<Nanos>(byte.halfThirds / 3);
    const Nanos highAtLeast = static_cast<Nanos>((byte.bitThirds - byte.halfThirds) / 3);
    const bool insideChangesNothing = lowAtLeast >= kMinClockLow && highAtLeast >= kMinClockHigh
                                   && minima_.clockLow != 0 && minima_.clockLow <= lowAtLeast
                                   && minima_.clockHigh != 0 && minima_.clockHigh <= highAtLeast;
    if (insideChangesNothing) {
        if (first == 0 && sawFall_) {
            const Nanos rise = byte.rise(0);
            checkTiming(rise, BusViolationKind::ClockLow, rise - lastFall_, kMinClockLow, minima_.clockLow);
        }
    } else {
        checkBitTiming(byte, first);
    }
    const int count = 8 - first;
    switch (state_) {
    case State::Receiving:
        shift_ = static_cast<std::uint8_t>((static_cast<unsigned>(shift_) << count) | (byte.dataLevels & taken));
        bits_ += count;
        break;
    case State::Sending:
        bits_ += count;
        pulling_ = (sending_ & 1) == 0;
        break;
    default:
        break;
    }
    lines_ = BridgeLines::Of(true, byte.data(7));
    lastFall_ = byte.fall(7);
    lastRise_ = lastClockEdge_ = byte.rise(7);
    lastEdgeRose_ = true;
    sawFall_ = sawRise_ = true;
    pulledLow = pulls;
    return true;
}

inline void RegisterEncoder::checkTiming(Nanos t, BusViolationKind kind, Nanos measured, Nanos minimum, Nanos &shortest)
{
    if (shortest == 0 || measured < shortest)
        shortest = measured;
    if (measured < minimum)
        log_->busViolation(t, kind, measured);
}

bool RegisterEncoder::insideByte() const
{
    // A repeated start is preceded by one rising clock edge with the data
    // released, which a target takes as the first bit of a byte; from the
    // second bit on, a start or a stop breaks a byte off.
    switch (state_) {
    case State::Receiving: return bits_ > 1;
    case State::Acknowledging:
    case State::Sending:
    case State::MasterAck: return true;
    case State::Idle:
    case State::Ignoring: return false;
    }
    return false;
}

bool RegisterEncoder::pullsDataLow(Nanos)
{
    return pulling_ && !absent_;
}

void RegisterEncoder::dataChangedWhileClockHigh(Nanos t, bool high)
{
    if (insideByte())
        log_->busViolation(t, BusViolationKind::StartOrStopInsideByte);
    pulling_ = false;
    if (!high) {
        if (lastControlWriteStart_ && t - *lastControlWriteStart_ + kQuietTolerance < kQuietAfterControlRegisterWrite)
            log_->quietViolation(t, QuietRule::AfterControlRegisterWrite, t - *lastControlWriteStart_);
        startAt_ = t;
        startHoldOpen_ = true;
        log_->busStart(t, transactionOpen_);
        transactionOpen_ = true;
        state_ = State::Receiving;
        bits_ = 0;
        shift_ = 0;
        addressPhase_ = true;
        return;
    }
    if (sawRise_)
        checkTiming(t, BusViolationKind::StopSetUp, t - lastRise_, kMinStopSetUp, minima_.stopSetUp);
    if (transactionOpen_)
        log_->busStop(t);
    transactionOpen_ = false;
    state_ = State::Idle;
}

void RegisterEncoder::clockRose(Nanos t)
{
    switch (state_) {
    case State::Receiving:
        shift_ = std::uint8_t((shift_ << 1) | (lines_.data ? 1 : 0));
        ++bits_;
        break;
    case State::Acknowledging:
        log_->busByte(t, shift_, pulling_ || !lines_.data, false);
        break;
    case State::Sending:
        ++bits_;
        break;
    case State::MasterAck:
        acknowledging_ = !lines_.data;  // the master's acknowledge
        log_->busByte(t, sending_, acknowledging_, true);
        break;
    case State::Idle:
    case State::Ignoring:
        break;
    }
}

void RegisterEncoder::clockFell(Nanos t)
{
    switch (state_) {
    case State::Receiving:
        if (bits_ == 8)
            byteReceived(t);
        break;
    case State::Acknowledging: {
        pulling_ = false;
        const bool startsRead = addressPhase_ && readDirection_;
        addressPhase_ = false;
        if (!acknowledging_) {
            state_ = State::Ignoring;
        } else if (startsRead && resetStrikesThisRead()) {
            powerCycle(t);  // off the bus until the next start
        } else if (startsRead) {
            state_ = State::Sending;
            loadByteToSend(t);
        } else {
            state_ = State::Receiving;
            bits_ = 0;
            shift_ = 0;
        }
        break;
    }
    case State::Sending:
        if (bits_ == 8) {
            pulling_ = false;  // the master's acknowledge clock
            state_ = State::MasterAck;
        } else {
            pulling_ = ((sending_ >> (7 - bits_)) & 1) == 0;
        }
        break;
    case State::MasterAck:
        if (acknowledging_) {
            state_ = State::Sending;
            loadByteToSend(t);
        } else {
            pulling_ = false;
            state_ = State::Ignoring;
        }
        break;
    case State::Idle:
    case State::Ignoring:
        break;
    }
}

void RegisterEncoder::byteReceived(Nanos t)
{
    state_ = State::Acknowledging;
    if (addressPhase_) {
        readDirection_ = (shift_ & 1) != 0;
        acknowledging_ = (shift_ & 0xFE) == kWriteAddress && !silent_;
        if (acknowledging_ && t < storingUntil_) {
            acknowledging_ = false;
            ++addressesIgnoredWhileStoring_;
        }
        pointerPending_ = !readDirection_;
    } else {
        acknowledging_ = !silent_;
        if (acknowledging_) {
            if (pointerPending_) {
                pointer_ = shift_;
                pointerPending_ = false;
            } else {
                writeRegister(t, pointer_, shift_);
                ++pointer_;
            }
        }
    }
    pulling_ = acknowledging_;
}

bool RegisterEncoder::resetStrikesThisRead()
{
    if (!readsBeforeReset_)
        return false;
    if (*readsBeforeReset_ > 0) {
        --*readsBeforeReset_;
        return false;
    }
    readsBeforeReset_.reset();
    return true;
}

void RegisterEncoder::loadByteToSend(Nanos t)
{
    sending_ = readRegister(t, pointer_);
    ++pointer_;
    bits_ = 0;
    pulling_ = (sending_ & 0x80) == 0;
}

std::uint8_t RegisterEncoder::readRegister(Nanos t, std::uint8_t reg)
{
    if (reg >= kCount)
        return 0;
    if (reg == kPositionHigh && positionOutputRunning())
        latchPosition(t);
    return registers_[reg];
}

void RegisterEncoder::writeRegister(Nanos t, std::uint8_t reg, std::uint8_t value)
{
    if (reg >= kCount || writeIgnored_[reg])
        return;
    switch (reg) {
    case kStatus:
    case kPositionHigh:
    case kPositionMiddle:
    case kPositionLow:
    case kIdentification:
        return;  // read-only
    case kControllerErrors:
    case kControllerStatus:
        registers_[reg] &= std::uint8_t(~value);  // writing a 1 clears that bit
        return;
    case kControl:
        registers_[reg] = value;
        lastControlWriteStart_ = startAt_;
        if (value == 1 || value == 4)
            storingUntil_ = t + storeTime_;
        if (value == 1) {
            stored_ = registers_;
            storedIndexRevolutions_ = indexRevolutions_;
        } else if (value == 4) {
            indexRevolutions_ = shaft_.revolutionsAt(t);
        } else if (value == 2) {
            latchPosition(t);
        }
        return;
    default:
        registers_[reg] = value;
        return;
    }
}

std::uint32_t RegisterEncoder::countsPerRevolution() const
{
    const std::uint32_t raw = (registers_[kResolutionLow] & 0x7Fu)
                            | (registers_[kResolutionLow + 1] & 0x7Fu) << 7
                            | (registers_[kResolutionLow + 2] & 0x0Fu) << 14;
    return raw + 1;
}

std::uint32_t RegisterEncoder::position(Nanos t) const
{
    catchUp();
    // The count range of one revolution, scaled up by the largest power of
    // two that fits, sits centred in the 18-bit position range.
    const std::uint32_t counts = countsPerRevolution();
    int shift = 0;
    while ((std::uint64_t(counts) << (shift + 1)) <= kPositionRange)
        ++shift;
    const std::uint32_t span = counts << shift;
    const std::uint32_t offset = (kPositionRange - span) / 2;

    const double turns = shaft_.revolutionsAt(t) - indexRevolutions_;
    const double fraction = turns - std::floor(turns);
    std::uint32_t within = std::uint32_t(fraction * span);
    if (within >= span)
        within = span - 1;
    const bool standard = (registers_[kDirection] & 0x20) != 0;
    if (!standard)
        within = span - 1 - within;
    return offset + within;
}

void RegisterEncoder::latchPosition(Nanos t)
{
    const std::uint32_t binary = position(t);
    const std::uint32_t gray = binary ^ (binary >> 1);
    registers_[kPositionHigh] = std::uint8_t(gray >> 10);
    registers_[kPositionMiddle] = std::uint8_t(gray >> 2);
    registers_[kPositionLow] = std::uint8_t((gray & 3) << 6);
}

void RegisterEncoder::powerCycle(Nanos)
{
    for (int reg = 0; reg < kCount; ++reg) {
        if (keptOverPowerCycle(reg))
            registers_[reg] = stored_[reg];
    }
    registers_[kControl] = 0;
    for (const auto &[reg, value] : revertOnPowerCycle_)
        registers_.at(reg) = value;
    indexRevolutions_ = storedIndexRevolutions_;
    storingUntil_ = 0;
    state_ = State::Idle;
    transactionOpen_ = false;
    pulling_ = false;
}

} // namespace bench

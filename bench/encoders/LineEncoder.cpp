/*
 * Emulates a pulse-width line encoder on the wires, with its microcontroller memory, calibration
 * and shaft count. bridgeChanged() feeds data-line edges to decoder_, and each decoded frame goes
 * to onFrame(), which checks the quiet windows and either refuses the frame while storing or runs
 * it against memory_. onFrame() then starts a reply for reads and logs the frame to the
 * DecodedLog. Command-register writes drive the busy and store deadlines that commandByteRead()
 * and takesFrame() consult. State readers and writers call catchUp() before touching memory or the
 * shaft.
 */
#include "bench/encoders/LineEncoder.h"

#include <array>
#include <cmath>

namespace bench {

namespace {

// Bit 0x40 marks reads and bit 0x20 marks byte width.
constexpr std::uint8_t kWriteWord = 0x80, kWriteByte = 0xA0, kReadWord = 0xC0, kReadByte = 0xE0;
// Codes written to the command register: 2 applies the settings, and 4 applies and stores them.
constexpr std::uint8_t kApplyCode = 2, kStoreCode = 4;
// indexPosition is given in 1/16384 revolution, whatever the configured count resolution.
constexpr std::uint32_t kIndexUnitsPerRevolution = 16384;

bool isPositionAddress(std::uint16_t address)
{
    // Covers the low word and both bytes of the word at kPositionHigh.
    return address >= line_address::kPositionLow && address < line_address::kPositionHigh + 2;
}

bool isCommitCode(const LineFrame &frame)
{
    return frame.command == kWriteByte && frame.address == line_address::kCommand && (frame.data & 0xFF) == kStoreCode;
}

} // namespace

LineEncoder::LineEncoder(DecodedLog *log)
    : ownLog_(log ? nullptr : std::make_unique<DecodedLog>()), log_(log ? log : ownLog_.get())
{
}

ReplyTiming LineEncoder::distortedReplyTiming()
{
    ReplyTiming timing;
    timing.oneHigh = 17;  // one sample more than a 1 may be high
    timing.oneLow = 3;
    timing.zeroHigh = 2;  // one sample less than a 0 must be high
    timing.zeroLow = 15;
    return timing;
}

void LineEncoder::bridgeChanged(Nanos t, BridgeLines lines)
{
    const bool dataChanged = lines.data != lines_.data;
    lines_ = lines;
    // lines_ is still updated so that takeClockedBits sees the current clock level.
    if (!dataChanged)
        return;  // the microcontroller has no clock input: only the line counts
    if (!lines.data)
        reply_.stop();  // the tool drives the line again: whatever we were saying is over
    if (decoder_.dataChanged(t, lines.data))
        onFrame(t, decoder_.frame());
}

bool LineEncoder::takeClockedBits(const ClockedByte &byte, int first, std::uint8_t &pulledLow)
{
    // The microcontroller watches the data line alone: bits that all put the
    // same level on it are one change at most, at the first falling edge.
    const std::uint8_t taken = static_cast<std::uint8_t>(0xFFu >> first);
    // taken keeps bits first..7; with first = 2 it is 0x3F. Mixed levels there mean several data
    // changes, which need the edge-by-edge path.
    const std::uint8_t levels = byte.dataLevels & taken;
    // Either false return happens before any state changes, so the caller can replay the byte edge
    // by edge.
    if (levels != 0 && levels != taken)
        return false;
    const Nanos from = byte.fall(first);
    const Nanos to = byte.rise(7);
    if ((byte.drivenHigh & taken) != 0 && reply_.active()) {
        // A reply that pulls while the bridge drives high is a conflict the
        // wires record edge by edge.
        const std::optional<Nanos> change = reply_.nextChange(from);
        if (reply_.pulling(from) || (change && *change <= to))
            return false;
    }
    const bool level = levels != 0;
    // All taken bits put one level on the line, and that single change is applied at the first
    // falling edge.
    if (level != lines_.data)
        bridgeChanged(from, BridgeLines::Of(false, level));
    std::uint8_t pulled = 0;
    if (reply_.active()) {
        std::array<Nanos, 8> rises{};
        for (int k = first; k < 8; ++k)
            rises[k] = byte.rise(k);
        // Samples the reply at each remaining rising clock edge to report which bits it pulled
        // low.
        pulled = reply_.pullingAtRisingTimes(rises, first);
    }
    // Leaves the lines as they stand after the byte's last rising edge: clock high, data at the
    // taken level.
    lines_ = BridgeLines::Of(true, level);
    pulledLow = pulled;
    return true;
}

bool LineEncoder::pullsDataLow(Nanos t)
{
    return reply_.pulling(t);
}

std::optional<Nanos> LineEncoder::nextPullChange(Nanos after)
{
    return reply_.nextChange(after);
}

void LineEncoder::controlLineChanged(Nanos t, bool high)
{
    controlLineHigh_ = high;
    calibration_.controlLineChanged(t, high, memory_);
}

void LineEncoder::powerCycle(Nanos t)
{
    // The calibration clock is brought up to t before memory is reloaded from the stored copy.
    calibration_.advanceTo(t, memory_);
    memory_.reload();
    // The reverts are applied after the reload and before apply(), so they become the applied
    // settings.
    for (const auto &[address, value] : revertOnPowerCycle_)
        memory_.setByte(address, value);
    memory_.apply();
    busyUntil_ = 0;
    storingUntil_ = 0;  // the supply's return ends any store
    busyPollsLeft_ = 0;
    lastCode_ = 0;
    memory_.setByte(line_address::kCommand, 0);
    positionLatched_ = false;
    reply_.stop();
    decoder_.reset();
}

void LineEncoder::checkQuietWindows(const LineFrame &frame)
{
    // The commit writes code 4 twice, 200 ms apart: the second is part of it.
    if (lastCommitStart_ && frame.start - *lastCommitStart_ + kQuietTolerance < kQuietAfterCommit && !isCommitCode(frame)) {
        log_->quietViolationByFrame(frame.start, QuietRule::AfterCommit, frame.start - *lastCommitStart_,
                                    frame.command, frame.address);
        // One frame logs at most one quiet violation: the commit window takes precedence over the
        // write window.
        return;
    }
    if (lastWriteStart_ && frame.start - *lastWriteStart_ + kQuietTolerance < kQuietAfterLineWrite)
        log_->quietViolationByFrame(frame.start, QuietRule::AfterLineWrite, frame.start - *lastWriteStart_,
                                    frame.command, frame.address);
}

bool LineEncoder::takesFrame(Nanos t, const LineFrame &frame) const
{
    // While a store runs, only the commit code gets through.
    return t >= storingUntil_ || isCommitCode(frame);
}

void LineEncoder::onFrame(Nanos t, const LineFrame &frame)
{
    ++framesDecoded_;
    calibration_.advanceTo(t, memory_);
    // Checked before lastWriteStart_ moves, so a write is measured against the previous write.
    checkQuietWindows(frame);
    const bool isWrite = frame.command == kWriteWord || frame.command == kWriteByte;
    if (isWrite)
        lastWriteStart_ = frame.start;
    if (!takesFrame(t, frame)) {
        ++framesLostWhileStoring_;
        reply_.stop();
        log_->lineFrameNotTaken(t, frame.command, frame.address, frame.data);
        return;
    }
    if (isCommitCode(frame))
        lastCommitStart_ = frame.start;
    switch (frame.command) {
    case kWriteWord:
        writeByte(t, frame.address, std::uint8_t(frame.data));
        writeByte(t, std::uint16_t(frame.address + 1), std::uint8_t(frame.data >> 8));
        log_->lineWrite(t, frame.command, frame.address, frame.data);
        break;
    case kWriteByte:
        writeByte(t, frame.address, std::uint8_t(frame.data));
        log_->lineWrite(t, frame.command, frame.address, frame.data);
        break;
    case kReadWord: {
        const std::uint16_t value = readWord(t, frame.address);
        startReply(t, value);  // high byte first
        log_->lineRead(t, frame.command, frame.address, value);
        break;
    }
    case kReadByte: {
        const std::uint8_t value = readByte(t, frame.address);
        startReply(t, value);  // a zero byte, then the value
        log_->lineRead(t, frame.command, frame.address, value);
        break;
    }
    // Other command values are decoded and counted, but they are neither answered nor logged.
    default:
        break;
    }
}

void LineEncoder::startReply(Nanos frameEnd, std::uint16_t bits)
{
    ReplyTiming timing = timing_;
    switch (replyFault_) {
    case ReplyFault::None:
        break;
    case ReplyFault::Late:
        timing.delayBits += lateExtraSamples_;
        break;
    case ReplyFault::Distorted: {
        timing = distortedReplyTiming();
        // The distorted shape keeps the normal delay and start pulse, so only the bit widths are
        // off.
        timing.delayBits = timing_.delayBits;
        timing.startLow = timing_.startLow;
        break;
    }
    case ReplyFault::Missing:
        // No reply is sent, yet onFrame still logs the value that was read.
        reply_.stop();
        return;
    }
    reply_.start(frameEnd, bits, timing, bitNanos());
}

std::uint8_t LineEncoder::readByte(Nanos t, std::uint16_t address)
{
    catchUp();
    calibration_.advanceTo(t, memory_);
    if (address == line_address::kCommand)
        return commandByteRead(t);
    if (isPositionAddress(address)) {
        const int shift = 8 * (address - line_address::kPositionLow);
        // Byte n of the position region is byte n of the count: address kPositionLow+2 takes bits
        // 16 to 23.
        return std::uint8_t(count(t) >> shift);
    }
    return memory_.byte(address);
}

std::uint16_t LineEncoder::readWord(Nanos t, std::uint16_t address)
{
    catchUp();
    if (address == line_address::kPositionLow || address == line_address::kPositionHigh)
        return positionWord(t, address);
    const std::uint8_t low = readByte(t, address);
    const std::uint8_t high = readByte(t, std::uint16_t(address + 1));
    // Other words are little-endian: low byte at the address, high byte at the next.
    return std::uint16_t(low | (high << 8));
}

std::uint16_t LineEncoder::positionWord(Nanos t, std::uint16_t address)
{
    // Reading the low word latches the count, so that the high word read
    // next belongs to the same count even if the shaft crosses a 16-bit
    // boundary in between.
    if (address == line_address::kPositionLow) {
        latchedCount_ = count(t);
        positionLatched_ = true;
        return std::uint16_t(latchedCount_);
    }
    // A high-word read with no low-word read before it takes a fresh count. The latch serves one
    // high read only.
    const std::uint32_t value = positionLatched_ ? latchedCount_ : count(t);
    positionLatched_ = false;
    return std::uint16_t(value >> 16);
}

std::uint8_t LineEncoder::commandByteRead(Nanos t)
{
    // A busy poll answers the last code, or 1 if that code was 0.
    const std::uint8_t busyValue = lastCode_ ? lastCode_ : 1;
    if (staysBusy_)
        return busyValue;
    if (busyPollsLeft_ > 0) {
        --busyPollsLeft_;
        return busyValue;
    }
    // Before the deadline the register still holds the code; after it, the register is cleared to
    // 0, meaning done.
    if (t < busyUntil_)
        return memory_.byte(line_address::kCommand);
    memory_.setByte(line_address::kCommand, 0);
    return 0;
}

void LineEncoder::writeByte(Nanos t, std::uint16_t address, std::uint8_t value)
{
    catchUp();
    calibration_.advanceTo(t, memory_);
    // Write-protected addresses and the position bytes silently ignore writes.
    if (writeProtected_[address] || isPositionAddress(address))
        return;
    if (address == line_address::kCommand) {
        memory_.setByte(address, value);
        lastCode_ = value;
        // Writing 0 clears the busy state at once; any other code stays busy for busyTime_.
        busyUntil_ = value ? t + busyTime_ : t;
        if (value == kApplyCode || value == kStoreCode)
            memory_.apply();
        if (value == kStoreCode) {
            memory_.store();
            storingUntil_ = t + storeTime_;
            // A store keeps the register busy until the store ends, which also shuts out frames in
            // takesFrame().
            busyUntil_ = storingUntil_;
        }
        return;
    }
    if (address == line_address::kSpErrors || address == line_address::kSpErrors + 1)
        value |= std::uint8_t(stickySp_ >> (8 * (address - line_address::kSpErrors)));
    if (address == line_address::kEeErrors || address == line_address::kEeErrors + 1)
        value |= std::uint8_t(stickyEe_ >> (8 * (address - line_address::kEeErrors)));
    memory_.setByte(address, value);
}

std::uint32_t LineEncoder::count(Nanos t) const
{
    catchUp();
    const AppliedSettings &applied = memory_.applied();
    const std::uint32_t counts = applied.countsPerRevolution();
    // Counts are floored, then negated when the direction is inverted.
    std::int64_t raw = std::int64_t(std::floor(shaft_.revolutionsAt(t) * counts));
    if (applied.inverted())
        raw = -raw;
    // With 4096 counts and indexPosition 8192, the offset is 2048 counts.
    const std::int64_t index = std::int64_t(applied.indexPosition) * counts / kIndexUnitsPerRevolution;
    // A negative result wraps modulo 2^32, so -1 reads as 0xFFFFFFFF.
    return std::uint32_t(std::uint64_t(raw - index));
}

void LineEncoder::setErrorWords(std::uint16_t sp, std::uint16_t ee)
{
    catchUp();
    memory_.setWord(line_address::kSpErrors, sp);
    memory_.setWord(line_address::kEeErrors, ee);
    for (std::uint16_t a : {line_address::kSpErrors, line_address::kEeErrors}) {
        // Also copying them into the stored image lets them survive the reload in powerCycle().
        memory_.setStoredByte(a, memory_.byte(a));
        memory_.setStoredByte(std::uint16_t(a + 1), memory_.byte(std::uint16_t(a + 1)));
    }
}

void LineEncoder::setRevertOnPowerCycle(std::uint16_t address, std::uint8_t value)
{
    catchUp();
    // One entry per address: a repeated address replaces its value, and new addresses are appended
    // in order.
    for (auto &entry : revertOnPowerCycle_) {
        if (entry.first == address) {
            entry.second = value;
            return;
        }
    }
    revertOnPowerCycle_.emplace_back(address, value);
}

} // namespace bench

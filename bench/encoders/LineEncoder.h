#pragma once
// The line-family encoder as the kit sees it: a microcontroller on the
// pulse-width line with its byte memory, its command byte handshake, the
// interpolator calibration behind it and a shaft feeding the position count.
// It decodes what arrives from the line's levels alone and answers reads by
// pulling the line, so it shares nothing with the tool's own protocol code.
#include "bench/WireDevice.h"
#include "bench/encoders/DecodedLog.h"
#include "bench/encoders/InterpolatorCalibration.h"
#include "bench/encoders/MicrocontrollerMemory.h"
#include "bench/encoders/PulseFrameDecoder.h"
#include "bench/encoders/PulseReplyShaper.h"
#include "bench/encoders/Shaft.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bench {

enum class ReplyFault : std::uint8_t {
    None,
    Late,       // the start run comes lateExtraSamples bit times later: the first samples read high
    Distorted,  // cells outside the accepted run lengths (see distortedReplyTiming())
    Missing,    // no answer at all
};

class LineEncoder final : public WireDevice {
public:
    // Code 2 written to the command byte applies the working values; the byte
    // then reads 2 for the busy time, then 0, and frames are answered all the
    // while. Code 4 applies and stores them: for the store time the
    // microcontroller writes its non-volatile memory and takes no frame (a
    // read gets no reply, a write is lost), except a repeated code 4, which
    // starts the store again; then the byte reads 0. Other writes change the
    // working memory at once.
    static constexpr Nanos kDefaultBusyTime = 150 * kNanosPerMilli;
    static constexpr Nanos kDefaultStoreTime = 150 * kNanosPerMilli;
    // An encoder as slow as the tool's polls and quiet windows allow: busy
    // until the tenth poll of a series, storing until just before the window
    // after the commit's second code 4 closes.
    static constexpr Nanos kSlowBusyTime = 1300 * kNanosPerMilli;
    static constexpr Nanos kSlowStoreTime = 330 * kNanosPerMilli;
    // And one quicker than usual.
    static constexpr Nanos kQuickBusyTime = 5 * kNanosPerMilli;
    static constexpr Nanos kQuickStoreTime = 5 * kNanosPerMilli;

    // Logs into `log` when given (so several devices can share one), else
    // into a log of its own.
    explicit LineEncoder(DecodedLog *log = nullptr);

    // WireDevice
    void bridgeChanged(Nanos t, BridgeLines lines) override;
    bool pullsDataLow(Nanos t) override;
    std::optional<Nanos> nextPullChange(Nanos after) override;
    bool takeClockedBits(const ClockedByte &byte, int first, std::uint8_t &pulledLow) override;
    void controlLineChanged(Nanos t, bool high) override;
    void powerCycle(Nanos t) override;
    // The log is read from outside too: it catches up with this device's bridge.
    void setBacklog(CommandBacklogLink link) override
    {
        log_->unlinkBacklog(backlog());
        log_->linkBacklog(link);
        WireDevice::setBacklog(std::move(link));
    }

    DecodedLog &log() { catchUp(); return *log_; }

    // --- Memory, for tests and the bench operator (no side effects) ---
    MicrocontrollerMemory &memory() { catchUp(); return memory_; }
    const MicrocontrollerMemory &memory() const { catchUp(); return memory_; }
    std::uint8_t peek(std::uint16_t address) const { catchUp(); return memory_.byte(address); }
    void poke(std::uint16_t address, std::uint8_t value) { catchUp(); memory_.setByte(address, value); }
    std::uint16_t peekWord(std::uint16_t address) const { catchUp(); return memory_.word(address); }
    void pokeWord(std::uint16_t address, std::uint16_t value) { catchUp(); memory_.setWord(address, value); }
    // What a line read at time t would answer (advances the calibration and
    // counts a poll of the command byte, as a real read does).
    std::uint8_t readByte(Nanos t, std::uint16_t address);
    std::uint16_t readWord(Nanos t, std::uint16_t address);
    // What a line write at time t does (command codes, faults included).
    void writeByte(Nanos t, std::uint16_t address, std::uint8_t value);

    // The 32-bit position count at time t.
    std::uint32_t count(Nanos t) const;
    Shaft &shaft() { catchUp(); return shaft_; }
    InterpolatorCalibration &calibration() { catchUp(); return calibration_; }
    bool controlLineHigh() const { catchUp(); return controlLineHigh_; }

    // --- Reply timing and faults ---
    void setReplyTiming(const ReplyTiming &timing) { catchUp(); timing_ = timing; }
    const ReplyTiming &replyTiming() const { catchUp(); return timing_; }
    void setReplyFault(ReplyFault fault) { catchUp(); replyFault_ = fault; }
    void setLateExtraSamples(int samples) { catchUp(); lateExtraSamples_ = samples; }
    static ReplyTiming distortedReplyTiming();
    // The oscillator runs this fraction slow (+) or fast (-): every bit time
    // of the reply, and its delay after the frame, is longer by this factor.
    void setOscillatorDrift(double fraction) { catchUp(); drift_ = fraction; }
    double oscillatorDrift() const { return drift_; }
    double bitNanos() const { return ReplyTiming::kNominalBitNanos * (1.0 + drift_); }

    // --- Command byte ---
    void setBusyTime(Nanos busy) { catchUp(); busyTime_ = busy; }
    void setStoreTime(Nanos store) { catchUp(); storeTime_ = store; }
    // Frames that arrived while the microcontroller was storing (not taken).
    unsigned framesLostWhileStoring() const { catchUp(); return framesLostWhileStoring_; }
    // The command byte never reads 0 again.
    void setStaysBusy(bool on) { catchUp(); staysBusy_ = on; }
    // The next `polls` reads of the command byte read busy, whatever the time.
    void setBusyForPolls(int polls) { catchUp(); busyPollsLeft_ = polls; }

    // --- Error words ---
    // Sets the SP and EE words as if the firmware had flagged them (working
    // and stored memory).
    void setErrorWords(std::uint16_t sp, std::uint16_t ee);
    // These bits come back in the word whenever it is written (cleared).
    void setStickyErrors(std::uint16_t sp, std::uint16_t ee) { catchUp(); stickySp_ = sp; stickyEe_ = ee; }

    // --- Registers that misbehave ---
    // Writes to this address are ignored.
    void setWriteProtected(std::uint16_t address, bool on) { catchUp(); writeProtected_[address] = on; }
    // After every power cycle this address reads `value`, whatever was stored.
    void setRevertOnPowerCycle(std::uint16_t address, std::uint8_t value);

    unsigned rejectedFrames() const { catchUp(); return decoder_.rejectedFrames(); }
    // Frames decoded so far, of any kind.
    unsigned framesDecoded() const { catchUp(); return framesDecoded_; }

private:
    void onFrame(Nanos t, const LineFrame &frame);
    // Logs a frame that began inside a quiet window of the timing contract.
    void checkQuietWindows(const LineFrame &frame);
    bool takesFrame(Nanos t, const LineFrame &frame) const;
    void startReply(Nanos frameEnd, std::uint16_t bits);
    std::uint16_t positionWord(Nanos t, std::uint16_t address);
    std::uint8_t commandByteRead(Nanos t);

    std::unique_ptr<DecodedLog> ownLog_;
    DecodedLog *log_;
    MicrocontrollerMemory memory_;
    InterpolatorCalibration calibration_;
    Shaft shaft_;
    PulseFrameDecoder decoder_;
    PulseReplyShaper reply_;

    BridgeLines lines_;
    bool controlLineHigh_ = true;
    unsigned framesDecoded_ = 0;

    ReplyTiming timing_;
    ReplyFault replyFault_ = ReplyFault::None;
    int lateExtraSamples_ = 12;
    double drift_ = 0.0;

    Nanos busyTime_ = kDefaultBusyTime;
    Nanos storeTime_ = kDefaultStoreTime;
    Nanos busyUntil_ = 0;
    Nanos storingUntil_ = 0;
    unsigned framesLostWhileStoring_ = 0;
    // The starts of the last write frame and the last code-4 write (none yet: empty).
    std::optional<Nanos> lastWriteStart_;
    std::optional<Nanos> lastCommitStart_;
    bool staysBusy_ = false;
    int busyPollsLeft_ = 0;
    std::uint8_t lastCode_ = 0;

    std::uint16_t stickySp_ = 0;
    std::uint16_t stickyEe_ = 0;
    std::bitset<0x10000> writeProtected_;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> revertOnPowerCycle_;

    bool positionLatched_ = false;
    std::uint32_t latchedCount_ = 0;
};

} // namespace bench

#pragma once
// The register-family encoder: a two-wire (I2C-style) target at address
// 0xA0 (write) / 0xA1 (read). It follows start and stop conditions, takes
// bits on rising clock edges MSB first, acknowledges its address and every
// byte written by pulling the data line through the 9th clock, and answers a
// read by driving the bits of the pointed register, releasing the line for
// the master's acknowledge. Registers 0 to 32 as the encoder holds them:
// configuration 0..17 (parity in bit 7, stored as written), ic_st 18,
// Gray-coded position 19..21, output circuit 22, microcontroller errors 23
// and status 24, identification 25, control 32.
#include "bench/WireDevice.h"
#include "bench/encoders/DecodedLog.h"
#include "bench/encoders/Shaft.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bench {

namespace wire_register {
constexpr std::uint8_t kDirection = 7;        // bit 5 set = standard
constexpr std::uint8_t kIndexLength = 14;     // bit 4 set = 90 el
constexpr std::uint8_t kResolutionLow = 15;   // with 16, 17: 4 x pulses - 1 as 7+7+4 bits
constexpr std::uint8_t kStatus = 18;          // ic_st, healthy 0x01
constexpr std::uint8_t kPositionHigh = 19;    // Gray bits 17..10
constexpr std::uint8_t kPositionMiddle = 20;  // Gray bits 9..2
constexpr std::uint8_t kPositionLow = 21;     // bits 7..6 = Gray bits 1..0
constexpr std::uint8_t kOutputCircuit = 22;
constexpr std::uint8_t kControllerErrors = 23;
constexpr std::uint8_t kControllerStatus = 24;
constexpr std::uint8_t kIdentification = 25;
constexpr std::uint8_t kControl = 32;         // 1 store, 4 set index, 2 position on, 0 off
constexpr int kCount = 33;
} // namespace wire_register

// The shortest bus timing seen so far, in ns (0 = none seen yet).
struct BusTimingMinima {
    Nanos startHold = 0;
    Nanos stopSetUp = 0;
    Nanos clockLow = 0;
    Nanos clockHigh = 0;
};

class RegisterEncoder final : public WireDevice {
public:
    static constexpr std::uint8_t kWriteAddress = 0xA0;
    // After control code 1 (store) or 4 (index here) the device writes its
    // non-volatile memory for the store time and acknowledges no address
    // meanwhile (it takes nothing and answers nothing).
    static constexpr Nanos kDefaultStoreTime = 200 * kNanosPerMilli;
    // As slow as the 300 ms before the closing 0 allows, and quicker than usual.
    static constexpr Nanos kSlowStoreTime = 295 * kNanosPerMilli;
    static constexpr Nanos kQuickStoreTime = 5 * kNanosPerMilli;

    explicit RegisterEncoder(DecodedLog *log = nullptr);

    // WireDevice
    void bridgeChanged(Nanos t, BridgeLines lines) override;
    bool pullsDataLow(Nanos t) override;
    bool takeClockedBits(const ClockedByte &byte, int first, std::uint8_t &pulledLow) override;
    void powerCycle(Nanos t) override;
    // The log is read from outside too: it catches up with this device's bridge.
    void setBacklog(CommandBacklogLink link) override
    {
        log_->unlinkBacklog(backlog());
        log_->linkBacklog(link);
        WireDevice::setBacklog(std::move(link));
    }

    DecodedLog &log() { catchUp(); return *log_; }

    // Registers as they stand (no side effects); poke sets any register,
    // including the status ones 18, 23, 24, 25.
    std::uint8_t peek(std::uint8_t reg) const { catchUp(); return registers_.at(reg); }
    void poke(std::uint8_t reg, std::uint8_t value) { catchUp(); registers_.at(reg) = value; }
    std::uint8_t storedRegister(std::uint8_t reg) const { catchUp(); return stored_.at(reg); }
    // All registers and the stored copy as delivered.
    void restoreFactory();

    // The 18-bit position (binary, before Gray coding) at time t.
    std::uint32_t position(Nanos t) const;
    bool positionOutputRunning() const { catchUp(); return registers_[wire_register::kControl] == 2; }
    Shaft &shaft() { catchUp(); return shaft_; }

    // The shortest start hold, stop set-up, clock low and clock high seen;
    // anything below the fast-mode minima is also logged as a violation.
    const BusTimingMinima &timingMinima() const { catchUp(); return minima_; }

    void setStoreTime(Nanos store) { catchUp(); storeTime_ = store; }
    // Addresses left unacknowledged because the device was storing.
    unsigned addressesIgnoredWhileStoring() const { catchUp(); return addressesIgnoredWhileStoring_; }

    // --- Faults ---
    // Not on the bus at all: never pulls, decodes nothing.
    void setAbsent(bool on) { catchUp(); absent_ = on; }
    // Decodes (and logs) the traffic but never acknowledges or answers, and
    // takes no write.
    void setSilent(bool on) { catchUp(); silent_ = on; }
    // After every power cycle this register reads `value`.
    void setRevertOnPowerCycle(std::uint8_t reg, std::uint8_t value);
    // Writes to this register are acknowledged but change nothing.
    void setWriteIgnored(std::uint8_t reg, bool on) { catchUp(); writeIgnored_.at(reg) = on; }
    // A power dip in the middle of a read: after `passFirst` reads answered
    // whole, the next one's address is acknowledged and then the encoder
    // resets as at a power cycle before it drives the byte, which the master
    // then reads as the released line (0xFF). Once; the reads after it are
    // whole. std::nullopt takes back a reset that has not struck yet.
    void resetDuringRead(std::optional<std::uint32_t> passFirst = 0) { catchUp(); readsBeforeReset_ = passFirst; }

private:
    enum class State : std::uint8_t {
        Idle,          // waiting for a start
        Receiving,     // shifting in a byte from the master
        Acknowledging, // 9th clock of a received byte
        Sending,       // driving a register's bits
        MasterAck,     // 9th clock of a sent byte
        Ignoring,      // not addressed, or the master ended a read: wait for start/stop
    };

    void dataChangedWhileClockHigh(Nanos t, bool high);
    void checkTiming(Nanos t, BusViolationKind kind, Nanos measured, Nanos minimum, Nanos &shortest);
    // The clock low and high times of bits `first` to 7 of a clocked byte.
    void checkBitTiming(const ClockedByte &byte, int first);
    bool insideByte() const;
    void clockRose(Nanos t);
    void clockFell(Nanos t);
    void byteReceived(Nanos t);
    void loadByteToSend(Nanos t);
    bool resetStrikesThisRead();
    void writeRegister(Nanos t, std::uint8_t reg, std::uint8_t value);
    std::uint8_t readRegister(Nanos t, std::uint8_t reg);
    void latchPosition(Nanos t);
    std::uint32_t countsPerRevolution() const;

    std::unique_ptr<DecodedLog> ownLog_;
    DecodedLog *log_;
    Shaft shaft_;
    std::array<std::uint8_t, wire_register::kCount> registers_{};
    std::array<std::uint8_t, wire_register::kCount> stored_{};
    double indexRevolutions_ = 0.0;
    double storedIndexRevolutions_ = 0.0;

    BridgeLines lines_;
    Nanos lastClockEdge_ = 0;
    bool lastEdgeRose_ = false;
    State state_ = State::Idle;
    bool transactionOpen_ = false;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    bool addressPhase_ = false;
    bool readDirection_ = false;
    bool pointerPending_ = false;
    bool acknowledging_ = false;
    std::uint8_t pointer_ = 0;
    std::uint8_t sending_ = 0;
    bool pulling_ = false;

    // Bus timing: the last edges and start, for the checks.
    Nanos lastFall_ = 0;
    Nanos lastRise_ = 0;
    bool sawFall_ = false;
    bool sawRise_ = false;
    Nanos startAt_ = 0;
    bool startHoldOpen_ = false;
    BusTimingMinima minima_;

    Nanos storeTime_ = kDefaultStoreTime;
    Nanos storingUntil_ = 0;
    unsigned addressesIgnoredWhileStoring_ = 0;
    // The start of the last transaction that wrote register 32 (none yet: empty).
    std::optional<Nanos> lastControlWriteStart_;

    bool absent_ = false;
    bool silent_ = false;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> revertOnPowerCycle_;
    std::array<bool, wire_register::kCount> writeIgnored_{};
    std::optional<std::uint32_t> readsBeforeReset_;
};

} // namespace bench

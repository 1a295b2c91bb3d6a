#pragma once
// Driver failures on demand: "the next N calls of operation X return status S"
// (optionally after letting some calls through), and short reads.
#include "bench/DriverCallLog.h"
#include "bench/UsbStatus.h"
#include "bench/VirtualClock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace bench {

class FaultPlan {
public:
    // The next `count` calls of `op` after `passFirst` untouched ones fail with
    // `status` and do nothing else. A later request for the same op replaces it.
    void failNext(DriverOp op, UsbStatus status, std::uint32_t count = 1, std::uint32_t passFirst = 0);
    // The next `count` reads (after `passFirst` untouched ones) deliver at most
    // `maxBytes` bytes; a read that gets fewer than it asked for returns after
    // the read time-out, as a real one does.
    void shortenReads(std::uint32_t count, std::uint32_t maxBytes, std::uint32_t passFirst = 0);
    // The next `count` reads return nothing after the read time-out.
    void timeOutReads(std::uint32_t count) { shortenReads(count, 0); }
    // The bench operator acts (a power cycle, an encoder unplugged or turned
    // faulty, ...) just before call number `passFirst` + 1 of `op` from now,
    // so a fault can strike in the middle of a sequence. One such act at a time.
    void actAtCall(DriverOp op, std::uint32_t passFirst, std::function<void()> act);
    // The bench operator acts `delay` into the tool's next action: the delay
    // runs from the next driver call on, on the virtual clock, and the act
    // comes just before the first call at or after its end (a cable pulled
    // mid-write shows to the host at its next call). For the bench window,
    // which cannot be clicked while the tool works. One such act at a time.
    void actIntoNextAction(Nanos delay, std::function<void()> act);
    bool timedActArmed() const { return static_cast<bool>(timedAct_); }
    // The host stalls: the write after `passFirst` untouched ones reaches the
    // bridge `pause` later than the tool made it.
    void pauseBeforeWrite(Nanos pause, std::uint32_t passFirst = 0);
    // The write after `passFirst` untouched ones reaches the bridge only up
    // to its first `keepBytes` bytes (a USB transfer lost after them) and
    // reports that many written, with `status`: Ok for a short write, an
    // error for a failed one that had already delivered part of its bytes.
    // A command cut there waits in the engine for the rest of its bytes.
    void cutWrite(std::uint32_t keepBytes, UsbStatus status = usb::Ok, std::uint32_t passFirst = 0);
    void clear();

    // Consulted at every driver call with the virtual time: runs a timed act that is due.
    void takeTimedAct(Nanos now)
    {
        if (timedAct_)
            strikeTimedAct(now);
    }

    // Consulted once per call: the status to fail with, if any. (Each take
    // first asks whether anything was ever planned: most runs plan nothing
    // and make a driver call every few hundred bus microseconds.)
    std::optional<UsbStatus> takeFailure(DriverOp op) { return planned_ ? takePlannedFailure(op) : std::nullopt; }
    // Consulted once per read: the byte limit, if this read is short.
    std::optional<std::uint32_t> takeReadLimit() { return planned_ ? takePlannedReadLimit() : std::nullopt; }
    // Consulted once per write: how long the host stalls before it (0: not at
    // all). A plain number: an optional built and read back at once stalls
    // every write.
    Nanos takeWritePause() { return planned_ ? takePlannedWritePause() : 0; }
    struct WriteCut {
        std::uint32_t keepBytes = 0;
        UsbStatus status = usb::Ok;
    };
    // Consulted once per write: where it is cut, if it is.
    std::optional<WriteCut> takeWriteCut() { return planned_ ? takePlannedWriteCut() : std::nullopt; }

private:
    std::optional<UsbStatus> takePlannedFailure(DriverOp op);
    std::optional<std::uint32_t> takePlannedReadLimit();
    Nanos takePlannedWritePause();
    std::optional<WriteCut> takePlannedWriteCut();
    void strikeTimedAct(Nanos now);

    bool planned_ = false; // anything asked for since the last clear()
    struct Failure {
        std::uint32_t pass = 0;
        std::uint32_t count = 0;
        UsbStatus status = usb::Ok;
    };
    std::array<Failure, kDriverOpCount> failures_{};
    std::uint32_t shortReads_ = 0;
    std::uint32_t shortReadsPass_ = 0;
    std::uint32_t shortReadLimit_ = 0;
    DriverOp actOp_ = DriverOp::Write;
    std::uint32_t actPass_ = 0;
    std::function<void()> act_;
    std::optional<Nanos> writePause_;
    std::uint32_t writesBeforePause_ = 0;
    std::optional<WriteCut> writeCut_;
    std::uint32_t writesBeforeCut_ = 0;
    std::function<void()> timedAct_;
    Nanos timedDelay_ = 0;
    std::optional<Nanos> timedStart_;
};

} // namespace bench

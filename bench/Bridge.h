#pragma once
// One emulated FTDI bridge of a kit: its identity in the device list, whether
// it is plugged in and open, its bit mode, its MPSSE engine, the bytes waiting
// to be read, and the wires with the attached encoders.
//
// Strict like the chip: bytes written outside MPSSE mode are not executed;
// setting a bit mode restarts the engine; a reset returns it to its power-on
// state and empties the receive queue; purging the receive side drops the
// bytes that exist, purging the transmit side the commands that have not
// begun by then and a command not yet complete.
//
// Written commands wait in the bridge until something looks: a driver call
// other than a write or a purge, a device or decoded log read from outside,
// the wires, the engine or the receive queue. Looking runs them all, each at
// its own moment on the bench clock (the engine may then be ahead of the
// clock). A purge runs only those that begin by its moment; a transmit purge
// drops the rest, as the chip would. One that drops commands or comes while
// one is running is recorded in purgesCuttingStreams().
#include "bench/CommandBacklog.h"
#include "bench/MpsseEngine.h"
#include "bench/PinTrace.h"
#include "bench/ReadQueue.h"
#include "bench/UsbStatus.h"
#include "bench/VirtualClock.h"
#include "bench/Wires.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

struct BridgeIdentity {
    std::string description;
    std::string serial;
    std::uint32_t type = 6;          // the driver's number for a dual high-speed bridge
    std::uint32_t id = 0x04036010;   // vendor and product id
    std::uint32_t location = 0;
};

class Bridge {
public:
    Bridge(VirtualClock &clock, BridgeIdentity identity);
    ~Bridge();
    Bridge(const Bridge &) = delete;
    Bridge &operator=(const Bridge &) = delete;

    const BridgeIdentity &identity() const { return identity_; }
    // Looking at the wires or the engine runs every command written so far.
    Wires &wires() { settle(); return wires_; }
    MpsseEngine &engine() { settle(); return engine_; }
    // Runs every command written so far, each at its moment.
    void settle()
    {
        if (!queuedWrites_.empty() && !running_)
            runQueued(MpsseEngine::kNever);
    }

    bool plugged() const { return plugged_; }
    // Counts the times the bridge was plugged in: a handle from an earlier
    // plugging is stale.
    std::uint32_t plugCount() const { return plugCount_; }
    // Pulled out: the engine loses its state; plugged back in: power-on state.
    void unplug();
    void plug();
    bool opened() const { return opened_; }
    // A new handle starts with the driver's defaults: no read time-out, 16 ms
    // latency, 4096-byte transfers. The engine keeps its state.
    void open();
    void close() { opened_ = false; }

    // What the driver does with an open bridge.
    void reset();
    std::uint32_t bytesWaiting();
    // Reads up to `count` bytes: waits (advancing the clock) until they exist,
    // at most the read time-out; `limit` caps the bytes delivered (short read).
    std::uint32_t read(std::uint8_t *out, std::uint32_t count, std::uint32_t limit);
    void write(const std::uint8_t *bytes, std::uint32_t count);
    void purge(std::uint32_t mask);
    void setBitMode(std::uint8_t mask, std::uint8_t mode);
    void setTimeouts(std::uint32_t readMs, std::uint32_t writeMs);
    void setLatency(std::uint8_t ms) { latencyMs_ = ms; }
    void setUsbParameters(std::uint32_t in, std::uint32_t out) { usbIn_ = in; usbOut_ = out; }

    std::uint8_t bitMode() const { return bitMode_; }
    bool mpsseMode() const { return bitMode_ == usb::BitModeMpsse; }
    std::uint32_t readTimeoutMs() const { return readTimeoutMs_; }
    std::uint8_t latencyMs() const { return latencyMs_; }
    std::uint32_t usbInSize() const { return usbIn_; }
    std::uint32_t usbOutSize() const { return usbOut_; }
    std::uint32_t writeTimeoutMs() const { return writeTimeoutMs_; }
    // Bytes written while the engine was not in MPSSE mode (not executed).
    std::uint64_t ignoredBytes() const { return ignoredBytes_; }
    // Transmit purges that dropped written commands or came while one was
    // running (the times of the purges).
    const std::vector<Nanos> &purgesCuttingStreams() const { return purgesCuttingStreams_; }
    // Bytes queued for reading, including those the engine will produce later.
    std::size_t queuedReplies() { settle(); return replies_.size(); }

    // Faulty bridge: the next `count` bad opcodes get no 0xFA answer.
    void withholdBadCommandEchoes(std::uint32_t count) { engine_.withholdBadCommandEchoes(count); }

    // Pin trace on demand; false when the file cannot be created.
    bool openTrace(const std::string &path);
    // Writes out the buffered part of the trace; false when a write failed.
    bool flushTrace();
    // False when a write of the trace or its close failed (see traceFailure()).
    bool closeTrace();
    // Why the open trace (or the last one closed) could not be written; empty while all is well.
    std::string traceFailure() const;
    bool tracing() const { return trace_ != nullptr; }

    // The bench operator cycles the encoders' supply now.
    void powerCycleEncoders();

private:
    // A write not yet wholly run: when it arrived and where its bytes end in queuedBytes_.
    struct QueuedWrite {
        Nanos arrival;
        std::size_t end;
    };
    // Runs the queued commands that begin by `startsBy`.
    void runQueued(Nanos startsBy);
    void dropQueued();
    PinLevels levelsNow();
    Nanos eventTime() const;

    VirtualClock &clock_;
    BridgeIdentity identity_;
    Wires wires_;
    ReadQueue replies_;
    MpsseEngine engine_;
    std::unique_ptr<PinTrace> trace_;
    std::string closedTraceFailure_;
    bool plugged_ = true;
    std::uint32_t plugCount_ = 1;
    bool opened_ = false;
    std::uint8_t bitMode_ = usb::BitModeReset;
    std::uint32_t readTimeoutMs_ = 0;
    std::uint32_t writeTimeoutMs_ = 0;
    std::uint8_t latencyMs_ = 16;
    std::uint32_t usbIn_ = 4096;
    std::uint32_t usbOut_ = 4096;
    std::uint64_t ignoredBytes_ = 0;
    std::vector<Nanos> purgesCuttingStreams_;
    std::vector<std::uint8_t> queuedBytes_;
    std::vector<QueuedWrite> queuedWrites_;
    std::size_t queuedRun_ = 0;   // bytes of queuedBytes_ already run
    std::size_t runningWrite_ = 0; // the first write of queuedWrites_ not wholly run
    bool running_ = false;         // a device looking at itself while the commands run changes nothing
    CommandBacklogLink backlog_;
};

} // namespace bench

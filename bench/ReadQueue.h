#pragma once
// The bytes the engine has clocked in or answered, each with the moment it
// exists. The engine runs ahead of the clock, so a byte may be queued before it
// is available; times never decrease along the queue.
#include "bench/VirtualClock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace bench {

class ReadQueue {
public:
    void push(std::uint8_t byte, Nanos availableAt);
    // Bytes that exist at time t.
    std::size_t availableAt(Nanos t) const;
    // When the first n queued bytes all exist; nothing if fewer are queued.
    std::optional<Nanos> whenAvailable(std::size_t n) const;
    // Takes up to n bytes from the front (the caller checks they exist).
    std::size_t pop(std::uint8_t *out, std::size_t n);
    // Discards the bytes that exist at time t; later ones stay queued.
    void dropAvailable(Nanos t);
    void clear();
    std::size_t size() const { return entries_.size() - head_; }

private:
    struct Entry {
        Nanos at;
        std::uint8_t byte;
    };
    void compact();

    std::vector<Entry> entries_;
    std::size_t head_ = 0;
};

} // namespace bench

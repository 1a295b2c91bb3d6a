/*
 * Holds queued bytes in a vector with a head index rather than erasing from the front. push
 * appends, pop and dropAvailable move head_ forward, and compact reclaims the consumed prefix.
 * Times never decrease along the queue, so availableAt can binary-search the live part.
 */
#include "bench/ReadQueue.h"

#include <algorithm>

namespace bench {

void ReadQueue::push(std::uint8_t byte, Nanos availableAt)
{
    entries_.push_back(Entry{availableAt, byte});
}

std::size_t ReadQueue::availableAt(Nanos t) const
{
    auto first = entries_.begin() + static_cast<std::ptrdiff_t>(head_);
    // upper_bound finds the first live entry whose time is after t. For example, times 5, 7, 7, 9
    // with t 7 give 3 available bytes.
    auto end = std::upper_bound(first, entries_.end(), t,
                                [](Nanos time, const Entry &entry) { return time < entry.at; });
    return static_cast<std::size_t>(end - first);
}

std::optional<Nanos> ReadQueue::whenAvailable(std::size_t n) const
{
    if (n == 0)
        return Nanos{0};
    if (n > size())
        return std::nullopt;
    // Times never decrease, so the n-th byte's time is when all of the first n exist.
    return entries_[head_ + n - 1].at;
}

std::size_t ReadQueue::pop(std::uint8_t *out, std::size_t n)
{
    n = std::min(n, size());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = entries_[head_ + i].byte;
    head_ += n;
    compact();
    return n;
}

void ReadQueue::dropAvailable(Nanos t)
{
    head_ += availableAt(t);
    compact();
}

void ReadQueue::clear()
{
    entries_.clear();
    head_ = 0;
}

void ReadQueue::compact()
{
    // Reuse the storage instead of growing it for ever; erasing the consumed
    // front only when it is the larger part keeps this amortised constant.
    if (head_ == entries_.size()) {
        entries_.clear();
        head_ = 0;
    } else if (head_ > 1024 && head_ * 2 > entries_.size()) {
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

} // namespace bench

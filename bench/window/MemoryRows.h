#pragma once
// The encoder's memory or registers as the bench window lists them: one row
// per location with its working and stored value, formatted for reading.
#include "bench/VirtualClock.h"

#include <string>
#include <vector>

namespace bench {

class LineEncoder;
class RegisterEncoder;

struct MemoryRow {
    std::string location;  // "0x8046", "reg 18"
    std::string name;
    std::string value;     // as the encoder holds it now
    std::string stored;    // what survives a power cycle ("" when nothing is kept)
};

// The named line addresses, the position count at `now`, then the
// interpolator register window byte by byte.
std::vector<MemoryRow> LineMemoryRows(const LineEncoder &encoder, Nanos now);
// Registers 0 to 32.
std::vector<MemoryRow> RegisterRows(const RegisterEncoder &encoder);

} // namespace bench

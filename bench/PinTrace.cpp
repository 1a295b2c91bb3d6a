/*
 * Writes a VCD trace of five pin signals to a file. create opens the file, and the constructor
 * writes the header, a first time stamp and every level, then flushes. record adds a time line
 * only when the 100 ns unit changes, plus one line per signal that changed, to pending_. pending_
 * reaches the file once it passes the threshold, and at flush and close. After the first failed
 * fwrite, fflush or fclose, failed_ stays set, failure_ keeps that reason, and pending text is
 * thrown away instead of written.
 */
#include "bench/PinTrace.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace bench {

namespace {
// One-character VCD identifiers matching the $var lines of the header; a value line is the level
// digit followed by one of them.
constexpr char kClockId = '!';
constexpr char kDataOutId = '"';
constexpr char kDataLineId = '#';
constexpr char kGpio3Id = '$';
constexpr char kControlId = '%';
// 64 KiB; reserving twice this keeps pending_ from growing while record fills it past the
// threshold.
constexpr std::size_t kFlushThreshold = 1 << 16;
} // namespace

std::unique_ptr<PinTrace> PinTrace::create(const std::string &path, Nanos start, PinLevels levels)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    return std::unique_ptr<PinTrace>(new PinTrace(file, start, levels));
}

PinTrace::PinTrace(std::FILE *file, Nanos start, PinLevels levels)
    : file_(file), last_(levels), lastTime_(start), lastUnit_(start / kTimeUnitNanos)
{
    pending_.reserve(kFlushThreshold * 2);
    pending_ +=
        "$version virtual bench pin trace $end\n"
        "$timescale 100 ns $end\n"
        "$scope module kit $end\n"
        "$var wire 1 ! clock $end\n"
        "$var wire 1 \" data_out $end\n"
        "$var wire 1 # data_line $end\n"
        "$var wire 1 $ gpio3 $end\n"
        "$var wire 1 % control $end\n"
        "$upscope $end\n"
        "$enddefinitions $end\n";
    writeTime(lastUnit_);
    writeValue(levels.clock, kClockId);
    writeValue(levels.dataOut, kDataOutId);
    writeValue(levels.dataLine, kDataLineId);
    writeValue(levels.gpio3, kGpio3Id);
    writeValue(levels.control, kControlId);
    flush();
}

PinTrace::~PinTrace()
{
    close();
}

bool PinTrace::close()
{
    if (file_ == nullptr)
        return !failed_;
    flush();
    // Cleared so that fail() can tell a system error from a failure that set none, which reads
    // "write failed".
    errno = 0;
    if (std::fclose(file_) != 0)
        fail();
    file_ = nullptr;
    return !failed_;
}

void PinTrace::fail()
{
    // Only the first failure's reason is kept.
    if (failed_)
        return;
    failed_ = true;
    failure_ = errno != 0 ? std::strerror(errno) : "write failed";
}

void PinTrace::writeTime(Nanos units)
{
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, units).ptr;
    pending_ += '#';
    pending_.append(digits, end);
    pending_ += '\n';
}

void PinTrace::writePending()
{
    // After the first failure nothing more goes to the file.
    if (pending_.empty() || file_ == nullptr || failed_) {
        pending_.clear();
        return;
    }
    errno = 0;
    if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
        fail();
    bytesWritten_ += pending_.size();
    pending_.clear();
}

void PinTrace::writeValue(bool level, char id)
{
    pending_ += level ? '1' : '0';
    pending_ += id;
    pending_ += '\n';
}

void PinTrace::record(Nanos t, PinLevels levels)
{
    // Unchanged levels write nothing and leave lastTime_ where it was.
    if (levels == last_)
        return;
    // Clamped so that time stamps in the file never go backwards.
    if (t < lastTime_)
        t = lastTime_;
    lastTime_ = t;
    // Example: changes at 1234 ns and 1290 ns both fall in unit 12, so only one "#12" line
    // precedes them.
    const Nanos unit = t / kTimeUnitNanos;
    if (unit != lastUnit_) {
        writeTime(unit);
        lastUnit_ = unit;
    }
    if (levels.clock != last_.clock)
        writeValue(levels.clock, kClockId);
    if (levels.dataOut != last_.dataOut)
        writeValue(levels.dataOut, kDataOutId);
    if (levels.dataLine != last_.dataLine)
        writeValue(levels.dataLine, kDataLineId);
    if (levels.gpio3 != last_.gpio3)
        writeValue(levels.gpio3, kGpio3Id);
    if (levels.control != last_.control)
        writeValue(levels.control, kControlId);
    last_ = levels;
    if (pending_.size() > kFlushThreshold)
        writePending();
}

bool PinTrace::flush()
{
    writePending();
    // Once failed, fflush is not tried again.
    if (file_ == nullptr || failed_)
        return !failed_;
    errno = 0;
    if (std::fflush(file_) != 0)
        fail();
    return !failed_;
}

} // namespace bench

/*
 * Renders logged driver calls as text and picks out the bytes of successful writes.
 * DriverCall::text builds the operation name, then a quoted serial for OpenEx, then the numeric
 * arguments, and adds the status only on failure. DriverCallLog applies this to each recorded call
 * in order.
 */
#include "bench/DriverCallLog.h"

#include <utility>

namespace bench {

const char *DriverOpName(DriverOp op)
{
    switch (op) {
    case DriverOp::CreateDeviceInfoList: return "CreateDeviceInfoList";
    case DriverOp::GetDeviceInfoList: return "GetDeviceInfoList";
    case DriverOp::OpenEx: return "OpenEx";
    case DriverOp::Close: return "Close";
    case DriverOp::ResetDevice: return "ResetDevice";
    case DriverOp::GetQueueStatus: return "GetQueueStatus";
    case DriverOp::Read: return "Read";
    case DriverOp::Write: return "Write";
    case DriverOp::Purge: return "Purge";
    case DriverOp::SetChars: return "SetChars";
    case DriverOp::SetUSBParameters: return "SetUSBParameters";
    case DriverOp::SetTimeouts: return "SetTimeouts";
    case DriverOp::SetLatencyTimer: return "SetLatencyTimer";
    case DriverOp::SetBitMode: return "SetBitMode";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from a number.
    return "?";
}

std::string DriverCall::text() const
{
    std::string out = DriverOpName(op);
    out += '(';
    bool first = true;
    // The quoted serial comes before the numbers, so clearing first makes the first number get a
    // leading ", ".
    if (op == DriverOp::OpenEx) {
        out += '"' + serial + '"';
        first = false;
    }
    // Only the first argCount entries of args are printed; a call with argCount 1 and args[0] = 3
    // prints as Name(3).
    for (std::uint8_t i = 0; i < argCount; ++i) {
        if (!first)
            out += ", ";
        out += std::to_string(args[i]);
        first = false;
    }
    out += ')';
    // Successful calls show no status, so only failures carry the " -> " suffix.
    if (status != usb::Ok)
        out += " -> " + std::to_string(status);
    return out;
}

std::vector<std::string> DriverCallLog::texts() const
{
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const DriverCall &call : calls_)
        out.push_back(call.text());
    return out;
}

std::vector<std::vector<std::uint8_t>> DriverCallLog::writes() const
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const DriverCall &call : calls_)
        if (call.op == DriverOp::Write && call.status == usb::Ok)
            out.push_back(call.bytes);
    return out;
}

} // namespace bench

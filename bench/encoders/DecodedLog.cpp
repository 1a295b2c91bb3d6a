#include "bench/encoders/DecodedLog.h"

#include <cstdio>

namespace bench {

namespace {

bool isByteCommand(std::uint8_t command) { return (command & 0x20) != 0; }

std::string hex(unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

std::string busByteText(const DecodedEvent &event)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%02X%c", event.sentByTarget ? "r" : "",
                  event.byte, event.acknowledged ? '+' : '-');
    return buffer;
}

} // namespace

void DecodedLog::lineRead(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t reply)
{
    DecodedEvent event;
    event.time = t;
    event.kind = DecodedKind::LineRead;
    event.command = command;
    event.address = address;
    event.value = reply;
    events_.push_back(event);
}

void DecodedLog::lineWrite(Nanos t, std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    DecodedEvent event;
    event.time = t;
    event.kind = DecodedKind::LineWrite;
    event.command = command;
    event.address = address;
    event.value = data;
    events_.push_back(event);
}

void DecodedLog::busStart(Nanos t, bool repeated)
{
    DecodedEvent event;
    event.time = t;
    event.kind = repeated ? DecodedKind::BusRepeatedStart : DecodedKind::BusStart;
    events_.push_back(event);
}

void DecodedLog::busByte(Nanos t, std::uint8_t byte, bool acknowledged, bool sentByTarget)
{
    DecodedEvent event;
    event.time = t;
    event.kind = DecodedKind::BusByte;
    event.byte = byte;
    event.acknowledged = acknowledged;
    event.sentByTarget = sentByTarget;
    events_.push_back(event);
}

void DecodedLog::busStop(Nanos t)
{
    DecodedEvent event;
    event.time = t;
    event.kind = DecodedKind::BusStop;
    events_.push_back(event);
}

std::string describeLineFrame(const DecodedEvent &event)
{
    const int digits = isByteCommand(event.command) ? 2 : 4;
    if (event.kind == DecodedKind::LineRead)
        return "R " + hex(event.address, 4) + " -> " + hex(event.value, digits);
    return "W " + hex(event.address, 4) + "=" + hex(event.value, digits);
}

std::vector<std::string> DecodedLog::lines() const
{
    std::vector<std::string> result;
    bool busLineOpen = false;
    for (const DecodedEvent &event : events_) {
        switch (event.kind) {
        case DecodedKind::LineRead:
        case DecodedKind::LineWrite:
            result.push_back(describeLineFrame(event));
            busLineOpen = false;
            break;
        case DecodedKind::BusStart:
        case DecodedKind::BusRepeatedStart:
            result.emplace_back(event.kind == DecodedKind::BusStart ? "S" : "Sr");
            busLineOpen = true;
            break;
        case DecodedKind::BusByte:
        case DecodedKind::BusStop: {
            const std::string token = event.kind == DecodedKind::BusByte ? busByteText(event)
                                                                         : std::string("P");
            if (busLineOpen)
                result.back() += " " + token;
            else
                result.push_back(token);
            busLineOpen = event.kind != DecodedKind::BusStop;
            break;
        }
        }
    }
    return result;
}

std::string DecodedLog::text() const
{
    std::string joined;
    for (const std::string &line : lines()) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

} // namespace bench

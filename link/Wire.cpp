#include "link/Wire.h"

#include "window/MessageLog.h"
#include "kit/Driver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"

std::uint8_t WireReadBuffer[WireBufferSize];
std::uint8_t WireWriteBuffer[WireBufferSize];
bool WireStepOk = false;

namespace {
constexpr std::uint32_t LeadWaitMs = 2;

// Lead wait, an empty receive buffer (and after a failed write an empty
// transmit side), then the bytes as one stream with start, acknowledge
// clocks, both lines low between bytes and the end hold.
bool SendWireBytes(const std::uint8_t *bytes, std::uint32_t count, bool withStop)
{
    SleepMilliseconds(LeadWaitMs);
    const FtHandle handle = ActiveKitHandle();
    // Buffers that could not be emptied may hold an earlier answer.
    DriverStatus = PurgeForTransaction(handle);
    if (DriverStatus != ft::Ok) {
        ReportDriverStatus(DriverStatus, "FT_Purge");
        return false;
    }
    if (!ResynchroniseAfterCutWrite(handle)) {
        DriverStatus = TransferStatus;
        return false;
    }
    DriverStatus = ShiftOut(handle, bytes, count,
                            {.withStart = true, .withStop = withStop, .ackEachByte = true, .holdAtEnd = true,
                             .lowBetweenBytes = true});
    if (DriverStatus != ft::Ok) {
        ReportDriverStatus(DriverStatus, "SPI_WriteBytes");
        return false;
    }
    return true;
}

bool WireTransaction(const std::uint8_t *bytes, std::uint32_t count, bool withStop)
{
    const bool sent = SendWireBytes(bytes, count, withStop);
    ReleaseLines(ActiveKitHandle());
    return sent;
}
} // namespace

bool WireSelect(std::uint8_t reg)
{
    const std::uint8_t bytes[] = {WireDeviceWrite, reg};
    return WireTransaction(bytes, sizeof bytes, false);
}

bool WireReadByte(std::uint8_t reg)
{
    DriverStatus = ft::Ok;
    const std::uint8_t address = WireDeviceRead;
    // Without its address byte the encoder was never asked to answer: the
    // byte clocked in is the released line's, not the register's. The read's
    // stream still goes out, as it always has.
    const bool addressed = SendWireBytes(&address, 1, false);
    DriverStatus = ShiftInBytes(ActiveKitHandle(), 1, true, true);
    // A read that brought no byte failed like one the driver refused: the
    // buffer keeps no stale byte in its place, and the log says so as the
    // line read does ("No error" when the driver itself raised none).
    const bool read = addressed && DriverStatus == ft::Ok && SampleCount == 1;
    if (read)
        WireReadBuffer[reg] = SampleBuffer[0];
    else if (addressed || DriverStatus != ft::Ok)
        ReportDriverStatus(DriverStatus, "SPI_ReadBytes");  // the address byte's failure is logged already
    ReleaseLines(ActiveKitHandle());
    return read;
}

bool WireWrite(std::uint8_t reg, std::uint8_t value)
{
    const std::uint8_t bytes[] = {WireDeviceWrite, reg, value};
    return WireTransaction(bytes, sizeof bytes, false);
}

bool WireWriteStop(std::uint8_t reg, std::uint8_t value)
{
    const std::uint8_t bytes[] = {WireDeviceWrite, reg, value};
    return WireTransaction(bytes, sizeof bytes, true);
}

bool SendControlCode(std::uint8_t code)
{
    if (!WireWriteStop(ControlRegister, code))
        return false;
    SleepMilliseconds(ControlCodeSettleMs);
    return WireWriteStop(ControlRegister, 0);
}

std::uint8_t SetParityBit(std::uint8_t value)
{
    int ones = 0;
    for (int bit = 0; bit < 7; ++bit)
        ones += (value >> bit) & 1;
    return (ones % 2 != 0) ? static_cast<std::uint8_t>(value | 0x80) : static_cast<std::uint8_t>(value & 0x7F);
}

#include "window/MessageLog.h"
#include "kit/Driver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"
#include "link/Line.h"

#include <cstring>

namespace {
constexpr std::uint32_t ReplySampleBytes = 50;  // 400 samples, one per bus clock
constexpr std::size_t ClearedSampleBytes = 150;
// The kit runs a read's streams on its own after the driver has taken them:
// frame and samples take about 41 ms at the line's clock, so after this wait
// nothing of a failed read is still to come.
constexpr std::uint32_t SampleDrainMs = 100;

// Every transaction starts from an empty receive buffer (and, after a failed
// write, an empty transmit side) and empty pattern, sample and reply buffers,
// so nothing of an earlier one can leak into it. An earlier write's frame may
// still be running: the transmit side is not purged under it. Buffers that
// could not be emptied may still hold an earlier reply: then the transaction
// does not start.
bool StartLineTransaction()
{
    std::memset(LineFrame, 0, sizeof LineFrame);
    std::memset(SampleBuffer, 0, ClearedSampleBytes);
    std::memset(LineReplyBytes, 0, sizeof LineReplyBytes);
    DriverStatus = PurgeForTransaction(ActiveKitHandle());
    if (DriverStatus != ft::Ok) {
        ReportDriverStatus(DriverStatus, "FT_Purge");
        return false;
    }
    if (!ResynchroniseAfterCutWrite(ActiveKitHandle())) {
        DriverStatus = TransferStatus;
        return false;
    }
    return true;
}

bool SendLineFrame(std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    const int length = BuildLineFrame(command, address, data);
    // The frame's bytes are line levels already: no start, stop, acknowledge or hold.
    DriverStatus = ShiftOut(ActiveKitHandle(), LineFrame, static_cast<std::uint32_t>(length), ShiftOptions{});
    if (DriverStatus != ft::Ok) {
        ReportDriverStatus(DriverStatus, "SPI_WriteBytes");
        return false;
    }
    return true;
}
} // namespace

bool LineRead(std::uint8_t command, std::uint16_t address)
{
    if (!StartLineTransaction() || !SendLineFrame(command, address, 0))
        return false;
    return LineReceive(command);
}

bool LineReceive(std::uint8_t command)
{
    // The lines stay as the frame left them: its end marker keeps data-out
    // high, and the encoder answers by pulling the line against it (the kit
    // feeds data-out to the line through a resistor and samples on data-in).
    DriverStatus = ShiftInBytes(ActiveKitHandle(), ReplySampleBytes, false, false);
    if (DriverStatus != ft::Ok || SampleCount != ReplySampleBytes) {
        // A short read without a driver error is logged too, as "No error".
        ReportDriverStatus(DriverStatus, "SPI_ReadBytes");
        // Samples still on their way would otherwise be taken as the next
        // read's reply: let them arrive, then drop them.
        SleepMilliseconds(SampleDrainMs);
        Driver().Purge(ActiveKitHandle(), ft::PurgeRx);
        return false;
    }
    return DecodeLineReply(command, SampleBuffer);
}

bool LineWrite(std::uint8_t command, std::uint16_t address, std::uint16_t data)
{
    return StartLineTransaction() && SendLineFrame(command, address, data);
}

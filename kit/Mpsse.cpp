// The bridge's MPSSE engine: set-up, synchronisation and the shift primitives.
// Every stream is built in CommandBuffer and leaves with one driver write, so
// the waveform timing comes from the engine, never from the host.
#include "kit/Mpsse.h"

#include "window/MessageLog.h"
#include "kit/Kit.h"
#include "kit/MpsseCommands.h"
#include "kit/MpsseStream.h"
#include "kit/Sleep.h"

#include <algorithm>
#include <initializer_list>

std::uint8_t CommandBuffer[CommandBufferSize];
std::uint32_t CommandLength = 0;
std::uint32_t ClockDivisor = 0;
std::uint8_t SyncBuffer[SyncBufferSize];
std::uint8_t SampleBuffer[SampleBufferSize];
std::uint32_t SampleCount = 0;
FtStatus TransferStatus = 0;
std::uint8_t HighGpioValue = KitControlLine;
std::uint8_t HighGpioDirection = 0xFF;
bool KitMayHoldPartialCommand = false;
bool EngineMayAwaitArguments = false;

namespace {

constexpr std::uint32_t SetUpTimeoutMs = 300;
constexpr std::uint32_t SyncEchoTimeoutMs = 300;

// Sends what is queued with one write and empties the queue. A stream that did
// not fit is not sent at all: half a waveform would leave the bus undefined.
FtStatus SendCommandBuffer(FtHandle handle)
{
    const std::uint32_t length = CommandLength;
    const bool overflowed = MpsseStreamOverflowed();
    CommandLength = 0;
    ClearMpsseStreamOverflow();
    if (overflowed)
        return ft::InvalidParameter;
    std::uint32_t written = 0;
    const FtStatus status = Driver().Write(handle, CommandBuffer, length, &written);
    if (status != ft::Ok || written != length) {
        KitMayHoldPartialCommand = true;
        EngineMayAwaitArguments = true;
    }
    if (status == ft::Ok && written != length)
        return ft::FailedToWriteDevice;
    return status;
}

FtStatus SendBytes(FtHandle handle, std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes)
        AppendCommandByte(byte);
    return SendCommandBuffer(handle);
}

// Polls the receive queue until bytes wait, the query fails or the echo time-out
// passes; the waits are the tool's own, so they run on the bench's clock there.
FtStatus WaitForReceivedBytes(FtHandle handle, std::uint32_t *waiting)
{
    *waiting = 0;
    for (std::uint32_t waited = 0;; ++waited) {
        const FtStatus status = Driver().GetQueueStatus(handle, waiting);
        if (status != ft::Ok || *waiting > 0 || waited >= SyncEchoTimeoutMs)
            return status;
        SleepMilliseconds(1);
    }
}

// Sends a command the engine does not know and looks for its answer: 0xFA
// followed by the command, possibly after bytes left over from before.
// TransferStatus holds the driver's status; true when the echo came.
bool BadCommandEchoed(FtHandle handle, std::uint8_t command)
{
    TransferStatus = SendBytes(handle, {command});
    if (TransferStatus != ft::Ok)
        return false;
    std::uint32_t waiting = 0;
    TransferStatus = WaitForReceivedBytes(handle, &waiting);
    std::uint32_t got = 0;
    if (TransferStatus == ft::Ok && waiting > 0)
        TransferStatus = Driver().Read(handle, SyncBuffer, std::min(waiting, SyncBufferSize), &got);
    return TransferStatus == ft::Ok && ContainsBadCommandEcho(SyncBuffer, got, command);
}

bool SynchroniseWithBadCommand(FtHandle handle, std::uint8_t command, const char *label)
{
    if (BadCommandEchoed(handle, command))
        return true;
    ReportDriverStatus(TransferStatus, label);
    return false;
}

// Reads and drops whatever the bridge still holds from before the reset.
FtStatus DrainReceiveQueue(FtHandle handle, std::uint32_t waiting)
{
    FtStatus status = ft::Ok;
    while (waiting > 0 && status == ft::Ok) {
        std::uint32_t got = 0;
        status = Driver().Read(handle, SyncBuffer, std::min(waiting, SyncBufferSize), &got);
        if (got == 0)
            break;
        waiting -= std::min(got, waiting);
    }
    return status;
}

FtStatus PrepareBridge(FtHandle handle)
{
    UsbBridgeDriver &driver = Driver();
    FtStatus status = driver.ResetDevice(handle);
    std::uint32_t waiting = 0;
    const FtStatus queueStatus = driver.GetQueueStatus(handle, &waiting);
    status |= queueStatus;
    if (status == ft::Ok && waiting > 0)
        status |= DrainReceiveQueue(handle, waiting);
    status |= driver.SetUSBParameters(handle, 16384, 16384);
    status |= driver.SetChars(handle, 0, 0, 0, 0);
    status |= driver.SetTimeouts(handle, SetUpTimeoutMs, SetUpTimeoutMs);
    status |= driver.SetLatencyTimer(handle, 1);
    status |= driver.SetBitMode(handle, 0, ft::BitModeReset);
    status |= driver.SetBitMode(handle, 0, ft::BitModeMpsse);
    return status;
}

} // namespace

FtStatus PrepareBridgeForMpsse(FtHandle handle)
{
    return PrepareBridge(handle);
}

bool EchoesBadCommand(FtHandle handle, std::uint8_t command)
{
    return BadCommandEchoed(handle, command);
}

bool ResynchroniseAfterCutWrite(FtHandle handle)
{
    if (!EngineMayAwaitArguments)
        return true;
    // Each bad command the engine takes as an argument of the cut one brings
    // no echo; the commands the tool sends wait for at most three more bytes.
    constexpr int MostAttempts = 4;
    for (int attempt = 0; attempt < MostAttempts; ++attempt) {
        if (BadCommandEchoed(handle, 0xAA)) {
            EngineMayAwaitArguments = false;
            return true;
        }
        if (TransferStatus != ft::Ok)
            break;
    }
    ReportDriverStatus(TransferStatus, "synchronization MPSSE with command '0xAA'");
    return false;
}

FtStatus PurgeForTransaction(FtHandle handle)
{
    const std::uint32_t mask = KitMayHoldPartialCommand ? (ft::PurgeRx | ft::PurgeTx) : ft::PurgeRx;
    const FtStatus status = Driver().Purge(handle, mask);
    if (status == ft::Ok)
        KitMayHoldPartialCommand = false;
    return status;
}

int InitMpsse(FtHandle handle, int clockGrade)
{
    CommandLength = 0;
    KitMayHoldPartialCommand = false; // the reset below empties the kit
    EngineMayAwaitArguments = false;
    TransferStatus = PrepareBridge(handle);
    if (TransferStatus != ft::Ok) {
        ReportDriverStatus(TransferStatus, "RN40_SPI_Initial");
        return 0;
    }
    SleepMilliseconds(50);

    if (!SynchroniseWithBadCommand(handle, 0xAA, "synchronization MPSSE with command '0xAA'"))
        return 0;
    if (!SynchroniseWithBadCommand(handle, 0xAB, "synchronization MPSSE with command '0xAB'"))
        return 0;

    // 60 MHz master clock, no adaptive clocking, no three-phase clocking. An
    // engine that missed one of these runs at a clock nobody chose: not set up.
    TransferStatus = SendBytes(handle, {DIS_DIV_5, DIS_ADAPTIVE, DIS_3_PHASE});
    if (TransferStatus != ft::Ok) {
        ReportDriverStatus(TransferStatus, "RN40_SPI_Initial");
        return 0;
    }

    if (clockGrade == 1)
        ClockDivisor = 299;
    else if (clockGrade == 2)
        ClockDivisor = 936;
    TransferStatus = SendBytes(handle, {SET_BITS_LOW, AllDrivenHigh.value, AllDrivenHigh.direction, TCK_DIVISOR,
                                        static_cast<std::uint8_t>(ClockDivisor & 0xFF),
                                        static_cast<std::uint8_t>((ClockDivisor >> 8) & 0xFF)});
    if (TransferStatus != ft::Ok) {
        ReportDriverStatus(TransferStatus, "RN40_SPI_Initial");
        return 0;
    }

    SleepMilliseconds(20);
    TransferStatus = SendBytes(handle, {LOOPBACK_END});
    if (TransferStatus != ft::Ok) {
        ReportDriverStatus(TransferStatus, "RN40_SPI_Initial");
        return 0;
    }
    SleepMilliseconds(30);
    return 1;
}

FtStatus ShiftOut(FtHandle handle, const std::uint8_t *bytes, std::uint32_t count, const ShiftOptions &options)
{
    AppendShiftOutStream(bytes, count, ClockDivisor, options);
    TransferStatus = SendCommandBuffer(handle);
    return TransferStatus;
}

FtStatus ShiftInBytes(FtHandle handle, std::uint32_t count, bool ackEachByte, bool holdAtEnd)
{
    AppendShiftInStream(count, ClockDivisor, ackEachByte, holdAtEnd);
    SampleCount = 0;
    TransferStatus = SendCommandBuffer(handle);
    if (TransferStatus != ft::Ok)
        return TransferStatus;
    // Never more than the sample buffer holds; a longer request reads short.
    TransferStatus = Driver().Read(handle, SampleBuffer, std::min(count, SampleBufferSize), &SampleCount);
    return TransferStatus;
}

FtStatus ReleaseLines(FtHandle handle)
{
    TransferStatus = SendBytes(handle, {SET_BITS_LOW, AllReleased.value, AllReleased.direction});
    return TransferStatus;
}

FtStatus WriteGpioHigh(FtHandle handle, std::uint8_t direction, std::uint8_t value)
{
    TransferStatus = SendBytes(handle, {SET_BITS_HIGH, value, direction});
    return TransferStatus;
}

namespace {
bool WriteHighGpioImage()
{
    DriverStatus = WriteGpioHigh(ActiveKitHandle(), HighGpioDirection, HighGpioValue);
    if (DriverStatus != ft::Ok) {
        ReportDriverStatus(DriverStatus, "FT_WriteGPIO");
        return false;
    }
    return true;
}
} // namespace

bool SetGpioBit2()
{
    HighGpioValue |= KitControlLine;
    return WriteHighGpioImage();
}

bool ClearGpioBit2()
{
    HighGpioValue &= static_cast<std::uint8_t>(~KitControlLine);
    return WriteHighGpioImage();
}

// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/Form1.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"

std::uint8_t CommandBuffer[CommandBufferSize];
std::uint32_t CommandLength = 0;
// Zero until set; with divisor 0 every scaled run in AppendShiftOutStream has length 0, leaving
// only its first pin-state command and the byte commands.
std::uint32_t ClockDivisor = 0;
std::uint8_t SyncBuffer[SyncBufferSize];
std::uint8_t SampleBuffer[SampleBufferSize];
std::uint32_t SampleCount = 0;
FtStatus TransferStatus = 0;
// Matches the header's starting state: kit control line (bit 2) high, every high-byte pin an
// output.
std::uint8_t HighGpioValue = 0x04;
std::uint8_t HighGpioDirection = 0xFF;
// Returns 0, which the header defines as failure; the operations below likewise report
// ft::OtherError or false.
int InitMpsse(FtHandle, int) { return 0; }
FtStatus ShiftOutBytes(FtHandle, const std::uint8_t *, std::uint32_t, bool, bool, bool, bool, bool) { return ft::OtherError; }
FtStatus ShiftInBytes(FtHandle, std::uint32_t, bool, bool) { return ft::OtherError; }
FtStatus ReleaseLines(FtHandle) { return ft::OtherError; }
FtStatus WriteGpioHigh(FtHandle, std::uint8_t, std::uint8_t) { return ft::OtherError; }
bool SetGpioBit2() { return false; }
bool ClearGpioBit2() { return false; }

FtDeviceListInfoNode KitInfoList[KitInfoListSize];
std::uint32_t KitInfoCount = 0;
KitDeviceSlot KitDeviceTable[KitSlotCount];
std::int32_t ActiveKitIndex = 0;
bool KitConnected = false;
FtStatus DriverStatus = 0;
bool IsKitDescription(const char *) { return false; }
bool OpenKitDevice(int) { return false; }
bool CloseKitDevice(int) { return false; }
void CloseAllKitDevices() {}
FtHandle ActiveKitHandle() { return 0; }
// Throws std::runtime_error, so any caller, StartTrafficRecording among them, gets an exception
// instead of a driver reference.
UsbBridgeDriver &Driver() { throw std::runtime_error("no driver yet"); }
void InstallDriver(UsbBridgeDriver *) {}
void TForm1::Button1Click(QObject *) {}
void TForm1::ComboBox1Change(QObject *) {}

#include "tests/usb/standin/EmulatedFtdiDevice.h"

#include <algorithm>
#include <cstdio>

namespace standin {

namespace {

// FTDI vendor requests.
constexpr std::uint8_t RequestReset = 0x00;
constexpr std::uint8_t RequestModemControl = 0x01;
constexpr std::uint8_t RequestFlowControl = 0x02;
constexpr std::uint8_t RequestBaudRate = 0x03;
constexpr std::uint8_t RequestDataCharacteristics = 0x04;
constexpr std::uint8_t RequestPollModemStatus = 0x05;
constexpr std::uint8_t RequestEventChar = 0x06;
constexpr std::uint8_t RequestErrorChar = 0x07;
constexpr std::uint8_t RequestSetLatency = 0x09;
constexpr std::uint8_t RequestGetLatency = 0x0A;
constexpr std::uint8_t RequestBitMode = 0x0B;
constexpr std::uint8_t RequestReadPins = 0x0C;
constexpr std::uint8_t RequestReadEeprom = 0x90;

constexpr std::uint8_t VendorOut = 0x40;
constexpr std::uint8_t VendorIn = 0xC0;

// Reset request values: the chip's receive buffer holds what the host wrote,
// its transmit buffer what the host has not read yet.
constexpr std::uint16_t ResetPort = 0;
constexpr std::uint16_t PurgeChipReceive = 1;
constexpr std::uint16_t PurgeChipTransmit = 2;

// Modem status and line status as an idle high-speed bridge reports them.
constexpr std::uint8_t ModemStatus = 0x32;
constexpr std::uint8_t LineStatus = 0x60;
constexpr std::uint8_t DefaultLatencyMs = 16;
// Data room in one bulk IN packet once its status bytes are taken: 512 - 2 = 510.
constexpr int PacketDataBytes = HighSpeedPacketSize - PacketStatusBytes;

// bcdDevice for the device descriptor; any product not listed, Ft232hProduct included, gets
// 0x0900.
std::uint16_t ReleaseOfProduct(std::uint16_t product)
{
    switch (product) {
    case Ft2232hProduct:
        return 0x0700;
    case Ft4232hProduct:
        return 0x0800;
    case Ft232rProduct:
        return 0x0600;
    default:
        return 0x0900;
    }
}

// FT2232H has two channels and FT4232H four; every other product, FT232H and FT232R included, is
// given a single interface.
int InterfaceCountOfProduct(std::uint16_t product)
{
    switch (product) {
    case Ft2232hProduct:
        return 2;
    case Ft4232hProduct:
        return 4;
    default:
        return 1;
    }
}

// Both arguments are always passed, so a format may use one or two; text past 95 characters is cut
// off by snprintf.
std::string Format(const char *format, unsigned a, unsigned b = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

// With several interfaces, each bridge gets a letter: description "KIT_RM/RN40" and serial
// "FT000001" give "KIT_RM/RN40 B" and "FT000001B" for interface 1, which is the serial the tests
// open. The id packs vendor above product, here 0x04036010. Each bridge is opened at once, and
// descriptors are built last because their count comes from bridges_.size().
EmulatedFtdiDevice::EmulatedFtdiDevice(bench::Bench &bench, std::uint16_t product, const std::string &description,
                                       const std::string &serial, std::uint8_t bus, std::uint8_t address)
    : product_(product), bus_(bus), address_(address)
{
    const int interfaces = InterfaceCountOfProduct(product);
    for (int i = 0; i < interfaces; ++i) {
        bench::BridgeIdentity identity;
        identity.description = interfaces > 1 ? description + ' ' + static_cast<char>('A' + i) : description;
        identity.serial = interfaces > 1 ? serial + static_cast<char>('A' + i) : serial;
        identity.id = (static_cast<std::uint32_t>(FtdiVendor) << 16) | product;
        bench::Bridge &bridge = bench.addKit(identity);
        bridge.open();
        bridges_.push_back(&bridge);
    }
    latency_.assign(static_cast<std::size_t>(interfaces), DefaultLatencyMs);
    traffic_.assign(static_cast<std::size_t>(interfaces), InterfaceTraffic{});
    buildDescriptors(description, serial);
}

// Index 0 is left empty so indices 1 to 3 line up with iManufacturer, iProduct and iSerialNumber;
// an empty description or serial sets its index to 0, so libusb sees no such string.
void EmulatedFtdiDevice::buildDescriptors(const std::string &description, const std::string &serial)
{
    strings_ = {"", "FTDI", description, serial};

    deviceDescriptor_.bLength = 18;
    deviceDescriptor_.bDescriptorType = 1;
    deviceDescriptor_.bcdUSB = 0x0200;
    deviceDescriptor_.bMaxPacketSize0 = 64;
    deviceDescriptor_.idVendor = FtdiVendor;
    deviceDescriptor_.idProduct = product_;
    deviceDescriptor_.bcdDevice = ReleaseOfProduct(product_);
    deviceDescriptor_.iManufacturer = 1;
    deviceDescriptor_.iProduct = description.empty() ? 0 : 2;
    deviceDescriptor_.iSerialNumber = serial.empty() ? 0 : 3;
    deviceDescriptor_.bNumConfigurations = 1;

    const std::size_t count = bridges_.size();
    endpoints_.resize(count);
    interfaceDescriptors_.resize(count);
    interfaces_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Interface A: IN 0x81, OUT 0x02; B: 0x83, 0x04; ...
        const auto in = static_cast<std::uint8_t>(0x81 + 2 * i);
        const auto out = static_cast<std::uint8_t>(0x02 + 2 * i);
        // Descriptor type 5 with attributes 2 marks a bulk endpoint, the same value as
        // TransferTypeBulk.
        endpoints_[i][0] = EndpointDescriptor{7, 5, in, 2, HighSpeedPacketSize, 0, 0, 0, nullptr, 0};
        endpoints_[i][1] = EndpointDescriptor{7, 5, out, 2, HighSpeedPacketSize, 0, 0, 0, nullptr, 0};
        // The interface descriptor points at this interface's endpoint pair, and interfaces_
        // points back at it; all three vectors were resized before the loop, so the pointers taken
        // here stay valid.
        interfaceDescriptors_[i] = InterfaceDescriptor{9, 4, static_cast<std::uint8_t>(i), 0, 2, 0xFF, 0xFF, 0xFF,
                                                        2, endpoints_[i].data(), nullptr, 0};
        interfaces_[i] = Interface{&interfaceDescriptors_[i], 1};
    }
    config_.bLength = 9;
    config_.bDescriptorType = 2;
    // One configuration header plus an interface descriptor and two endpoint descriptors per
    // interface: for two interfaces, 9 + 2 * 23 = 55.
    config_.wTotalLength = static_cast<std::uint16_t>(9 + count * (9 + 2 * 7));
    config_.bNumInterfaces = static_cast<std::uint8_t>(count);
    config_.bConfigurationValue = 1;
    config_.bmAttributes = 0x80;
    config_.MaxPower = 50;
    config_.interface = interfaces_.data();
}

// Index 0 and any index from 4 up yield false; an index that a descriptor set to 0 still finds the
// empty entry only if asked for directly.
bool EmulatedFtdiDevice::stringDescriptor(std::uint8_t index, std::string &text) const
{
    if (index == 0 || index >= strings_.size())
        return false;
    text = strings_[index];
    return true;
}

// A second call does nothing; the first unplugs every bridge of the device.
void EmulatedFtdiDevice::vanish()
{
    if (!present_)
        return;
    present_ = false;
    for (bench::Bridge *bridge : bridges_)
        bridge->unplug();
}

// Only the per-interface figures and the control log are reset; bulkTransfers_, which
// vanishAfterTransfers counts against, and the latency timers are kept.
void EmulatedFtdiDevice::clearTraffic()
{
    std::fill(traffic_.begin(), traffic_.end(), InterfaceTraffic{});
    controlLog_.clear();
}

int EmulatedFtdiDevice::interfaceOfEndpoint(unsigned char endpoint) const
{
    for (std::size_t i = 0; i < endpoints_.size(); ++i) {
        if (endpoints_[i][0].bEndpointAddress == endpoint || endpoints_[i][1].bEndpointAddress == endpoint)
            return static_cast<int>(i);
    }
    return -1;
}

// For IN requests the result is the number of bytes placed in data; for OUT requests it is 0.
// Requests that reach a valid port are counted in controlRequests even when they then fail.
int EmulatedFtdiDevice::control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, unsigned char *data, std::uint16_t length)
{
    if (!present_)
        return LibusbErrorNoDevice;
    if (requestType != VendorOut && requestType != VendorIn)
        return LibusbErrorPipe;
    // The low byte of wIndex names the port: 1 for A, 2 for B, ...; 0 is taken as A.
    const int port = (index & 0xFF) == 0 ? 0 : (index & 0xFF) - 1;
    if (port >= interfaceCount())
        return LibusbErrorPipe;
    bench::Bridge &bridge = *bridges_[static_cast<std::size_t>(port)];
    ++traffic_[static_cast<std::size_t>(port)].controlRequests;
    const std::string name(1, static_cast<char>('A' + port));
    const bool in = requestType == VendorIn;

    switch (request) {
    case RequestReset:
        if (in)
            return LibusbErrorPipe;
        if (value == ResetPort) {
            bridge.reset();
            controlLog_.push_back(name + " reset");
        } else if (value == PurgeChipReceive) {
            // The chip's receive buffer holds what the host wrote, so this value clears the bench
            // bridge's transmit side, and the next value clears its receive side.
            bridge.purge(bench::usb::PurgeTx);
            controlLog_.push_back(name + " purge written");
        } else if (value == PurgeChipTransmit) {
            bridge.purge(bench::usb::PurgeRx);
            controlLog_.push_back(name + " purge unread");
        } else {
            return LibusbErrorPipe;
        }
        return 0;
    case RequestModemControl:
        controlLog_.push_back(name + Format(" modem 0x%04X", value));
        return 0;
    case RequestFlowControl:
        // Only the high byte of wIndex is logged, since the low byte names the port.
        controlLog_.push_back(name + Format(" flow 0x%04X", index & 0xFF00u));
        return 0;
    case RequestBaudRate:
        controlLog_.push_back(name + Format(" baud 0x%04X 0x%02X", value, index >> 8));
        return 0;
    case RequestDataCharacteristics:
        controlLog_.push_back(name + Format(" data 0x%04X", value));
        return 0;
    case RequestEventChar:
        controlLog_.push_back(name + Format(" event-char 0x%02X enable=%u", value & 0xFFu, value >> 8));
        return 0;
    case RequestErrorChar:
        controlLog_.push_back(name + Format(" error-char 0x%02X enable=%u", value & 0xFFu, value >> 8));
        return 0;
    case RequestSetLatency:
        // A latency of 0 is refused, as is anything above 255; the stored value is what
        // RequestGetLatency later returns, 16 until set.
        if (value < 1 || value > 255)
            return LibusbErrorPipe;
        latency_[static_cast<std::size_t>(port)] = static_cast<std::uint8_t>(value);
        bridge.setLatency(static_cast<std::uint8_t>(value));
        controlLog_.push_back(name + Format(" latency=%u", value));
        return 0;
    case RequestBitMode:
        // Only channels A and B of the FT4232H have an MPSSE engine; C and D stay plain.
        if (product_ == Ft4232hProduct && port >= 2 && (value >> 8) == bench::usb::BitModeMpsse)
            bridge.setBitMode(static_cast<std::uint8_t>(value & 0xFF), bench::usb::BitModeReset);
        else
            bridge.setBitMode(static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8));
        // The log keeps the requested mode even when an FT4232H C or D channel was put in reset
        // mode instead.
        controlLog_.push_back(name + Format(" bitmode mask=0x%02X mode=%u", value & 0xFFu, value >> 8));
        return 0;
    case RequestGetLatency:
        if (!in || length < 1)
            return LibusbErrorPipe;
        data[0] = latency_[static_cast<std::size_t>(port)];
        return 1;
    case RequestPollModemStatus:
        if (!in || length < 2)
            return LibusbErrorPipe;
        data[0] = ModemStatus;
        data[1] = LineStatus;
        return 2;
    case RequestReadPins:
        if (!in || length < 1)
            return LibusbErrorPipe;
        data[0] = 0xFF;
        return 1;
    case RequestReadEeprom:
        if (!in || length < 2)
            return LibusbErrorPipe;
        data[0] = 0xFF;  // blank EEPROM
        data[1] = 0xFF;
        return 2;
    default:
        return LibusbErrorPipe;
    }
}

// actual is zeroed before any check, so every failure reports no bytes moved. The fault is tested
// before the count rises: vanishAfterTransfers 0 fails the very first transfer, and 2 lets
// transfers 0 and 1 through and pulls the device out on the third. Bit 0x80 of the endpoint
// address selects the IN direction.
int EmulatedFtdiDevice::bulk(unsigned char endpoint, unsigned char *data, int length, int &actual)
{
    actual = 0;
    if (!present_)
        return LibusbErrorNoDevice;
    const int interface = interfaceOfEndpoint(endpoint);
    if (interface < 0 || length < 0 || (data == nullptr && length > 0))
        return LibusbErrorInvalidParam;
    if (faults_.vanishAfterTransfers >= 0 && bulkTransfers_ >= faults_.vanishAfterTransfers) {
        vanish();
        return LibusbErrorNoDevice;
    }
    ++bulkTransfers_;
    if ((endpoint & 0x80) != 0)
        return bulkIn(interface, data, length, actual);
    return bulkOut(interface, data, length, actual);
}

// Each transfer is kept whole in writes, then handed entirely to the bridge, and reported as fully
// accepted.
int EmulatedFtdiDevice::bulkOut(int interface, const unsigned char *data, int length, int &actual)
{
    InterfaceTraffic &traffic = traffic_[static_cast<std::size_t>(interface)];
    ++traffic.bulkOutTransfers;
    traffic.bulkOutBytes += static_cast<std::uint64_t>(length);
    traffic.writes.emplace_back(data, data + length);
    bridges_[static_cast<std::size_t>(interface)]->write(data, static_cast<std::uint32_t>(length));
    actual = length;
    return 0;
}

// Before reading, the interface's latency is given to the bridge as its time-out, so each packet
// waits at most the latency timer. The loop adds one packet at a time while two status bytes still
// fit. A full 510-byte packet leads to another; a shorter one ends the transfer. With length 2,
// room is 0 and only a status packet is sent; with length 1 nothing is sent at all.
int EmulatedFtdiDevice::bulkIn(int interface, unsigned char *data, int length, int &actual)
{
    InterfaceTraffic &traffic = traffic_[static_cast<std::size_t>(interface)];
    bench::Bridge &bridge = *bridges_[static_cast<std::size_t>(interface)];
    ++traffic.bulkInTransfers;
    const std::uint64_t dataBefore = traffic.bulkInDataBytes;
    // The chip sends a packet when it is full or when the latency timer
    // expires; a short packet ends the transfer.
    bridge.setTimeouts(latency_[static_cast<std::size_t>(interface)], 0);
    int filled = 0;
    while (length - filled >= PacketStatusBytes) {
        const int room = std::min(PacketDataBytes, length - filled - PacketStatusBytes);
        // A packetDataLimit caps this packet's data and also ends the transfer after it, so one IN
        // transfer then carries at most that many bytes.
        const int limit = faults_.packetDataLimit > 0 ? std::min(room, faults_.packetDataLimit) : room;
        data[filled] = ModemStatus;
        data[filled + 1] = LineStatus;
        const std::uint32_t got = room == 0 ? 0
                                            : bridge.read(data + filled + PacketStatusBytes,
                                                          static_cast<std::uint32_t>(room),
                                                          static_cast<std::uint32_t>(limit));
        filled += PacketStatusBytes + static_cast<int>(got);
        ++traffic.bulkInPackets;
        traffic.bulkInStatusBytes += PacketStatusBytes;
        traffic.bulkInDataBytes += got;
        if (static_cast<int>(got) < PacketDataBytes || faults_.packetDataLimit > 0)
            break;
    }
    // A transfer counts as one with data if any packet in it brought data bytes; status-only
    // transfers are left out.
    if (traffic.bulkInDataBytes > dataBefore)
        ++traffic.bulkInTransfersWithData;
    actual = filled;
    return 0;
}

} // namespace standin

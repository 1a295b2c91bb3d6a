#pragma once
// One FTDI bridge as libusb sees it: device and configuration descriptors,
// string descriptors with the kit's description and serial, the vendor
// control requests of the FTDI protocol, and the bulk endpoints of each
// interface, whose traffic drives a bench::Bridge (one per interface, each
// with its own MPSSE engine and wires). Bulk IN data come back as the chip
// sends them: every packet of up to 512 bytes starts with two modem-status
// bytes, and a packet goes out when it is full or the latency timer expires
// (virtual time). A short packet ends the transfer, so with nothing to send a
// read gets a status-only packet.
#include "bench/Bench.h"
#include "tests/usb/standin/LibusbAbi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the test executable may call in the stand-in (the rest stays inside it).
#define USB_STANDIN_EXPORT __attribute__((visibility("default")))

namespace standin {

constexpr std::uint16_t FtdiVendor = 0x0403;
constexpr std::uint16_t Ft2232hProduct = 0x6010;
constexpr std::uint16_t Ft4232hProduct = 0x6011;
constexpr std::uint16_t Ft232hProduct = 0x6014;
constexpr std::uint16_t Ft232rProduct = 0x6001;  // a serial adapter without MPSSE: not a kit
constexpr int HighSpeedPacketSize = 512;
constexpr int PacketStatusBytes = 2;

// What went over the bus for one interface.
struct InterfaceTraffic {
    std::uint64_t bulkOutTransfers = 0;
    std::uint64_t bulkOutBytes = 0;
    std::uint64_t bulkInTransfers = 0;
    std::uint64_t bulkInPackets = 0;
    std::uint64_t bulkInTransfersWithData = 0;
    std::uint64_t bulkInDataBytes = 0;    // what the engine sent, status bytes not counted
    std::uint64_t bulkInStatusBytes = 0;  // two per packet
    std::uint64_t controlRequests = 0;
    std::vector<std::vector<std::uint8_t>> writes;  // the bytes of each bulk OUT transfer
};

// Faults the test asks for.
struct DeviceFaults {
    int openError = 0;        // libusb_open answers this (0: opens)
    int claimError = 0;       // libusb_claim_interface answers this (0: claims)
    bool kernelDriverBound = false;  // ftdi_sio holds the interfaces and cannot be detached
    bool kernelDriverDetachable = false;  // ftdi_sio holds the interfaces until a detach, which clears this
    int vanishAfterTransfers = -1;   // the device is pulled out during this bulk transfer (0-based)
    int packetDataLimit = 0;  // >0: each IN transfer carries at most this many data bytes, in one packet
};

class USB_STANDIN_EXPORT EmulatedFtdiDevice {
public:
    EmulatedFtdiDevice(bench::Bench &bench, std::uint16_t product, const std::string &description,
                       const std::string &serial, std::uint8_t bus, std::uint8_t address);

    std::uint16_t product() const { return product_; }
    int interfaceCount() const { return static_cast<int>(bridges_.size()); }
    bench::Bridge &bridge(int interface) { return *bridges_.at(static_cast<std::size_t>(interface)); }
    std::uint8_t bus() const { return bus_; }
    std::uint8_t address() const { return address_; }
    bool present() const { return present_; }
    // Pulled out: every later request fails with "no device".
    void vanish();

    const DeviceDescriptor &deviceDescriptor() const { return deviceDescriptor_; }
    const ConfigDescriptor &configDescriptor() const { return config_; }
    // The ASCII text of a string descriptor, or false when there is none.
    bool stringDescriptor(std::uint8_t index, std::string &text) const;

    DeviceFaults &faults() { return faults_; }
    // Bulk transfers on any interface since the device was plugged in.
    int bulkTransfers() const { return bulkTransfers_; }
    const InterfaceTraffic &traffic(int interface) const { return traffic_.at(static_cast<std::size_t>(interface)); }
    void clearTraffic();
    // Every vendor request in order, e.g. "A latency=1", "B bitmode mask=0x00 mode=2".
    const std::vector<std::string> &controlLog() const { return controlLog_; }
    // Latency timer of an interface in ms, as last set.
    std::uint8_t latency(int interface) const { return latency_.at(static_cast<std::size_t>(interface)); }

    // libusb results: 0 or a negative libusb error.
    int control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                unsigned char *data, std::uint16_t length);
    // Bulk transfer on an endpoint address; `actual` receives the bytes moved.
    int bulk(unsigned char endpoint, unsigned char *data, int length, int &actual);
    // The interface whose bulk endpoints include this address, or -1.
    int interfaceOfEndpoint(unsigned char endpoint) const;

private:
    int bulkOut(int interface, const unsigned char *data, int length, int &actual);
    int bulkIn(int interface, unsigned char *data, int length, int &actual);
    void buildDescriptors(const std::string &description, const std::string &serial);

    std::uint16_t product_;
    std::uint8_t bus_;
    std::uint8_t address_;
    bool present_ = true;
    std::vector<bench::Bridge *> bridges_;
    std::vector<std::uint8_t> latency_;
    std::vector<InterfaceTraffic> traffic_;
    std::vector<std::string> controlLog_;
    DeviceFaults faults_;
    int bulkTransfers_ = 0;

    DeviceDescriptor deviceDescriptor_{};
    std::vector<std::array<EndpointDescriptor, 2>> endpoints_;
    std::vector<InterfaceDescriptor> interfaceDescriptors_;
    std::vector<Interface> interfaces_;
    ConfigDescriptor config_{};
    std::vector<std::string> strings_;  // index 1 manufacturer, 2 product, 3 serial
};

} // namespace standin

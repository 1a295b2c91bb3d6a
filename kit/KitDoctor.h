#pragma once
// The kit check (`--cli doctor`, and the window's "Kit check"): every FTDI
// device libusb sees, why a kit can or cannot be used, and what to do about
// it. Each finding is OK or a problem with one line of advice, in English and
// Italian. It changes nothing the tool's own start would not: the self-test
// opens a kit interface as the tool does (libftdi detaches ftdi_sio from it);
// other devices are only looked at; no rule is installed and no command run.
#include "kit/DriverChoice.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A text in both languages of the tool.
struct BilingualText {
    QString english;
    QString italian;
    const QString &in(bool italianLanguage) const { return italianLanguage ? italian : english; }
};

struct KitFinding {
    QString check;            // what was looked at: "kit", "access", "kernel-driver", "busy", ...
    int channel = -1;         // the interface it concerns (0 for A), or -1 for the whole device
    bool ok = true;
    BilingualText text;       // what was found
    BilingualText action;     // for a problem: what to do, with the exact command where one exists
};

struct DoctorDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;
    std::string description;
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::string node;         // /dev/bus/usb/BBB/DDD
    bool kit = false;         // an accepted kit: one of its interfaces is described as a kit's
    std::vector<int> kitChannels;  // those interfaces (0 for A), the ones the tool opens
    bool opened = false;      // libusb opened it (this user may use the node)
    std::vector<std::pair<int, int>> latencyMs;  // per kit interface: channel, ms (-1: not readable)
    std::vector<KitFinding> findings;
    bool usable() const;
};

struct DoctorReport {
    std::vector<KitFinding> general;  // back-end, D2XX library, kits found
    std::vector<DoctorDevice> devices;
    // Every checked kit usable and at least one there.
    bool usable() const;
};

// Where the check reads the system; tests point these at their own folders.
struct DoctorSystem {
    std::string usbDevicesDirectory = "/sys/bus/usb/devices";
    std::string procDirectory = "/proc";
    std::vector<std::string> ruleDirectories = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                                "/lib/udev/rules.d"};
    std::string d2xxLibrary = DefaultD2xxLibrary;
    // Whether this process has the group now, and whether the user is listed
    // in it (membership applies from the next login); empty: the system's.
    std::function<bool(const std::string &group)> processHasGroup;
    std::function<bool(const std::string &group)> userListedInGroup;
};

struct DoctorRequest {
    DriverChoice driver = DriverChoice::Auto;
    std::string kitSerial;    // empty: every kit
    // The kits this program has open already (the window's): not opened again.
    std::vector<std::string> openHere;
};

// The whole check: USB devices, access, drivers, and the bridge self-test on
// every kit channel that may be opened. Uses libusb directly and Driver().
DoctorReport RunKitDoctor(const DoctorRequest &request, const DoctorSystem &system = DoctorSystem{});

// Looks at the FTDI devices through libusb alone (no bridge command sent);
// channels whose serial is in `openHere` are this program's.
std::vector<DoctorDevice> ProbeFtdiDevices(const DoctorSystem &system, const std::vector<std::string> &openHere);
// The bridge self-test on one channel of an accepted kit, through Driver():
// enter MPSSE with every pin released, then the bad-command echo.
void SelfTestKitChannel(DoctorDevice &device, int channel);
void SelfTestKitChannel(DoctorDevice &device, int channel, const std::string &channelSerial);

// The check on the kits the driver in use lists, for a driver with no USB
// level below it (the virtual bench): accepted kit and the self-test only.
DoctorReport RunKitDoctorOnDriverList(const DoctorRequest &request);

// The report as lines for a person, and as JSON text for scripts.
QString DoctorReportText(const DoctorReport &report, bool italianLanguage);
QString DoctorReportJson(const DoctorReport &report, int exitCode);

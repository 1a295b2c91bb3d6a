#pragma once
// Why a kit's device node is closed to this user, and who else holds it: the
// pieces of the kit check that read the system rather than the USB bus.
#include "kit/KitDoctor.h"

#include <QString>

#include <string>
#include <vector>

inline QString FromStdText(const std::string &text)
{
    return QString::fromStdString(text);
}

// How FTDI names a bridge's interfaces: A for the first.
inline QString InterfaceLetter(int channel)
{
    return QString(QLatin1Char(static_cast<char>('A' + channel)));
}

// The device node libusb opens on Linux for a device.
std::string UsbDeviceNode(int bus, int address);

// The finding for a node libusb refused to open for lack of permission: no
// rule installed, the user not in the rule's group, the group not yet in
// this login, or the rule not yet applied to the device.
KitFinding AccessDeniedFinding(const std::string &node, const DoctorSystem &system);

// A kit interface the window has open: its set-up passed the same echo test.
KitFinding SetUpInWindowFinding(int channel);

// The names of the processes (with their ids) that have the node open, as far
// as this user may see them: "minicom (pid 4242)".
std::vector<std::string> ProcessesHoldingNode(const std::string &node, const DoctorSystem &system);

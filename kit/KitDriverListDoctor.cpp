// The kit check where the driver has no USB level below it (the virtual
// bench): the kits the driver lists, whether each is accepted, and the same
// self-test as on a real kit.
#include "kit/Kit.h"
#include "kit/KitAccess.h"
#include "kit/KitDoctor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A list field may fill its whole array without a terminator, so the length is capped at the
// field's size.
std::string ListText(const char *text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

// "KIT_RM/RN40 B" is interface B; a description without a letter, interface A.
int ChannelOfDescription(const std::string &description)
{
    const std::size_t length = description.size();
    // Only a blank followed by one capital A to D counts. "QC7T A" gives 0, and "KIT_RM/RN40 USB"
    // gives 0 because the character before its last one is not a blank.
    if (length >= 2 && description[length - 2] == ' ' && description[length - 1] >= 'A' && description[length - 1] <= 'D')
        return description[length - 1] - 'A';
    return 0;
}

// Every finding made here has the check "kit". The advice is empty unless given.
KitFinding DriverListFinding(bool ok, BilingualText text, BilingualText action = {})
{
    KitFinding finding;
    finding.check = QStringLiteral("kit");
    finding.ok = ok;
    finding.text = std::move(text);
    finding.action = std::move(action);
    return finding;
}

} // namespace

DoctorReport RunKitDoctorOnDriverList(const DoctorRequest &request)
{
    DoctorReport report;
    KitFinding backEnd;
    backEnd.check = QStringLiteral("back-end");
    // Left OK: the virtual bench is reported, not judged.
    backEnd.text = {QStringLiteral("driver back-end: the virtual bench (no USB device: access, kernel driver and other "
                                   "programs are not checked)"),
                    QStringLiteral("driver in uso: il banco virtuale (nessun dispositivo USB: accesso, driver del kernel e "
                                   "altri programmi non si verificano)")};
    report.general.push_back(backEnd);

    std::uint32_t count = 0;
    std::vector<FtDeviceListInfoNode> nodes;
    // A failed or empty listing leaves no nodes. A failed fetch sets the count to 0, and the
    // second resize then empties the vector. It also trims to however many entries the driver
    // actually filled.
    if (Driver().CreateDeviceInfoList(&count) == ft::Ok && count > 0) {
        nodes.resize(count);
        if (Driver().GetDeviceInfoList(nodes.data(), &count) != ft::Ok)
            count = 0;
        nodes.resize(count);
    }
    bool anyKit = false;
    for (const FtDeviceListInfoNode &node : nodes) {
        DoctorDevice device;
        // The ID packs the vendor in its high 16 bits and the product in the low 16: 0x12345678
        // gives vendor 0x1234 and product 0x5678.
        device.vendorId = static_cast<std::uint16_t>(node.ID >> 16);
        device.productId = static_cast<std::uint16_t>(node.ID & 0xFFFF);
        device.serial = ListText(node.SerialNumber, sizeof node.SerialNumber);
        device.description = ListText(node.Description, sizeof node.Description);
        // The serial is compared whole here, with no per-channel matching. A non-kit entry that
        // carries the requested serial is therefore kept.
        if (!request.kitSerial.empty() && device.serial != request.kitSerial)
            continue;
        device.kit = IsKitDescription(device.description.c_str());
        const int channel = ChannelOfDescription(device.description);
        const QString description = QString::fromStdString(device.description);
        if (device.kit) {
            anyKit = true;
            // Each listed entry is one interface, so a kit here has exactly one channel.
            device.kitChannels.push_back(channel);
            device.findings.push_back(DriverListFinding(true, {QStringLiteral("accepted kit"), QStringLiteral("kit accettato")}));
            const bool openHere = std::find(request.openHere.begin(), request.openHere.end(), device.serial) !=
                                  request.openHere.end();
            if (openHere)
                device.findings.push_back(SetUpInWindowFinding(channel));
            else
                SelfTestKitChannel(device, channel, device.serial);
        } else {
            // Starts as a problem. Whether it stays one is decided after the whole list is seen.
            device.findings.push_back(DriverListFinding(
                false,
                {QStringLiteral("not an encoder kit: its description \"%1\" is not a kit's").arg(description),
                 QStringLiteral("non è un kit encoder: la descrizione \"%1\" non è quella di un kit").arg(description)},
                {QStringLiteral("plug in the encoder kit; the tool leaves this device alone"),
                 QStringLiteral("collegare il kit encoder; lo strumento non usa questo dispositivo")}));
        }
        report.devices.push_back(std::move(device));
    }
    // A second pass is needed because anyKit is known only after every entry. This front() is the
    // finding added just above for every non-kit entry, so it always exists.
    for (DoctorDevice &device : report.devices) {
        if (!device.kit)
            device.findings.front().ok = anyKit;
    }
    if (!anyKit) {
        KitFinding none;
        none.check = QStringLiteral("kits");
        none.ok = false;
        none.text = {QStringLiteral("no encoder kit on the virtual bench"), QStringLiteral("nessun kit encoder sul banco virtuale")};
        none.action = {QStringLiteral("add a kit in the bench window"), QStringLiteral("aggiungere un kit nella finestra del banco")};
        report.general.push_back(none);
    }
    return report;
}

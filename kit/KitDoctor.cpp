// The kit check as a whole: the USB probe, the back-end and D2XX library, and
// the self-test of every kit channel that may be opened.
#include "kit/KitDoctor.h"

#include "kit/DriverLibftdi.h"
#include "kit/KitAccess.h"

#include <algorithm>

namespace {

// Names the back-end the check expects to serve. `ok` keeps its default of true in both branches,
// so this finding never makes the report unusable. Only the D2XX wording carries the library path
// taken from DoctorSystem.
KitFinding BackEndFinding(bool d2xxServes, const std::string &library)
{
    KitFinding finding;
    finding.check = QStringLiteral("back-end");
    if (d2xxServes)
        finding.text = {QStringLiteral("driver back-end: FTDI's D2XX library (%1)").arg(QString::fromStdString(library)),
                        QStringLiteral("driver in uso: libreria D2XX di FTDI (%1)").arg(QString::fromStdString(library))};
    else
        finding.text = {QStringLiteral("driver back-end: libftdi1 over libusb-1.0"),
                        QStringLiteral("driver in uso: libftdi1 su libusb-1.0")};
    return finding;
}

// There are three outcomes. The library is present: OK. It is absent while the request asks for
// D2xx: the only problem case, with advice. It is absent otherwise: still OK, because libftdi1
// serves.
KitFinding D2xxFinding(bool present, DriverChoice choice, const std::string &library)
{
    KitFinding finding;
    finding.check = QStringLiteral("d2xx");
    const QString name = QString::fromStdString(library);
    if (present) {
        finding.text = {QStringLiteral("D2XX library %1: installed").arg(name),
                        QStringLiteral("libreria D2XX %1: installata").arg(name)};
    } else if (choice == DriverChoice::D2xx) {
        finding.ok = false;
        finding.text = {QStringLiteral("D2XX library %1: not installed, but --driver d2xx asks for it (libftdi1 serves instead)").arg(name),
                        QStringLiteral("libreria D2XX %1: non installata, ma --driver d2xx la richiede (serve libftdi1 al suo posto)").arg(name)};
        finding.action = {QStringLiteral("install FTDI's D2XX library (%1) or use --driver libftdi").arg(name),
                          QStringLiteral("installare la libreria D2XX di FTDI (%1) oppure usare --driver libftdi").arg(name)};
    } else {
        finding.text = {QStringLiteral("D2XX library %1: not installed (not needed: libftdi1 serves)").arg(name),
                        QStringLiteral("libreria D2XX %1: non installata (non serve: basta libftdi1)").arg(name)};
    }
    return finding;
}

// Always a problem, and the cause is chosen in order. A requested serial wins even when FTDI
// devices exist, because RunKitDoctor has already filtered the list down to matching kits. Next
// comes an empty device list. Otherwise there are FTDI devices but none is a kit.
KitFinding NoKitFinding(const DoctorRequest &request, const std::vector<DoctorDevice> &devices)
{
    KitFinding finding;
    finding.check = QStringLiteral("kits");
    finding.ok = false;
    if (!request.kitSerial.empty()) {
        const QString serial = QString::fromStdString(request.kitSerial);
        finding.text = {QStringLiteral("no kit has the serial %1").arg(serial),
                        QStringLiteral("nessun kit ha il numero di serie %1").arg(serial)};
        finding.action = {QStringLiteral("run encoder-setup --cli doctor without --kit to see every kit's serial"),
                          QStringLiteral("eseguire encoder-setup --cli doctor senza --kit per vedere i numeri di serie")};
    } else if (devices.empty()) {
        finding.text = {QStringLiteral("no FTDI device is plugged in"), QStringLiteral("nessun dispositivo FTDI collegato")};
        finding.action = {QStringLiteral("plug in the kit (lsusb -d 0403: lists FTDI devices)"),
                          QStringLiteral("collegare il kit (lsusb -d 0403: elenca i dispositivi FTDI)")};
    } else {
        finding.text = {QStringLiteral("no encoder kit among the FTDI devices"),
                        QStringLiteral("nessun kit encoder tra i dispositivi FTDI")};
        finding.action = {QStringLiteral("plug in the encoder kit"), QStringLiteral("collegare il kit encoder")};
    }
    return finding;
}

// A requested serial may name one channel of a bridge or the device as a whole. The serial
// ChannelSerial derives for each channel is tried first, then the bare device serial. With a
// channel count of 0 the loop is skipped and only the bare serial is compared.
bool MatchesSerial(const DoctorDevice &device, const std::string &serial)
{
    const int channels = ChannelCountOfProduct(device.productId);
    for (int channel = 0; channel < channels; ++channel) {
        if (ChannelSerial(device.serial, channel, channels) == serial)
            return true;
    }
    return device.serial == serial;
}

// A channel is held back from the self-test when any problem already concerns that channel or the
// whole device (any negative channel). For example, one device-wide access problem keeps every
// channel of that device closed.
bool SelfTestMayOpen(const DoctorDevice &device, int channel)
{
    return std::none_of(device.findings.begin(), device.findings.end(), [&](const KitFinding &finding) {
        return !finding.ok && (finding.channel == channel || finding.channel < 0);
    });
}

// Compares the channel's derived serial with the window's open kits, so a channel the window holds
// is not opened a second time.
bool OpenHere(const DoctorRequest &request, const DoctorDevice &device, int channel)
{
    const std::string serial = ChannelSerial(device.serial, channel, ChannelCountOfProduct(device.productId));
    return std::find(request.openHere.begin(), request.openHere.end(), serial) != request.openHere.end();
}

} // namespace

// A kit the window has open passed the set-up's own echo test when it was opened.
KitFinding SetUpInWindowFinding(int channel)
{
    // `ok` stays true. The letter is 'A' plus the channel, so channel 1 reads "interface B".
    KitFinding finding;
    finding.check = QStringLiteral("self-test");
    finding.channel = channel;
    const QString letter = QString(QLatin1Char(static_cast<char>('A' + channel)));
    finding.text = {QStringLiteral("interface %1: open in this window; its set-up passed the same echo test").arg(letter),
                    QStringLiteral("interfaccia %1: aperta in questa finestra; la sua inizializzazione ha superato lo "
                                   "stesso test dell'eco").arg(letter)};
    return finding;
}

bool DoctorDevice::usable() const
{
    // A non-kit device is never usable, even when all its findings are OK. A kit with no findings
    // counts as usable.
    return kit && std::all_of(findings.begin(), findings.end(), [](const KitFinding &finding) { return finding.ok; });
}

bool DoctorReport::usable() const
{
    // All three conditions are required: no general problem, at least one kit, and every kit
    // usable. Non-kit devices do not affect the result. When no kit is present, NoKitFinding also
    // fails the general list.
    const bool generalOk =
        std::all_of(general.begin(), general.end(), [](const KitFinding &finding) { return finding.ok; });
    const bool anyKit = std::any_of(devices.begin(), devices.end(), [](const DoctorDevice &device) { return device.kit; });
    const bool kitsUsable = std::all_of(devices.begin(), devices.end(),
                                        [](const DoctorDevice &device) { return !device.kit || device.usable(); });
    return generalOk && anyKit && kitsUsable;
}

DoctorReport RunKitDoctor(const DoctorRequest &request, const DoctorSystem &system)
{
    DoctorReport report;
    // The probe gets the window's serials too, so it can tell which channels are this program's.
    std::vector<DoctorDevice> devices = ProbeFtdiDevices(system, request.openHere);
    // The filter removes non-kit devices as well as other kits. With a serial requested, only
    // matching kits remain, and an empty result leads to the serial wording in NoKitFinding.
    if (!request.kitSerial.empty())
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [&](const DoctorDevice &device) { return !device.kit || !MatchesSerial(device, request.kitSerial); }),
                      devices.end());
    const bool anyKit = std::any_of(devices.begin(), devices.end(), [](const DoctorDevice &device) { return device.kit; });

    const bool d2xxPresent = D2xxDriver(system.d2xxLibrary).loaded();
    // D2XX serves only when it is loaded and either requested outright or left to Auto with no kit
    // present. Under Auto with a kit present, libftdi1 is reported as the back-end.
    const bool d2xxServes = d2xxPresent && (request.driver == DriverChoice::D2xx ||
                                            (request.driver == DriverChoice::Auto && !anyKit));
    report.general.push_back(BackEndFinding(d2xxServes, system.d2xxLibrary));
    report.general.push_back(D2xxFinding(d2xxPresent, request.driver, system.d2xxLibrary));
    if (!anyKit)
        report.general.push_back(NoKitFinding(request, devices));

    for (DoctorDevice &device : devices) {
        // This relies on the probe giving every non-kit device at least one finding, since front()
        // is read unchecked. Without any kit, that finding stays a problem.
        if (!device.kit) {
            // Beside a kit, another FTDI device is no problem: the tool leaves it alone.
            device.findings.front().ok = anyKit;
            continue;
        }
        // Each kit channel gets either the in-window finding or a self-test, or neither when a
        // problem already covers it. SelfTestMayOpen sees the findings added for earlier channels
        // in this loop too.
        for (const int channel : device.kitChannels) {
            if (OpenHere(request, device, channel))
                device.findings.push_back(SetUpInWindowFinding(channel));
            else if (SelfTestMayOpen(device, channel))
                SelfTestKitChannel(device, channel);
        }
    }
    report.devices = std::move(devices);
    return report;
}

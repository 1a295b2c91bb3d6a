// The kit check's look at the USB bus: libusb only, no bridge command sent.
#include "kit/DriverLibftdi.h"
#include "kit/Kit.h"
#include "kit/KitAccess.h"
#include "kit/KitDoctor.h"

#include <QStringList>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace {

// Only devices whose descriptor vendor equals this are probed at all; every other USB device is
// skipped and never appears in the result.
constexpr std::uint16_t FtdiVendorId = 0x0403;
// Only these products are searched for kit channels, and only a non-kit among them gets an
// open-failure finding, since its unreadable strings could hide a kit.
constexpr std::array<std::uint16_t, 3> MpsseProducts = {0x6010, 0x6011, 0x6014};
// FTDI's vendor request for the latency timer, device to host.
constexpr std::uint8_t VendorIn = 0xC0;
// Answered with one byte, the current latency timer of the interface named in wIndex (see
// ReadLatency).
constexpr std::uint8_t RequestGetLatency = 0x0A;
// Bounds each latency read, so a device that does not answer delays the check by at most one
// second per kit interface.
constexpr unsigned int ControlTimeoutMs = 1000;

// The kernel's name for a device: bus and port path, "1-2.4".
std::string KernelName(libusb_device *device)
{
    // Eight slots hold the port path; a deeper path or any libusb error gives depth <= 0 and an
    // empty name, which skips the sysfs fallback in ProbeDevice. Example: bus 1, ports {2, 4}
    // gives "1-2.4".
    std::array<std::uint8_t, 8> ports{};
    const int depth = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    if (depth <= 0)
        return {};
    std::string name = std::to_string(libusb_get_bus_number(device)) + '-';
    for (int i = 0; i < depth; ++i)
        name += (i == 0 ? "" : ".") + std::to_string(ports[static_cast<std::size_t>(i)]);
    return name;
}

// A file that is missing or cannot be opened makes getline fail and yields an empty string, which
// ProbeDevice then treats as an unreadable description or serial.
std::string FirstLine(const std::filesystem::path &path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The kernel driver bound to an interface, from sysfs, or empty.
std::string KernelDriverName(const DoctorSystem &system, const std::string &kernelName, int channel)
{
    // Reads the symlink "<usbDevicesDirectory>/1-2.4:1.<channel>/driver", using configuration 1
    // and the channel as interface number; its last component is the driver's name. No driver
    // bound, a missing path or an empty kernel name all give an error and so an empty name.
    std::error_code error;
    const auto link = std::filesystem::read_symlink(std::filesystem::path(system.usbDevicesDirectory) /
                                                        (kernelName + ":1." + std::to_string(channel)) / "driver",
                                                    error);
    return error ? std::string() : link.filename().string();
}

// Index 0 means the device declares no such string; a negative libusb result also gives an empty
// string, and the 128-byte buffer caps the text.
std::string StringDescriptor(libusb_device_handle *handle, std::uint8_t index)
{
    std::array<unsigned char, 128> text{};
    if (index == 0 || libusb_get_string_descriptor_ascii(handle, index, text.data(), static_cast<int>(text.size())) < 0)
        return {};
    return reinterpret_cast<const char *>(text.data());
}

// Builds the "kit" finding: ok exactly when at least one channel passed the description test. For
// a non-kit the reasons are tried in order: an MPSSE product with an empty description, a product
// outside MpsseProducts, then an MPSSE product whose description is not a kit's.
KitFinding KitAcceptance(const DoctorDevice &device)
{
    KitFinding finding;
    finding.check = QStringLiteral("kit");
    const bool mpsse = std::find(MpsseProducts.begin(), MpsseProducts.end(), device.productId) != MpsseProducts.end();
    finding.ok = device.kit;
    if (device.kit) {
        QStringList letters;
        for (const int channel : device.kitChannels)
            letters << InterfaceLetter(channel);
        const QString list = letters.join(QStringLiteral(", "));
        finding.text = {QStringLiteral("accepted kit (interface %1)").arg(list),
                        QStringLiteral("kit accettato (interfaccia %1)").arg(list)};
        return finding;
    }
    // Vendor and product are printed as four lowercase hex digits each, zero padded: vendor 0x403
    // with product 0x1 gives "0403:0001".
    const QString id = QStringLiteral("%1:%2").arg(device.vendorId, 4, 16, QLatin1Char('0')).arg(device.productId, 4, 16, QLatin1Char('0'));
    if (mpsse && device.description.empty())
        finding.text = {QStringLiteral("not recognised: its description cannot be read"),
                        QStringLiteral("non riconosciuto: la descrizione non è leggibile")};
    else if (!mpsse)
        finding.text = {QStringLiteral("not an encoder kit: %1 is an FTDI chip without the MPSSE engine the kit needs").arg(id),
                        QStringLiteral("non è un kit encoder: %1 è un chip FTDI senza il motore MPSSE richiesto dal kit").arg(id)};
    else
        finding.text = {QStringLiteral("not an encoder kit: its description \"%1\" is not a kit's").arg(FromStdText(device.description)),
                        QStringLiteral("non è un kit encoder: la descrizione \"%1\" non è quella di un kit").arg(FromStdText(device.description))};
    // An unreadable description points the user at access rather than at plugging in a kit; the
    // access finding that ProbeDevice adds next carries the actual instruction.
    if (mpsse && device.description.empty()) {
        finding.action = {QStringLiteral("give this user access to the device (next line), then run the check again"),
                          QStringLiteral("dare a questo utente l'accesso al dispositivo (riga seguente), poi ripetere la verifica")};
        return finding;
    }
    finding.action = {QStringLiteral("plug in the encoder kit (an FTDI 0403:6010, 6011 or 6014 bridge described \"KIT_...\"); "
                                     "the tool leaves this device alone"),
                      QStringLiteral("collegare il kit encoder (un bridge FTDI 0403:6010, 6011 o 6014 con descrizione \"KIT_...\"); "
                                     "lo strumento non usa questo dispositivo")};
    return finding;
}

// Access denied is handed to AccessDeniedFinding; any other libusb open error is shown by its
// libusb name with a replug action.
KitFinding OpenFailure(const DoctorDevice &device, int result, const DoctorSystem &system)
{
    if (result == LIBUSB_ERROR_ACCESS)
        return AccessDeniedFinding(device.node, system);
    KitFinding finding;
    finding.check = QStringLiteral("access");
    finding.ok = false;
    const QString error = QString::fromLatin1(libusb_error_name(result));
    finding.text = {QStringLiteral("%1 cannot be opened: %2").arg(FromStdText(device.node), error),
                    QStringLiteral("%1 non si può aprire: %2").arg(FromStdText(device.node), error)};
    finding.action = {QStringLiteral("unplug and replug the kit"), QStringLiteral("scollegare e ricollegare il kit")};
    return finding;
}

// Only informative: bound says whether libusb saw an active kernel driver, and an empty sysfs name
// is shown as "a kernel driver".
KitFinding KernelDriverFinding(int channel, const std::string &driverName, bool bound)
{
    KitFinding finding;
    finding.check = QStringLiteral("kernel-driver");
    finding.channel = channel;
    const QString name = driverName.empty() ? QStringLiteral("a kernel driver") : FromStdText(driverName);
    const QString nome = driverName.empty() ? QStringLiteral("un driver del kernel") : FromStdText(driverName);
    if (bound)
        finding.text = {QStringLiteral("interface %1: %2 holds it; the tool detaches it when it opens the kit").arg(InterfaceLetter(channel), name),
                        QStringLiteral("interfaccia %1: la tiene %2; lo strumento lo stacca quando apre il kit").arg(InterfaceLetter(channel), nome)};
    else
        finding.text = {QStringLiteral("interface %1: no kernel driver holds it").arg(InterfaceLetter(channel)),
                        QStringLiteral("interfaccia %1: nessun driver del kernel la tiene").arg(InterfaceLetter(channel))};
    return finding;
}

// Holders are the names returned by ProcessesHoldingNode; with none known the text matches the
// self-test's busy finding, otherwise each holder is listed and named in the action.
KitFinding BusyFinding(int channel, const std::vector<std::string> &holders)
{
    KitFinding finding;
    finding.check = QStringLiteral("busy");
    finding.channel = channel;
    finding.ok = false;
    if (holders.empty()) {
        finding.text = {QStringLiteral("interface %1: another program holds it").arg(InterfaceLetter(channel)),
                        QStringLiteral("interfaccia %1: la tiene un altro programma").arg(InterfaceLetter(channel))};
        finding.action = {QStringLiteral("close the program that uses the kit (another copy of this tool, a serial terminal), "
                                         "or unplug and replug the kit"),
                          QStringLiteral("chiudere il programma che usa il kit (un'altra copia dello strumento, un terminale "
                                         "seriale), oppure scollegare e ricollegare il kit")};
        return finding;
    }
    QStringList names;
    for (const std::string &holder : holders)
        names << FromStdText(holder);
    const QString list = names.join(QStringLiteral(", "));
    finding.text = {QStringLiteral("interface %1: another program holds it: %2").arg(InterfaceLetter(channel), list),
                    QStringLiteral("interfaccia %1: la tiene un altro programma: %2").arg(InterfaceLetter(channel), list)};
    finding.action = {QStringLiteral("close %1, then run the check again").arg(list),
                      QStringLiteral("chiudere %1, poi ripetere la verifica").arg(list)};
    return finding;
}

// openHere marks an interface this window itself has open, which the probe reports as free without
// trying to claim it.
KitFinding FreeFinding(int channel, bool openHere)
{
    KitFinding finding;
    finding.check = QStringLiteral("busy");
    finding.channel = channel;
    if (openHere)
        finding.text = {QStringLiteral("interface %1: no other program holds it (this window has it open)").arg(InterfaceLetter(channel)),
                        QStringLiteral("interfaccia %1: nessun altro programma la tiene (è aperta in questa finestra)").arg(InterfaceLetter(channel))};
    else
        finding.text = {QStringLiteral("interface %1: no other program holds it").arg(InterfaceLetter(channel)),
                        QStringLiteral("interfaccia %1: nessun altro programma la tiene").arg(InterfaceLetter(channel))};
    return finding;
}

// A negative latency is the -1 that ReadLatency returns when the read did not deliver exactly one
// byte.
KitFinding LatencyFinding(int channel, int latencyMs)
{
    KitFinding finding;
    finding.check = QStringLiteral("latency");
    finding.channel = channel;
    if (latencyMs < 0)
        finding.text = {QStringLiteral("interface %1: latency timer could not be read").arg(InterfaceLetter(channel)),
                        QStringLiteral("interfaccia %1: timer di latenza non leggibile").arg(InterfaceLetter(channel))};
    else
        finding.text = {QStringLiteral("interface %1: latency timer %2 ms (the tool sets 1 ms when it opens the kit)")
                            .arg(InterfaceLetter(channel)).arg(latencyMs),
                        QStringLiteral("interfaccia %1: timer di latenza %2 ms (lo strumento imposta 1 ms quando apre il kit)")
                            .arg(InterfaceLetter(channel)).arg(latencyMs)};
    return finding;
}

// Vendor IN request with wIndex = channel + 1, so interface A (channel 0) is addressed as 1; any
// result other than one byte transferred, including a time-out, gives -1.
int ReadLatency(libusb_device_handle *handle, int channel)
{
    unsigned char latency = 0;
    const int got = libusb_control_transfer(handle, VendorIn, RequestGetLatency, 0, static_cast<std::uint16_t>(channel + 1),
                                            &latency, 1, ControlTimeoutMs);
    return got == 1 ? latency : -1;
}

// Kernel driver, other programs and latency timer of each interface of an opened kit.
void ProbeChannels(DoctorDevice &device, libusb_device_handle *handle, const std::string &kernelName,
                   const DoctorSystem &system, const std::vector<std::string> &openHere)
{
    // The product's channel count is needed to derive each channel's serial, the key by which
    // openHere names open interfaces.
    const int channels = ChannelCountOfProduct(device.productId);
    for (const int channel : device.kitChannels) {
        // libusb reports 1 for an active driver and 0 or an error code otherwise; errors are
        // counted as not bound.
        const bool bound = libusb_kernel_driver_active(handle, channel) == 1;
        device.findings.push_back(KernelDriverFinding(channel, KernelDriverName(system, kernelName, channel), bound));
        const std::string serial = ChannelSerial(device.serial, channel, channels);
        // Matches by the derived channel serial: an interface open in this window is not claimed,
        // and claimed stays 0 so it is reported free.
        const bool here = std::find(openHere.begin(), openHere.end(), serial) != openHere.end();
        // Bound to a kernel driver, the interface cannot be claimed without detaching it: the self-test shows that.
        if (!bound) {
            // A successful claim is released at once, so the probe leaves the interface as it
            // found it; claim errors other than BUSY add no busy finding at all.
            const int claimed = here ? 0 : libusb_claim_interface(handle, channel);
            if (claimed == 0) {
                if (!here)
                    libusb_release_interface(handle, channel);
                device.findings.push_back(FreeFinding(channel, here));
            } else if (claimed == LIBUSB_ERROR_BUSY) {
                device.findings.push_back(BusyFinding(channel, ProcessesHoldingNode(device.node, system)));
            }
        }
        // The latency is stored both as a (channel, value) pair and as a finding, including the -1
        // of a failed read.
        const int latency = ReadLatency(handle, channel);
        device.latencyMs.emplace_back(channel, latency);
        device.findings.push_back(LatencyFinding(channel, latency));
    }
}

// Fills a DoctorDevice from the descriptor, then the strings (from the device when it opens, else
// from sysfs), then the kit channels, then the findings in a fixed order: acceptance first, then
// access or open failure, then the per-channel checks.
DoctorDevice ProbeDevice(libusb_device *usbDevice, const libusb_device_descriptor &descriptor, const DoctorSystem &system,
                         const std::vector<std::string> &openHere)
{
    DoctorDevice device;
    device.vendorId = descriptor.idVendor;
    device.productId = descriptor.idProduct;
    device.bus = libusb_get_bus_number(usbDevice);
    device.address = libusb_get_device_address(usbDevice);
    // The node is derived from bus and address; it names the device in access findings and is what
    // ProcessesHoldingNode looks up.
    device.node = UsbDeviceNode(device.bus, device.address);
    const std::string kernelName = KernelName(usbDevice);
    libusb_device_handle *handle = nullptr;
    // The raw libusb result is kept so OpenFailure can tell access denied from other errors.
    const int opened = libusb_open(usbDevice, &handle);
    device.opened = opened == 0;
    if (device.opened) {
        device.description = StringDescriptor(handle, descriptor.iProduct);
        device.serial = StringDescriptor(handle, descriptor.iSerialNumber);
    } else if (!kernelName.empty()) {
        // Without access the kernel still shows the strings it read at plug-in.
        const auto directory = std::filesystem::path(system.usbDevicesDirectory) / kernelName;
        device.description = FirstLine(directory / "product");
        device.serial = FirstLine(directory / "serial");
    }
    // Each channel's description is derived from the device description and tested on its own; a
    // bridge can thus be a kit on some interfaces only.
    if (std::find(MpsseProducts.begin(), MpsseProducts.end(), device.productId) != MpsseProducts.end()) {
        const int channels = ChannelCountOfProduct(device.productId);
        for (int channel = 0; channel < channels; ++channel) {
            if (IsKitDescription(ChannelDescription(device.description, channel, channels).c_str()))
                device.kitChannels.push_back(channel);
        }
    }
    device.kit = !device.kitChannels.empty();
    device.findings.push_back(KitAcceptance(device));
    const bool mpsse = std::find(MpsseProducts.begin(), MpsseProducts.end(), device.productId) != MpsseProducts.end();
    // A bridge whose strings cannot be read may be a kit: why it cannot be opened matters then.
    if (!device.kit && mpsse && !device.opened) {
        device.findings.push_back(OpenFailure(device, opened, system));
    } else if (device.kit) {
        if (!device.opened) {
            device.findings.push_back(OpenFailure(device, opened, system));
        } else {
            KitFinding access;
            access.check = QStringLiteral("access");
            access.text = {QStringLiteral("%1: read and write for this user").arg(FromStdText(device.node)),
                           QStringLiteral("%1: lettura e scrittura per questo utente").arg(FromStdText(device.node))};
            device.findings.push_back(access);
            ProbeChannels(device, handle, kernelName, system, openHere);
        }
    }
    // The handle stays open through ProbeChannels and is closed here on every path where
    // libusb_open succeeded.
    if (handle != nullptr)
        libusb_close(handle);
    return device;
}

} // namespace

// Uses a private libusb context; if it cannot start, an empty list is returned, indistinguishable
// from a bus with no FTDI devices. Devices keep libusb's listing order.
std::vector<DoctorDevice> ProbeFtdiDevices(const DoctorSystem &system, const std::vector<std::string> &openHere)
{
    std::vector<DoctorDevice> devices;
    libusb_context *context = nullptr;
    if (libusb_init(&context) != 0)
        return devices;
    libusb_device **list = nullptr;
    // A negative count is a libusb error: the loop does not run and no list is freed, since none
    // was allocated.
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0 || descriptor.idVendor != FtdiVendorId)
            continue;
        devices.push_back(ProbeDevice(list[i], descriptor, system, openHere));
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    // The context is ended only after every device handle has been closed inside ProbeDevice.
    libusb_exit(context);
    return devices;
}

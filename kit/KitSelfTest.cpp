// The bridge self-test of the kit check. It sends the two bytes the set-up
// already sends to synchronise, the bad commands 0xAA and 0xAB: the engine
// answers them itself (0xFA and the command) and no pin moves, so an attached
// encoder sees nothing it could take for a frame. The bit modes are set with
// every pin an input, and the reset mode at the end leaves them released.
#include "kit/DriverLibftdi.h"
#include "kit/KitAccess.h"
#include "kit/KitDoctor.h"
#include "kit/Mpsse.h"
#include "kit/Sleep.h"

#include <libusb.h>

#include <algorithm>

namespace {

// As the set-up: the engine needs a moment after entering MPSSE.
constexpr std::uint32_t MpsseSettleMs = 50;

// Puts a finding in place of the probe's finding of the same check and
// interface (the self-test knows better), or adds it.
void Settle(DoctorDevice &device, const KitFinding &finding)
{
    const auto same = std::find_if(device.findings.begin(), device.findings.end(), [&](const KitFinding &other) {
        return other.check == finding.check && other.channel == finding.channel;
    });
    if (same != device.findings.end())
        *same = finding;
    else
        device.findings.push_back(finding);
}

KitFinding Problem(const char *check, int channel, BilingualText text, BilingualText action)
{
    KitFinding finding;
    finding.check = QString::fromLatin1(check);
    finding.channel = channel;
    finding.ok = false;
    finding.text = std::move(text);
    finding.action = std::move(action);
    return finding;
}

// Why the driver refused to open the channel, as a finding.
KitFinding RefusedOpen(int channel, FtStatus status)
{
    const char *hint = Driver().OpenFailureHint();
    const QString letter = InterfaceLetter(channel);
    if (hint != nullptr && hint == OpenFailureHintFor(LIBUSB_ERROR_BUSY, true))
        return Problem("kernel-driver", channel,
                       {QStringLiteral("interface %1: a kernel driver (ftdi_sio) holds it and cannot be detached").arg(letter),
                        QStringLiteral("interfaccia %1: un driver del kernel (ftdi_sio) la tiene e non si può staccare").arg(letter)},
                       {QStringLiteral("sudo rmmod ftdi_sio, then unplug and replug the kit (or install the kit's udev rule, "
                                       "which lets the tool detach it)"),
                        QStringLiteral("sudo rmmod ftdi_sio, poi scollegare e ricollegare il kit (oppure installare la regola "
                                       "udev del kit, che permette allo strumento di staccarlo)")});
    if (hint != nullptr && hint == OpenFailureHintFor(LIBUSB_ERROR_BUSY, false))
        return Problem("busy", channel,
                       {QStringLiteral("interface %1: another program holds it").arg(letter),
                        QStringLiteral("interfaccia %1: la tiene un altro programma").arg(letter)},
                       {QStringLiteral("close the program that uses the kit (another copy of this tool, a serial terminal), "
                                       "or unplug and replug the kit"),
                        QStringLiteral("chiudere il programma che usa il kit (un'altra copia dello strumento, un terminale "
                                       "seriale), oppure scollegare e ricollegare il kit")});
    return Problem("self-test", channel,
                   {QStringLiteral("interface %1: the driver cannot open it (status %2)").arg(letter).arg(status),
                    QStringLiteral("interfaccia %1: il driver non la apre (stato %2)").arg(letter).arg(status)},
                   {QStringLiteral("unplug and replug the kit, then run the check again"),
                    QStringLiteral("scollegare e ricollegare il kit, poi ripetere la verifica")});
}

// The echo test on an open channel; empty text on success.
KitFinding EchoTest(FtHandle handle, int channel)
{
    const QString letter = InterfaceLetter(channel);
    const FtStatus prepared = PrepareBridgeForMpsse(handle);
    if (prepared != ft::Ok)
        return Problem("self-test", channel,
                       {QStringLiteral("interface %1: the bridge does not enter MPSSE (status %2)").arg(letter).arg(prepared),
                        QStringLiteral("interfaccia %1: il bridge non entra in MPSSE (stato %2)").arg(letter).arg(prepared)},
                       {QStringLiteral("unplug and replug the kit; if it stays, use another kit"),
                        QStringLiteral("scollegare e ricollegare il kit; se resta, usare un altro kit")});
    SleepMilliseconds(MpsseSettleMs);
    for (const std::uint8_t command : {std::uint8_t{0xAA}, std::uint8_t{0xAB}}) {
        if (EchoesBadCommand(handle, command))
            continue;
        const QString sent = QStringLiteral("0x") + QString::number(command, 16).toUpper();
        return Problem("self-test", channel,
                       {QStringLiteral("interface %1: the bridge does not echo the bad command %2 with 0xFA %2").arg(letter, sent),
                        QStringLiteral("interfaccia %1: il bridge non risponde al comando errato %2 con 0xFA %2").arg(letter, sent)},
                       {QStringLiteral("unplug and replug the kit; if it stays, use another kit"),
                        QStringLiteral("scollegare e ricollegare il kit; se resta, usare un altro kit")});
    }
    KitFinding passed;
    passed.check = QStringLiteral("self-test");
    passed.channel = channel;
    passed.text = {QStringLiteral("interface %1: MPSSE entered; 0xAA echoed as 0xFA 0xAA, 0xAB as 0xFA 0xAB").arg(letter),
                   QStringLiteral("interfaccia %1: MPSSE attivo; 0xAA risposto con 0xFA 0xAA, 0xAB con 0xFA 0xAB").arg(letter)};
    return passed;
}

} // namespace

void SelfTestKitChannel(DoctorDevice &device, int channel)
{
    SelfTestKitChannel(device, channel, ChannelSerial(device.serial, channel, ChannelCountOfProduct(device.productId)));
}

void SelfTestKitChannel(DoctorDevice &device, int channel, const std::string &serial)
{
    FtHandle handle = 0;
    const FtStatus opened = Driver().OpenEx(serial.c_str(), ft::OpenBySerialNumber, &handle);
    if (opened != ft::Ok) {
        Settle(device, RefusedOpen(channel, opened));
        return;
    }
    Settle(device, EchoTest(handle, channel));
    // Back to the reset mode with every pin an input: the encoder's line is left alone.
    Driver().SetBitMode(handle, 0, ft::BitModeReset);
    Driver().Close(handle);
}

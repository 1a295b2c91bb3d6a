// The kit check's report for a person (one line per finding, a "do:" line
// under each problem) and for scripts (JSON).
#include "kit/KitDoctor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Four lowercase hex digits, zero-padded: 0x403 becomes "0403".
QString Hex4(std::uint16_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

void AddFindingLines(QStringList &lines, const KitFinding &finding, bool italian, const QString &indent)
{
    // The status column is nine characters wide in each form ("OK", "PROBLEM", "PROBLEMA" padded),
    // so every text starts in the same column.
    lines << indent + (finding.ok ? QStringLiteral("OK       ") : (italian ? QStringLiteral("PROBLEMA ") : QStringLiteral("PROBLEM  "))) +
                 finding.text.in(italian);
    // The advice line is indented nine more spaces to sit under the text. It appears only for a
    // problem whose advice is non-empty in the chosen language.
    if (!finding.ok && !finding.action.in(italian).isEmpty())
        lines << indent + (italian ? QStringLiteral("         cosa fare: ") : QStringLiteral("         do: ")) +
                     finding.action.in(italian);
}

QJsonObject FindingJson(const KitFinding &finding)
{
    // JSON carries only the English texts, for scripts.
    QJsonObject object;
    object.insert(QStringLiteral("check"), finding.check);
    // Device-wide findings (negative channel) have no "interface" key.
    if (finding.channel >= 0)
        object.insert(QStringLiteral("interface"), QString(QLatin1Char(static_cast<char>('A' + finding.channel))));
    object.insert(QStringLiteral("ok"), finding.ok);
    object.insert(QStringLiteral("text"), finding.text.english);
    // Every problem gets an "action" key, even when its advice is empty.
    if (!finding.ok)
        object.insert(QStringLiteral("action"), finding.action.english);
    return object;
}

QJsonArray FindingsJson(const std::vector<KitFinding> &findings)
{
    QJsonArray array;
    for (const KitFinding &finding : findings)
        array.append(FindingJson(finding));
    return array;
}

QString ResultLine(const DoctorReport &report, bool italian)
{
    // DoctorDevice::usable requires `kit`, so `usable` counts usable kits only.
    int kits = 0;
    int usable = 0;
    for (const DoctorDevice &device : report.devices) {
        kits += device.kit ? 1 : 0;
        usable += device.usable() ? 1 : 0;
    }
    // Checked in order: a usable report with exactly one kit gets the singular wording, then any
    // usable report. If the report fails but some kit is usable, "not every kit" is printed. This
    // also happens when only a general finding is a problem and every kit is fine.
    if (report.usable() && kits == 1)
        return italian ? QStringLiteral("Esito: il kit si può usare.") : QStringLiteral("Result: the kit can be used.");
    if (report.usable())
        return italian ? QStringLiteral("Esito: ogni kit si può usare.") : QStringLiteral("Result: every kit can be used.");
    if (usable > 0)
        return italian ? QStringLiteral("Esito: non tutti i kit si possono usare; vedere \"cosa fare\" sopra.")
                       : QStringLiteral("Result: not every kit can be used; see the \"do:\" lines above.");
    return italian ? QStringLiteral("Esito: nessun kit utilizzabile; vedere \"cosa fare\" sopra.")
                   : QStringLiteral("Result: no usable kit; see the \"do:\" lines above.");
}

} // namespace

QString DoctorReportText(const DoctorReport &report, bool italian)
{
    QStringList lines;
    // Layout: a title, unindented general findings, then one block per device after a blank line,
    // with its findings indented two spaces.
    lines << (italian ? QStringLiteral("Verifica del kit") : QStringLiteral("Kit check"));
    for (const KitFinding &finding : report.general)
        AddFindingLines(lines, finding, italian, QString());
    for (const DoctorDevice &device : report.devices) {
        lines << QString();
        // An empty node marks an entry from the driver's own list (RunKitDoctorOnDriverList never
        // sets it), which has no bus or address to show.
        if (device.node.empty())
            lines << (italian ? QStringLiteral("Dispositivo FTDI %1:%2 sul banco virtuale")
                              : QStringLiteral("FTDI device %1:%2 on the virtual bench"))
                         .arg(Hex4(device.vendorId), Hex4(device.productId));
        else
            lines << (italian ? QStringLiteral("Dispositivo FTDI %1:%2, bus %3 indirizzo %4 (%5)")
                              : QStringLiteral("FTDI device %1:%2, bus %3 address %4 (%5)"))
                         .arg(Hex4(device.vendorId), Hex4(device.productId))
                         .arg(device.bus, 3, 10, QLatin1Char('0'))
                         .arg(device.address, 3, 10, QLatin1Char('0'))
                         .arg(QString::fromStdString(device.node));
        lines << (italian ? QStringLiteral("  numero di serie \"%1\", descrizione \"%2\"")
                          : QStringLiteral("  serial \"%1\", description \"%2\""))
                     .arg(QString::fromStdString(device.serial), QString::fromStdString(device.description));
        for (const KitFinding &finding : device.findings)
            AddFindingLines(lines, finding, italian, QStringLiteral("  "));
    }
    lines << QString();
    // The loop-back note is printed on every report, whatever was found.
    lines << (italian ? QStringLiteral("Nota: il test di loop-back non viene eseguito: i suoi comandi di clock muovono i pin "
                                       "di clock e dati, che arrivano alla linea dell'encoder; resta il test dell'eco.")
                      : QStringLiteral("Note: no loop-back test is run: its clock commands move the clock and data pins, "
                                       "which reach the encoder's line; the echo test stands in for it."));
    lines << ResultLine(report, italian);
    // The joined lines end with a newline, so the text can be written out as is.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The exit code is whatever the caller passes; nothing here derives it from the report.
QString DoctorReportJson(const DoctorReport &report, int exitCode)
{
    QJsonObject object;
    object.insert(QStringLiteral("usable"), report.usable());
    object.insert(QStringLiteral("exitCode"), exitCode);
    object.insert(QStringLiteral("findings"), FindingsJson(report.general));
    QJsonArray devices;
    for (const DoctorDevice &device : report.devices) {
        QJsonObject entry;
        entry.insert(QStringLiteral("vendorId"), Hex4(device.vendorId));
        entry.insert(QStringLiteral("productId"), Hex4(device.productId));
        entry.insert(QStringLiteral("serial"), QString::fromStdString(device.serial));
        entry.insert(QStringLiteral("description"), QString::fromStdString(device.description));
        entry.insert(QStringLiteral("node"), QString::fromStdString(device.node));
        entry.insert(QStringLiteral("kit"), device.kit);
        entry.insert(QStringLiteral("usable"), device.usable());
        QJsonObject latency;
        // Latency is keyed by interface letter and keeps -1 for an unreadable value. A channel
        // listed twice keeps its last value, since insert replaces the key.
        for (const auto &[channel, milliseconds] : device.latencyMs)
            latency.insert(QString(QLatin1Char(static_cast<char>('A' + channel))), milliseconds);
        entry.insert(QStringLiteral("latencyMs"), latency);
        entry.insert(QStringLiteral("findings"), FindingsJson(device.findings));
        devices.append(entry);
    }
    object.insert(QStringLiteral("devices"), devices);
    object.insert(QStringLiteral("loopBack"), QStringLiteral("not run: its clock commands move the clock and data pins, "
                                                             "which reach the encoder's line"));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

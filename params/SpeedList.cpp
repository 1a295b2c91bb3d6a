// The maximum-speed list of both families.
#include "window/Form1.h"
#include "params/Params.h"

// Top output rate of the line list last built by BuildSpeedList.
std::int32_t SpeedListRate = 0;

namespace {
constexpr std::int64_t TopSpeedRpm = 12000;

QString TopSpeedEntry(std::int64_t pulses)
{
    // Integer division drops the fraction: 1024 pulses gives 12288000 / 60000, shown as 204KHz.
    const std::int64_t kiloHertz = pulses * TopSpeedRpm / 60000;
    return QStringLiteral("12000rpm (%1KHz)").arg(kiloHertz);
}
} // namespace

QStringList LineSpeedEntries(std::int32_t a, std::int32_t *topRate)
{
    QStringList entries;
    // topRate must point somewhere: a zero or negative pulse count still writes 0 through it and
    // returns no entries.
    if (a <= 0) {
        *topRate = 0;
        return entries;
    }
    const std::int64_t pulses = a;
    // 1024 pulses gives 204800 here; at100k is 5859 (under 12000, so a 100KHz entry), and at300k
    // is 17578, so the list ends with the 12000rpm entry and this rate.
    std::int64_t rate = pulses * TopSpeedRpm / 60;
    *topRate = static_cast<std::int32_t>(rate);

    // Each step offers the speed at the next output frequency limit, until
    // 12000 rpm is reachable within it.
    const std::int64_t at100k = 6000000 / pulses;
    if (at100k >= TopSpeedRpm) {
        entries << TopSpeedEntry(pulses);
        return entries;
    }
    entries << QStringLiteral("%1rpm (100KHz)").arg(at100k);

    const std::int64_t at300k = 18000000 / pulses;
    if (at300k >= TopSpeedRpm) {
        entries << TopSpeedEntry(pulses);
        return entries;
    }
    entries << QStringLiteral("%1rpm (300KHz)").arg(at300k);

    const std::int64_t at500k = 30000000 / pulses;
    // Only when even 500 kHz cannot reach 12000 rpm is the rate held at 500000.
    if (at500k < TopSpeedRpm) {
        entries << QStringLiteral("%1rpm (500KHz)").arg(at500k);
        rate = 500000;
    } else {
        entries << TopSpeedEntry(pulses);
    }
    *topRate = static_cast<std::int32_t>(rate);
    return entries;
}

std::int32_t BuildSpeedList(std::int32_t a)
{
    // A zero count leaves both the list and SpeedListRate untouched.
    if (a == 0)
        return 0;
    std::int32_t topRate = 0;
    const QStringList entries = LineSpeedEntries(a, &topRate);
    SpeedListRate = topRate;
    Form1->ComboBox6->Clear();
    for (const QString &entry : entries)
        Form1->ComboBox6->AddItem(entry);
    return SpeedListRate;
}

QStringList RegisterSpeedEntries(std::uint32_t pulses)
{
    QStringList entries;
    // A resolution of 0 has no speed to offer (and nothing to divide by).
    if (pulses == 0)
        return entries;
    // 16384 pulses gives 2746 here with 65536 counts, so all three entries appear: "2250", "2746",
    // "2746".
    const std::uint32_t speed = 45000000u / pulses;
    const std::uint64_t counts = std::uint64_t{pulses} * 4;
    auto capped = [speed](std::uint32_t cap) {
        return speed > cap ? QString::number(cap) : QString::number(speed);
    };
    entries << capped(2250);
    // 32768 pulses or fewer adds the second entry, and 16384 or fewer the third.
    if (counts <= 131072)
        entries << capped(4500);
    if (counts <= 65536)
        entries << capped(9000);
    return entries;
}

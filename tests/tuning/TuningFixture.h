#pragma once
// The configuration page on the virtual bench: a line-family encoder on the
// kit, the tool started and connected as the entry does, the log file's
// working directory in a temporary folder and a fixed local time.
#include "tests/support/ToolFixture.h"
#include "tuning/Tuning.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

// Records every level change of the kit control line (high byte, bit 2).
class ControlLineProbe : public bench::WireDevice {
public:
    void bridgeChanged(bench::Nanos, bench::BridgeLines) override {}
    bool pullsDataLow(bench::Nanos) override { return false; }
    void controlLineChanged(bench::Nanos t, bool high) override { changes.emplace_back(t, high); }

    std::vector<std::pair<bench::Nanos, bool>> changes;
};

// Line addresses 0x8044 to 0x8067 and the bytes the interpolator must hold there.
inline constexpr std::uint8_t ConfiguredBytes[36] = {
    0x01, 0x00, 0x00, 0x10, 0x08, 0x00, 0x6C, 0x05, 0x87, 0x00, 0x00, 0x00, 0x20, 0x00, 0x26, 0x00, 0x00, 0x1A,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x0A, 0x0A, 0x0A, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// printf-style text of one number ("reg.0x%04X").
inline std::string Hex(const char *format, unsigned value)
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline std::tm FixedLocalTime()
{
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 3 - 1;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 3;
    return time;
}

class TuningFixture : public ToolFixture {
protected:
    TuningFixture()
    {
        previousDirectory = QDir::currentPath();
        if (workDirectory.isValid())
            QDir::setCurrent(workDirectory.path());
        SetLocalTimeSource(FixedLocalTime);
    }
    ~TuningFixture() override
    {
        if (probeAttached)
            wires().detach(probe);
        SetLocalTimeSource({});
        QDir::setCurrent(previousDirectory);
    }

    // Encoder attached, tool started and connected, decoded log emptied.
    TForm1 &startWithEncoder()
    {
        attachLineEncoder();
        wires().attach(probe, now());
        probeAttached = true;
        TForm1 &window = startAndConnect();
        clearDecoded();
        return window;
    }

    // --- configuration ---
    // Ticks Timer3 until the sequencer reaches `step` (or stops); the number of ticks.
    int tickConfigurationUntil(int step, int maxTicks = 400)
    {
        int ticks = 0;
        while (Form1->Timer3->Enabled() && ConfigStep != step && ticks < maxTicks) {
            Form1->Timer3Timer(Form1->Timer3);
            ++ticks;
        }
        return ticks;
    }
    int tickConfigurationToEnd() { return tickConfigurationUntil(-1); }
    // Button12, write pass and commits, the prompt; then the power cycle and "FATTO".
    void configureAndPowerCycle()
    {
        Form1->Button12Click(Form1->Button12);
        tickConfigurationUntil(4);
        Form1->Timer3Timer(Form1->Timer3);  // the prompt shows
        bench.powerCycleEncoders();
        Form1->Button16Click(Form1->Button16);
    }

    // --- calibration ---
    // The results hold still unless the test moves them.
    void freezeCalibration() { lineEncoder->calibration().setStepPeriod(1'000'000'000 * bench::kNanosPerMilli); }
    void setResults(const std::uint16_t (&values)[CalibrationTrackCount])
    {
        for (int i = 0; i < CalibrationTrackCount; ++i) {
            const std::uint16_t address = bench::InterpolatorCalibration::resultAddress(i);
            if (bench::InterpolatorCalibration::resultIsWord(i))
                lineEncoder->pokeWord(address, values[i]);
            else
                lineEncoder->poke(address, static_cast<std::uint8_t>(values[i]));
        }
    }
    std::uint16_t result(int i) const
    {
        const std::uint16_t address = bench::InterpolatorCalibration::resultAddress(i);
        return bench::InterpolatorCalibration::resultIsWord(i) ? lineEncoder->peekWord(address)
                                                                : lineEncoder->peek(address);
    }
    // Ticks Timer2 until the run concludes (Panel7 shows); the number of ticks, 0 if not within maxTicks.
    int tickCalibrationUntilConcluded(int maxTicks = 200)
    {
        for (int tick = 1; tick <= maxTicks; ++tick) {
            Form1->Timer2Timer(Form1->Timer2);
            if (IsShown(Form1->Panel7))
                return tick;
        }
        return 0;
    }
    void tickCalibration(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            Form1->Timer2Timer(Form1->Timer2);
    }

    // --- log file ---
    static QString logPath() { return QString::fromLatin1(CalibrationLogFileName); }
    static void createLogFile(const QByteArray &contents)
    {
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    static QByteArray logContents()
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Memo3's lines as standard strings, for the matchers.
    std::vector<std::string> memo3Text() const
    {
        std::vector<std::string> lines;
        for (const QString &line : memo3Lines())
            lines.push_back(line.toStdString());
        return lines;
    }

    bool controlLineHigh() { return wires().controlLine(); }

    QTemporaryDir workDirectory;
    QString previousDirectory;
    ControlLineProbe probe;
    bool probeAttached = false;
};

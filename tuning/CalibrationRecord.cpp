// The calibration log: one line per concluded run, appended to a file the
// bench operator provides. The tool never creates it.
#include "tuning/Tuning.h"

#include "app/Form1.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace {
std::function<std::tm()> localTimeSource;

std::tm SystemLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void ShowUnsavedRecord(const QString &reason, const std::string &record)
{
    // The technician can still copy the values from the log by hand.
    Form1->Memo3->Append(reason);
    Form1->Memo3->Append(QString::fromLocal8Bit(record.c_str()));
    Form1->Memo3->GoToTextEnd();
}

bool WriteRecord(std::FILE *file, const std::string &record)
{
    const bool written = std::fseek(file, 0, SEEK_END) == 0 && std::fputc('\n', file) != EOF &&
                         std::fputs(record.c_str(), file) != EOF && std::fflush(file) == 0;
    return std::fclose(file) == 0 && written;
}
} // namespace

std::tm CurrentLocalTime() { return localTimeSource ? localTimeSource() : SystemLocalTime(); }

void SetLocalTimeSource(std::function<std::tm()> source) { localTimeSource = std::move(source); }

std::string FormatCalibrationRecord(const std::tm &time, const std::string &serial,
                                    const std::uint16_t (&values)[CalibrationTrackCount])
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%d:%d;", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                  time.tm_hour, time.tm_min, time.tm_sec);
    std::string record = stamp;
    record += serial;
    record += ';';
    for (const std::uint16_t value : values) {
        record += std::to_string(value);
        record += ';';
    }
    return record;
}

void AppendCalibrationRecord()
{
    std::uint16_t values[CalibrationTrackCount];
    for (int track = 0; track < CalibrationTrackCount; ++track)
        values[track] = CalibrationTracks[track].lastValue;
    std::FILE *file = std::fopen(CalibrationLogFileName, "r+");
    const std::string record = FormatCalibrationRecord(CurrentLocalTime(), SerialNumber, values);
    if (file == nullptr) {
        ShowUnsavedRecord(QStringLiteral("Impossibile aprire %1: record non salvato").arg(CalibrationLogFileName),
                          record);
        return;
    }
    if (!WriteRecord(file, record))
        ShowUnsavedRecord(QStringLiteral("Errore di scrittura su %1: record forse non salvato").arg(CalibrationLogFileName),
                          record);
}

// The calibration log: one line per concluded run, appended to a file the
// bench operator provides. The tool never creates it. Several copies of the
// tool may append to one file at once: each record goes in whole under an
// exclusive lock, is on the disk before it counts as saved, and a record that
// could not be written in full leaves the file as it was.
#include "tuning/Tuning.h"

#include "window/Form1.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// One write call for the whole record, so that another process appending to
// the same file under the lock can never split it; an interrupted call that
// wrote nothing is tried again.
bool WriteWhole(int file, const std::string &text)
{
    for (;;) {
        const ssize_t written = ::write(file, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        return written == static_cast<ssize_t>(text.size());
    }
}

bool LockExclusively(int file)
{
    while (::flock(file, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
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

RecordWriteResult WriteCalibrationRecord(const char *path, const std::string &record)
{
    // Append-only, never created: the file is the bench operator's.
    // O_NONBLOCK: a FIFO in its place must not hang the window.
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return RecordWriteResult::NotOpened;
    struct stat before {};
    if (::fstat(file, &before) != 0 || !S_ISREG(before.st_mode)) {
        ::close(file);
        return RecordWriteResult::NotOpened;
    }
    // The lock belongs to the open file, so a second descriptor keeps it (and
    // a way to cut the file back) until the first one has closed without error.
    const int spare = ::dup(file);
    if (spare < 0 || !LockExclusively(file) || ::fstat(file, &before) != 0) {
        ::close(file);
        if (spare >= 0)
            ::close(spare);
        return RecordWriteResult::NotWritten;
    }
    const bool written = WriteWhole(file, "\n" + record) && ::fsync(file) == 0;
    const bool saved = ::close(file) == 0 && written;
    bool restored = true;
    if (!saved) {
        // A cut-short record would read as one of another serial: the file goes
        // back to what it held, still under the lock, so no other record is lost.
        restored = ::ftruncate(spare, before.st_size) == 0 && ::fsync(spare) == 0;
    }
    // Nothing is left to flush here: the record was synced or cut off above.
    ::close(spare);
    if (saved)
        return RecordWriteResult::Saved;
    return restored ? RecordWriteResult::NotWritten : RecordWriteResult::NotWrittenPartLeft;
}

void AppendCalibrationRecord()
{
    std::uint16_t values[CalibrationTrackCount];
    for (int track = 0; track < CalibrationTrackCount; ++track)
        values[track] = CalibrationTracks[track].lastValue;
    const std::string record = FormatCalibrationRecord(CurrentLocalTime(), SerialNumber, values);
    const RecordWriteResult written = WriteCalibrationRecord(CalibrationLogFileName, record);
    CalibrationRecordSaved = written == RecordWriteResult::Saved;
    switch (written) {
    case RecordWriteResult::Saved:
        return;
    case RecordWriteResult::NotOpened:
        ShowUnsavedRecord(QStringLiteral("Impossibile aprire %1: record non salvato").arg(CalibrationLogFileName),
                          record);
        return;
    case RecordWriteResult::NotWritten:
        ShowUnsavedRecord(QStringLiteral("Errore di scrittura su %1: record non salvato").arg(CalibrationLogFileName),
                          record);
        return;
    case RecordWriteResult::NotWrittenPartLeft:
        ShowUnsavedRecord(QStringLiteral("Errore di scrittura su %1: record non salvato, l'ultima riga del file "
                                         "\u00E8 incompleta")
                              .arg(CalibrationLogFileName),
                          record);
        return;
    }
}

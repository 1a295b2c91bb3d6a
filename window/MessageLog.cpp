/*
 * Turns driver status codes into text and routes each report line either to the window's message
 * log or, while a HeldDriverReports object exists, into the innermost one. Every report is
 * counted, sets LastStatusText and, when it fails, goes to the failure watcher if one is set.
 * Echoed lines are time-stamped, kept in a history and written to standard error until a write
 * there fails.
 */
#include "window/MessageLog.h"

#include "window/Form1.h"
#include "window/StatusLine.h"

#include <QDateTime>

#include <array>
#include <cstdio>

std::string LastStatusText;

namespace {
constexpr std::array<const char *, 19> StatusTexts = {
    "No error",
    "Error: invalid HANDLE",
    "Error: device not found",
    "Error: device not opened",
    "Error: I/O error",
    "Error: insufficient resources",
    "Error: invalid parameter",
    "Error: invalid baud rate",
    "Error: device not opened for erase",
    "Error: device not opened for write",
    "Error: failed to write device",
    "Error: EEPROM read failed",
    "Error: EEPROM write failed",
    "Error: EEPROM erase failed",
    "Error: EEPROM not present",
    "Error: EEPROM not programmed",
    "Error: invalid args",
    "Error: not supported",
    "Error: other error",
};
} // namespace

const char *DriverStatusText(std::uint32_t status)
{
    // Codes past the table (19 and up) get the fallback text rather than reading beyond the array.
    return status < StatusTexts.size() ? StatusTexts[status] : "Error: unexpected error";
}

namespace {
DriverFailureWatcher FailureWatcher = nullptr;
} // namespace

namespace {
std::uint64_t stepsReported = 0;
HeldDriverReports *holding = nullptr;
} // namespace

// Holders nest like a stack: each remembers the one before it and restores it when destroyed, so
// they must end in reverse order of creation.
HeldDriverReports::HeldDriverReports() : outer(holding)
{
    holding = this;
}

HeldDriverReports::~HeldDriverReports()
{
    holding = outer;
}

std::uint64_t DriverStepsReported()
{
    return stepsReported;
}

void ReportDriverStatus(std::uint32_t status, const char *label)
{
    // Counted even when there is no window, so a caller comparing DriverStepsReported before and
    // after sees every call.
    ++stepsReported;
    LastStatusText = DriverStatusText(status);
    // The log lives on the window; a failure before the window exists has
    // nowhere to go but the status text.
    if (Form1 == nullptr)
        return;
    const QString line =
        QString::fromLatin1(LastStatusText.c_str()) + QStringLiteral(" using ") + QString::fromLatin1(label);
    if (holding != nullptr) {
        // A held line keeps its status and label with it and does not reach Memo3 here.
        holding->held.append({status, QString::fromLatin1(label), line});
    } else {
        Form1->Memo3->Append(line);
        Form1->Memo3->GoToTextEnd();
    }
    // The watcher runs for every non-zero status, whether the line was held or logged.
    if (status != 0 && FailureWatcher != nullptr)
        FailureWatcher(label);
}

void AppendToMessageLog(const QString &line)
{
    if (Form1 == nullptr)
        return;
    Form1->Memo3->Append(line);
    Form1->Memo3->GoToTextEnd();
}

void WatchDriverFailures(DriverFailureWatcher watcher)
{
    FailureWatcher = watcher;
}

QString TimeStampedLogLine(const QDateTime &when, const QString &line)
{
    // Milliseconds are included so that lines within the same second keep their order.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" encoder-setup: ") + line;
}

namespace {
QStringList history;
} // namespace

void EchoLogLine(const QString &line)
{
    const QString stamped = TimeStampedLogLine(QDateTime::currentDateTime(), line);
    // The history grows even after standard error has stopped working.
    history << stamped;
    // Once standard error is gone there is nobody left to tell.
    static bool standardErrorWorks = true;
    if (!standardErrorWorks)
        return;
    const QByteArray text = (stamped + QLatin1Char('\n')).toLocal8Bit();
    // One failed fputs or fflush turns echoing off for the rest of the run.
    standardErrorWorks = std::fputs(text.constData(), stderr) >= 0 && std::fflush(stderr) == 0;
}

const QStringList &MessageLogHistory() { return history; }

void ShowKitOpenAdvice(const char *advice)
{
    // Null or empty advice is ignored; otherwise it goes to standard error and becomes the kit
    // mark's tooltip.
    if (advice == nullptr || *advice == '\0')
        return;
    std::fprintf(stderr, "encoder-setup: %s\n", advice);
    if (Form1 != nullptr)
        Form1->Image7->setToolTip(QString::fromLatin1(advice));
}


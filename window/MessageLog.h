#pragma once
// The message log of driver failures: one line per failed driver step in Memo3.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class QDateTime;

// Text of the last status reported (narrow characters); empty at start.
extern std::string LastStatusText;

// The fixed English text of a driver status code.
const char *DriverStatusText(std::uint32_t status);

// Appends "<status text> using <label>" to Memo3 and scrolls it to the end;
// a failure is also told to the watcher, if one is set.
void ReportDriverStatus(std::uint32_t status, const char *label);
// Appends `line` to Memo3 and scrolls it to the end: how every folder below
// the window reports what a step found. Nothing before the window exists.
void AppendToMessageLog(const QString &line);
// While one of these lives, the lines of failed driver steps are kept here
// instead of going to Memo3 (the count, the status text and the watcher go on
// as ever): a poll that repeats every tick says once what failed, from these.
class HeldDriverReports {
public:
    struct Report {
        std::uint32_t status; // 0 for a read that came back short
        QString label;
        QString line; // as Memo3 would have shown it
    };
    HeldDriverReports();
    ~HeldDriverReports();
    HeldDriverReports(const HeldDriverReports &) = delete;
    HeldDriverReports &operator=(const HeldDriverReports &) = delete;
    const QList<Report> &reports() const { return held; }

private:
    friend void ReportDriverStatus(std::uint32_t status, const char *label);
    QList<Report> held;
    HeldDriverReports *outer;
};
// How many driver steps the log has reported since start (failed or short).
std::uint64_t DriverStepsReported();
// Who learns of every failed driver step the log reports (the kit's
// connection, which tells a kit that left the bus from other failures).
using DriverFailureWatcher = void (*)(const char *label);
void WatchDriverFailures(DriverFailureWatcher watcher);

// Every line the log gets also goes to standard error, time-stamped:
// "2026-12-17 06:50:01.123 encoder-setup: <line>".
QString TimeStampedLogLine(const QDateTime &when, const QString &line);
void EchoLogLine(const QString &line);
// Every line the log got since start, time-stamped, also those a clear of the
// log's text area took away (the log viewer shows and saves them).
const QStringList &MessageLogHistory();

// What to do about a kit that could not be opened (permissions, a kernel
// driver, another program): shown as the kit mark's tooltip and on stderr, so
// the message log keeps exactly one line per failed step. Nothing for nullptr
// or "".
void ShowKitOpenAdvice(const char *advice);

#pragma once
// Sends the records waiting in the workstation's outbox to the plant's server
// on a thread of its own, so that neither a slow server nor another program
// holding the records file ever holds up a window. It has its own database
// connections (Qt's are bound to the thread that made them) and goes through
// the outbox after every new record, at start and every RetryAfterSeconds.
#include "records/ServerAddress.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QTimer;
class RecordStore;

class OutboxCourier : public QObject {
    Q_OBJECT
public:
    OutboxCourier(QString localPath, ServerAddress server);
    // Finishes the record in hand, then stops: what is left waits in the file.
    ~OutboxCourier() override;
    OutboxCourier(const OutboxCourier &) = delete;
    OutboxCourier &operator=(const OutboxCourier &) = delete;

    void setBusyWaitMilliseconds(int milliseconds) { busyWaitMilliseconds = milliseconds; }
    void start();

    // Any thread: go through the outbox soon.
    void wake();
    // Any thread: one more record waits (counted at once, sent soon).
    void recordQueued();
    // Blocks until one whole pass through the outbox has run (the command
    // line's last word before it ends; tests). Not from the courier's thread.
    void deliverAndWait();

    // As last counted; a count that could not be read leaves the last one.
    int waiting() const { return waitingCount.load(); }
    // Why the last pass stopped short ("" when it did not).
    QString problem() const;

    static constexpr int RetryAfterSeconds = 30;

signals:
    void waitingChanged(int count);

private:
    void pass();
    void publish(int count, const QString &problem);

    QString localPath;
    ServerAddress server;
    int busyWaitMilliseconds = 5000;
    QThread thread;
    QObject *worker = nullptr; // lives on the thread; owns the timer
    QTimer *retryTimer = nullptr;
    std::unique_ptr<RecordStore> store; // made, used and destroyed on the thread
    std::atomic<int> waitingCount{0};
    std::atomic<bool> passQueued{false};
    std::atomic<bool> stopping{false};
    mutable QMutex problemLock;
    QString lastProblem;
};

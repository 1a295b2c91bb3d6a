/*
 * Runs outbox passes on a private thread: start() starts it with a retry timer and a first pass,
 * wake() and recordQueued() queue more passes from any thread, and each pass publishes the waiting
 * count and the problem. The destructor and deliverAndWait() block on the worker, so neither may
 * run on the courier's thread.
 */
#include "records/OutboxCourier.h"

#include "records/RecordStore.h"

#include <QMutexLocker>
#include <QTimer>

OutboxCourier::OutboxCourier(QString localPath, ServerAddress server)
    : localPath(std::move(localPath)), server(std::move(server))
{
    thread.setObjectName(QStringLiteral("records-courier"));
    worker = new QObject;
    worker->moveToThread(&thread);
    // The worker is deleted on its own thread once that thread ends.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
}

OutboxCourier::~OutboxCourier()
{
    // Set first so that any pass still queued returns at once.
    stopping = true;
    if (thread.isRunning()) {
        // The connections are closed on the thread that made them.
        QMetaObject::invokeMethod(
            worker,
            [this] {
                delete retryTimer;
                retryTimer = nullptr;
                store.reset();
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    } else {
        // The thread never ran, so finished never fires to delete the worker.
        delete worker;
    }
}

void OutboxCourier::start()
{
    if (thread.isRunning())
        return;
    thread.start();
    QMetaObject::invokeMethod(worker, [this] {
        // Made here so that the timer belongs to the courier's thread.
        retryTimer = new QTimer(worker);
        retryTimer->setInterval(RetryAfterSeconds * 1000);
        connect(retryTimer, &QTimer::timeout, worker, [this] { pass(); });
        retryTimer->start();
        pass();
    });
}

void OutboxCourier::wake()
{
    // A pass already queued takes this wake too; pass() clears the flag first, so a wake during a
    // pass queues one more.
    if (!thread.isRunning() || passQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(worker, [this] { pass(); });
}

void OutboxCourier::recordQueued()
{
    emit waitingChanged(++waitingCount);
    wake();
}

void OutboxCourier::deliverAndWait()
{
    if (!thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        worker, [this] { pass(); }, Qt::BlockingQueuedConnection);
}

QString OutboxCourier::problem() const
{
    QMutexLocker locked(&problemLock);
    return lastProblem;
}

void OutboxCourier::publish(int count, const QString &problem)
{
    {
        QMutexLocker locked(&problemLock);
        lastProblem = problem;
    }
    // A count of -1 keeps the last count, and the signal goes out only when the count changes.
    if (count >= 0 && waitingCount.exchange(count) != count)
        emit waitingChanged(count);
}

void OutboxCourier::pass()
{
    passQueued = false;
    if (stopping)
        return;
    if (!store) {
        store = std::make_unique<RecordStore>(localPath, server);
        store->stopRequested = [this] { return stopping.load(); };
    }
    store->setBusyWaitMilliseconds(busyWaitMilliseconds);
    if (!store->isOpen()) {
        QString error;
        if (!store->open(&error)) { // opening sends what waits
            publish(-1, error);
            return;
        }
    } else {
        store->sendPending(true);
    }
    publish(store->pendingCount(), store->serverProblem());
}

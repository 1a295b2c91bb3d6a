// The series window's word on the records still waiting for the plant's
// server follows the courier that sends them in the background: a failed
// pass leaves the record waiting, a delivery makes it stored, without the
// operator doing anything (the courier's count reaches the window by signal).
#include "records/OutboxCourier.h"
#include "records/RecordStore.h"
#include "records/ServerAddress.h"
#include "series/SeriesWindow.h"
#include "sets/SetApply.h"
#include "tests/records/PostgresCluster.h"
#include "tests/support/ToolFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {
class SeriesRecordsWaitingTest : public ToolFixture {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(cluster.create(&error)) << error.toStdString();
        database = cluster.createDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        qputenv("PGPASSFILE", QFile::encodeName(cluster.passwordFile()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));

        attachLineEncoder();
        startAndConnect();
        const SetFromReadingResult read = ReadSetFromEncoder();
        ASSERT_TRUE(read.set) << read.error.toStdString();
        ParameterSet set = *read.set;
        set.name = QStringLiteral("as delivered");
        const QString setFile = folder.filePath(QStringLiteral("as-delivered.json"));
        QFile file(setFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray text = SerialiseParameterSet(set);
        ASSERT_EQ(file.write(text), text.size());
        file.close();

        const std::optional<ServerAddress> address =
            ParseServerUrl(QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
                               .arg(database, cluster.socketDirectory())
                               .arg(cluster.port())
                               .arg(cluster.user()),
                           &error);
        ASSERT_TRUE(address) << error.toStdString();
        const QString localPath = folder.filePath(QStringLiteral("records.sqlite"));
        courier = std::make_unique<OutboxCourier>(localPath, *address);
        store = std::make_unique<RecordStore>(localPath, address);
        store->deliverThrough(courier.get());
        ASSERT_TRUE(store->open(&error)) << error.toStdString();
        window = std::make_unique<SeriesWindow>(*store);
        ASSERT_TRUE(window->loadSet(setFile));
    }

    void TearDown() override
    {
        window.reset();
        courier.reset();
        store.reset();
        qunsetenv("PGPASSFILE");
    }

    void setUpOneEncoder(const QString &serial)
    {
        ASSERT_TRUE(window->serialEdit->isEnabled());
        window->serialEdit->setText(serial);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window->serialEdit, &enter);
        ASSERT_EQ(window->verdictLabel->text(), QStringLiteral("PASS")) << window->reasonLabel->text().toStdString();
    }

    // One whole pass of the courier on its thread, then what it told the window.
    void courierPass()
    {
        courier->deliverAndWait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    QString recordsWords() const { return window->recordsLabel->text(); }

    PostgresCluster cluster;
    QString database;
    QTemporaryDir folder;
    std::unique_ptr<OutboxCourier> courier;
    std::unique_ptr<RecordStore> store;
    std::unique_ptr<SeriesWindow> window;
};

TEST_F(SeriesRecordsWaitingTest, TheWaitingRecordIsSaidUntilTheCourierHasDeliveredIt)
{
    window->startButton->click();
    setUpOneEncoder(QStringLiteral("100000001"));
    EXPECT_EQ(recordsWords(), QStringLiteral("Record stored on this workstation; 1 waiting for the server."));

    // The server is away: the courier's pass fails and the record still waits.
    QString error;
    ASSERT_TRUE(cluster.stop(&error)) << error.toStdString();
    courier->start();
    courierPass();
    EXPECT_FALSE(courier->problem().isEmpty());
    EXPECT_EQ(recordsWords(), QStringLiteral("Record stored on this workstation; 1 waiting for the server."));

    // Back: the next pass delivers, and the window says so by itself.
    ASSERT_TRUE(cluster.start(&error)) << error.toStdString();
    courierPass();
    EXPECT_EQ(courier->waiting(), 0) << courier->problem().toStdString();
    EXPECT_EQ(recordsWords(), QStringLiteral("Record stored."));
}
} // namespace

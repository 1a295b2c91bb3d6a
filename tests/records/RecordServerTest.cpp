// The records on a real PostgreSQL server (a throw-away cluster this test
// starts): sent in order, each exactly once, kept while the server is away,
// never half-written, and the password only ever read from libpq's files.
#include "records/OutboxCourier.h"
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "records/RecordTables.h"
#include "records/ServerAddress.h"
#include "tests/records/EarlierLayoutRecords.h"
#include "tests/records/PostgresCluster.h"
#include "tests/records/RecordSamples.h"
#include "tests/support/HeldSqliteFile.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {
class ServerStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cluster = new PostgresCluster;
        QString error;
        clusterReady = cluster->create(&error);
        clusterProblem = error.toStdString();
    }

    static void TearDownTestSuite()
    {
        delete cluster;   // stops the server
        cluster = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(clusterReady) << clusterProblem;
        QString error;
        if (!running) {
            ASSERT_TRUE(cluster->start(&error)) << error.toStdString();
            running = true;
        }
        database = cluster->createDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        qputenv("PGPASSFILE", QFile::encodeName(cluster->passwordFile()));
        clock = At(10, 0);
    }

    void TearDown() override
    {
        store.reset();
        qunsetenv("PGPASSFILE");
        qunsetenv("PGSERVICEFILE");
    }

    QString url() const
    {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
            .arg(database, cluster->socketDirectory())
            .arg(cluster->port())
            .arg(cluster->user());
    }

    RecordStore &openStore(const QString &serverUrl)
    {
        QString error;
        const std::optional<ServerAddress> address = ParseServerUrl(serverUrl, &error);
        EXPECT_TRUE(address) << error.toStdString();
        store = std::make_unique<RecordStore>(folder.filePath(QStringLiteral("records.sqlite")), address);
        store->setClock([this] { return clock; });
        EXPECT_TRUE(store->open(&error)) << error.toStdString();
        return *store;
    }

    void stopServer()
    {
        QString error;
        ASSERT_TRUE(cluster->stop(&error)) << error.toStdString();
        running = false;
    }

    void startServer()
    {
        QString error;
        ASSERT_TRUE(cluster->start(&error)) << error.toStdString();
        running = true;
    }

    // The server's records in the order it received them, read on a
    // connection of the test's own.
    QString localPath() const { return folder.filePath(QStringLiteral("records.sqlite")); }

    // The workstation's file on a connection of the test's own.
    template <typename Body>
    void withLocalFile(Body body)
    {
        {
            QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("local-check"));
            local.setDatabaseName(localPath());
            ASSERT_TRUE(local.open());
            body(local);
            local.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("local-check"));
    }

    int outboxRows()
    {
        int count = -1;
        withLocalFile([&count](QSqlDatabase &local) {
            QSqlQuery query(local);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM outbox")) && query.next())
                count = query.value(0).toInt();
        });
        return count;
    }

    QStringList serverSerials(QString *schemaVersion = nullptr)
    {
        QStringList serials;
        {
            QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("check"));
            check.setHostName(cluster->socketDirectory());
            check.setPort(cluster->port());
            check.setUserName(cluster->user());
            check.setDatabaseName(database);
            EXPECT_TRUE(check.open()) << check.lastError().text().toStdString();
            QSqlQuery query(check);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT serial_number FROM records ORDER BY arrival")))
                << query.lastError().text().toStdString();
            while (query.next())
                serials << query.value(0).toString();
            QSqlQuery parameters(check);
            EXPECT_TRUE(parameters.exec(QStringLiteral("SELECT COUNT(*) FROM record_parameters")) && parameters.next());
            // Every record carries its two parameters, never more, never fewer.
            EXPECT_EQ(parameters.value(0).toInt(), 2 * serials.size());
            if (schemaVersion != nullptr) {
                QString error;
                *schemaVersion = QString::number(RecordSchemaVersion(check, &error));
            }
            check.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return serials;
    }

    void addSeries(RecordStore &records, const QStringList &serials, int startMinute)
    {
        QString error;
        int minute = startMinute;
        for (const QString &serial : serials)
            ASSERT_TRUE(records.add(SampleRecord(serial, ResultPass, At(9, minute++)), &error)) << error.toStdString();
    }

    static inline PostgresCluster *cluster = nullptr;
    static inline bool clusterReady = false;
    static inline bool running = true;
    static inline std::string clusterProblem;
    QString database;
    QTemporaryDir folder;
    QDateTime clock;
    std::unique_ptr<RecordStore> store;
};

TEST_F(ServerStoreTest, RecordsReachTheServerAsWrittenAndNothingWaits)
{
    RecordStore &records = openStore(url());
    const ProductionRecord pass = SampleRecord(QStringLiteral("100000001"), ResultPass, At(9, 0));
    const ProductionRecord fail = SampleRecord(QStringLiteral("100000002"), ResultFail, At(9, 1));
    QString error;
    ASSERT_TRUE(records.add(pass, &error)) << error.toStdString();
    ASSERT_TRUE(records.add(fail, &error)) << error.toStdString();
    EXPECT_EQ(records.pendingCount(), 0);
    EXPECT_EQ(records.serverProblem().toStdString(), "");
    QString version;
    EXPECT_EQ(serverSerials(&version), (QStringList{QStringLiteral("100000001"), QStringLiteral("100000002")}));
    EXPECT_EQ(version, QStringLiteral("3"));
    // Read back from the server, field for field.
    const auto listed = records.latest({}, 10, &error);
    ASSERT_TRUE(listed) << error.toStdString();
    EXPECT_EQ(*listed, (QList<ProductionRecord>{fail, pass}));
}

TEST_F(ServerStoreTest, AServerGoneMidBatchGetsEveryRecordOnceAndInOrderWhenItIsBack)
{
    RecordStore &records = openStore(url());
    addSeries(records, {QStringLiteral("S1"), QStringLiteral("S2")}, 0);
    stopServer();
    addSeries(records, {QStringLiteral("S3"), QStringLiteral("S4"), QStringLiteral("S5")}, 2);
    EXPECT_EQ(records.pendingCount(), 3);
    EXPECT_TRUE(records.serverProblem().startsWith(QStringLiteral("Writing the record failed")) ||
                records.serverProblem().startsWith(QStringLiteral("The records server")))
        << records.serverProblem().toStdString();
    startServer();

    // Within the pause after a failure the server is left alone ...
    clock = clock.addSecs(RecordStore::RetryAfterSeconds - 1);
    EXPECT_EQ(records.sendPending(), 0);
    EXPECT_EQ(records.pendingCount(), 3);
    // ... then everything waiting goes, oldest first.
    clock = clock.addSecs(2);
    EXPECT_EQ(records.sendPending(), 3);
    EXPECT_EQ(records.pendingCount(), 0);
    addSeries(records, {QStringLiteral("S6")}, 5);
    EXPECT_EQ(serverSerials(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                            QStringLiteral("S4"), QStringLiteral("S5"), QStringLiteral("S6")}));
}

TEST_F(ServerStoreTest, ARecordSentAgainAfterALostConfirmationIsKeptOnce)
{
    RecordStore &records = openStore(url());
    addSeries(records, {QStringLiteral("S1"), QStringLiteral("S2")}, 0);
    // As if the workstation had gone down between the server's commit and the
    // removal from the outbox: both records are queued again.
    {
        QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("local"));
        local.setDatabaseName(folder.filePath(QStringLiteral("records.sqlite")));
        ASSERT_TRUE(local.open());
        QSqlQuery query(local);
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO outbox (record_id) SELECT record_id FROM records ORDER BY arrival")));
        local.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("local"));
    EXPECT_EQ(records.pendingCount(), 2);
    EXPECT_EQ(records.sendPending(true), 2);
    EXPECT_EQ(records.pendingCount(), 0);
    EXPECT_EQ(serverSerials(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
}

TEST_F(ServerStoreTest, ARecordTheServerRefusesHalfwayIsNotThereAndHoldsBackTheOnesAfterIt)
{
    RecordStore &records = openStore(url());
    addSeries(records, {QStringLiteral("S1")}, 0);
    const auto onServer = [&](const QString &statement) {
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
            admin.setHostName(cluster->socketDirectory());
            admin.setPort(cluster->port());
            admin.setUserName(cluster->user());
            admin.setDatabaseName(database);
            ASSERT_TRUE(admin.open());
            QSqlQuery query(admin);
            EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    };
    // The server takes the record's row, then refuses its second parameter.
    onServer(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN IF NEW.position = 1 THEN RAISE EXCEPTION 'quota exceeded'; END IF; "
                            "RETURN NEW; END $$"));
    onServer(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON record_parameters FOR EACH ROW EXECUTE FUNCTION refuse()"));
    addSeries(records, {QStringLiteral("S2"), QStringLiteral("S3")}, 1);
    EXPECT_EQ(records.pendingCount(), 2);
    EXPECT_NE(records.serverProblem().indexOf(QStringLiteral("quota exceeded")), -1) << records.serverProblem().toStdString();
    EXPECT_EQ(serverSerials(), QStringList{QStringLiteral("S1")});

    onServer(QStringLiteral("DROP TRIGGER refuse ON record_parameters"));
    EXPECT_EQ(records.sendPending(true), 2);
    EXPECT_EQ(serverSerials(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
}

TEST_F(ServerStoreTest, WithoutThePasswordFileTheServerRefusesAndTheRecordsWaitLocally)
{
    qputenv("PGPASSFILE", QFile::encodeName(folder.filePath(QStringLiteral("no-such-file"))));
    RecordStore &records = openStore(url());
    addSeries(records, {QStringLiteral("S1")}, 0);
    EXPECT_EQ(records.pendingCount(), 1);
    EXPECT_TRUE(records.serverProblem().startsWith(QStringLiteral("The records server postgresql:///")))
        << records.serverProblem().toStdString();
    EXPECT_EQ(records.serverProblem().indexOf(cluster->password()), -1);
    QString error;
    const auto listed = records.latest({}, 10, &error);   // from the workstation's own file meanwhile
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->front().serialNumber, QStringLiteral("S1"));

    qputenv("PGPASSFILE", QFile::encodeName(cluster->passwordFile()));
    EXPECT_EQ(records.sendPending(true), 1);
    EXPECT_EQ(serverSerials(), QStringList{QStringLiteral("S1")});
}

TEST_F(ServerStoreTest, AServiceFileNamesTheServer)
{
    const QString serviceFile = folder.filePath(QStringLiteral("pg_service.conf"));
    QFile file(serviceFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray service = QStringLiteral("[plant-records]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                                   .arg(cluster->socketDirectory())
                                   .arg(cluster->port())
                                   .arg(database, cluster->user())
                                   .toUtf8();
    ASSERT_EQ(file.write(service), service.size());
    file.close();
    qputenv("PGSERVICEFILE", QFile::encodeName(serviceFile));
    RecordStore &records = openStore(QStringLiteral("postgresql:///?service=plant-records"));
    addSeries(records, {QStringLiteral("S1")}, 0);
    EXPECT_EQ(records.pendingCount(), 0) << records.serverProblem().toStdString();
    EXPECT_EQ(serverSerials(), QStringList{QStringLiteral("S1")});
}

TEST_F(ServerStoreTest, ASerialPassedOnAnotherBenchCountsAsSetUp)
{
    {
        QTemporaryDir otherBench;
        QString error;
        RecordStore other(otherBench.filePath(QStringLiteral("records.sqlite")), ParseServerUrl(url(), &error));
        ASSERT_TRUE(other.open(&error));
        ASSERT_TRUE(other.add(SampleRecord(QStringLiteral("S9"), ResultPass, At(8, 0)), &error));
        ASSERT_EQ(other.pendingCount(), 0);
    }
    RecordStore &records = openStore(url());
    QString error;
    EXPECT_EQ(records.passedBefore(QStringLiteral("S9"), &error), std::optional<bool>(true));
    EXPECT_EQ(records.passedBefore(QStringLiteral("S8"), &error), std::optional<bool>(false));
}

// The workstation's file held by another program just after a record reached
// the server: its outbox entry cannot be deleted. It is not sent again, the
// ones behind it wait, and all go once the file is free: each once, in order.
TEST_F(ServerStoreTest, ARecordWhoseLocalDeleteFailsIsNotSentAgainAndTheRestFollowOnceTheFileIsFree)
{
    RecordStore &records = openStore(url());
    stopServer();
    addSeries(records, {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}, 0);
    startServer();
    records.setBusyWaitMilliseconds(0);
    {
        HeldSqliteFile holder(localPath(), HeldSqliteFile::Hold::Writing);
        EXPECT_EQ(records.sendPending(true), 1);   // S1 is on the server; its delete failed
        EXPECT_EQ(records.sendPending(true), 0);   // nothing goes while the file is held
        EXPECT_EQ(records.sendPending(true), 0);
        EXPECT_EQ(records.pendingCount(), 2);
        EXPECT_EQ(serverSerials(), QStringList{QStringLiteral("S1")});
    }
    EXPECT_EQ(records.sendPending(true), 2);
    EXPECT_EQ(records.pendingCount(), 0);
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(serverSerials(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
}

// A workstation whose server was away for a while starts with 566 records
// waiting: opening the store sends none of them on the window's thread; the
// courier sends them all, in order, on its own.
TEST_F(ServerStoreTest, WaitingRecordsDoNotDelayOpeningAndTheCourierSendsThemInOrder)
{
    constexpr int Waiting = 566;
    QStringList serials;
    {
        RecordStore earlier(localPath());
        QString error;
        ASSERT_TRUE(earlier.open(&error)) << error.toStdString();
    }
    withLocalFile([&](QSqlDatabase &local) {
        ASSERT_TRUE(local.transaction());
        QString error;
        for (int n = 0; n < Waiting; ++n) {
            serials << QStringLiteral("W%1").arg(n, 4, 10, QLatin1Char('0'));
            const ProductionRecord record = SampleRecord(serials.back(), ResultPass, At(8, 0).addSecs(n));
            ASSERT_EQ(InsertRecordIfAbsent(local, record, &error), std::optional<bool>(true)) << error.toStdString();
            QSqlQuery queue(local);
            queue.prepare(QStringLiteral("INSERT INTO outbox (record_id) VALUES (?)"));
            queue.addBindValue(record.recordId);
            ASSERT_TRUE(queue.exec());
        }
        ASSERT_TRUE(local.commit());
    });

    QString error;
    const std::optional<ServerAddress> address = ParseServerUrl(url(), &error);
    ASSERT_TRUE(address) << error.toStdString();
    OutboxCourier courier(localPath(), *address);
    RecordStore records(localPath(), address);
    records.deliverThrough(&courier);
    ASSERT_TRUE(records.open(&error)) << error.toStdString();
    EXPECT_EQ(outboxRows(), Waiting);   // nothing went on this thread

    courier.start();
    courier.deliverAndWait();
    EXPECT_EQ(courier.waiting(), 0) << courier.problem().toStdString();
    EXPECT_EQ(records.pendingCount(), 0);
    EXPECT_EQ(outboxRows(), 0);
    EXPECT_EQ(serverSerials(), serials);
}

// A record written with a courier: add() only hands it over (the count the
// window shows goes up at once), the courier sends it.
TEST_F(ServerStoreTest, ARecordIsCountedAsWaitingAtOnceAndTheCourierSendsIt)
{
    QString error;
    const std::optional<ServerAddress> address = ParseServerUrl(url(), &error);
    OutboxCourier courier(localPath(), *address);
    RecordStore records(localPath(), address);
    records.deliverThrough(&courier);
    ASSERT_TRUE(records.open(&error)) << error.toStdString();
    std::vector<int> counts;
    QObject::connect(&courier, &OutboxCourier::waitingChanged, [&counts](int count) { counts.push_back(count); });

    addSeries(records, {QStringLiteral("S1"), QStringLiteral("S2")}, 0);
    EXPECT_EQ(records.pendingCount(), 2);
    EXPECT_EQ(outboxRows(), 2);
    courier.start();
    courier.deliverAndWait();
    EXPECT_EQ(records.pendingCount(), 0);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(serverSerials(), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
}

// The records page with another program holding the workstation's file and
// a record waiting: it opens at once, from the server, and says what it shows.
TEST_F(ServerStoreTest, TheRecordsPageOpensAtOnceWhileAnotherProgramHoldsTheFile)
{
    QString error;
    const std::optional<ServerAddress> address = ParseServerUrl(url(), &error);
    OutboxCourier courier(localPath(), *address);
    RecordStore records(localPath(), address);
    records.setClock([this] { return clock; });
    records.deliverThrough(&courier);
    ASSERT_TRUE(records.open(&error)) << error.toStdString();
    addSeries(records, {QStringLiteral("S1")}, 0);
    clock = clock.addSecs(RecordStore::RetryAfterSeconds + 1);

    HeldSqliteFile holder(localPath(), HeldSqliteFile::Hold::Writing);
    QElapsedTimer opening;
    opening.start();
    RecordsDialog dialog(records);
    EXPECT_LT(opening.elapsed(), 1000);
    EXPECT_EQ(dialog.table->rowCount(), 0);
    EXPECT_EQ(dialog.statusLine->text(),
              QStringLiteral("All workstations' records, from the server %1. 1 of this workstation's records are still "
                             "waiting to be sent and are not among them.")
                  .arg(records.serverText()));
}

// Two workstations on one server: each one's records page and export show
// the plant's records from the server and say so; with the server away, the
// workstation's own, saying that.
TEST_F(ServerStoreTest, ThePageAndTheExportReadTheServerAndSayWhereTheRecordsCameFrom)
{
    {
        QTemporaryDir otherWorkstation;
        QString error;
        RecordStore other(otherWorkstation.filePath(QStringLiteral("records.sqlite")), ParseServerUrl(url(), &error));
        ASSERT_TRUE(other.open(&error));
        addSeries(other, {QStringLiteral("S1"), QStringLiteral("S2")}, 0);
        ASSERT_EQ(other.pendingCount(), 0);
    }
    RecordStore &records = openStore(url());
    addSeries(records, {QStringLiteral("S3")}, 5);
    ASSERT_EQ(records.pendingCount(), 0);

    RecordsDialog dialog(records);
    const QString fromServer = QStringLiteral("All workstations' records, from the server %1.").arg(records.serverText());
    EXPECT_EQ(dialog.table->rowCount(), 3);
    EXPECT_EQ(dialog.statusLine->text(), fromServer);
    dialog.exportFrom->setDate(QDate(2026, 12, 17));
    dialog.exportTo_->setDate(QDate(2026, 12, 17));
    const QString plantFile = folder.filePath(QStringLiteral("plant.csv"));
    ASSERT_TRUE(dialog.exportTo(plantFile));
    EXPECT_EQ(dialog.statusLine->text(), QStringLiteral("Exported to %1. %2").arg(plantFile, fromServer));
    QFile plant(plantFile);
    ASSERT_TRUE(plant.open(QIODevice::ReadOnly));
    EXPECT_EQ(plant.readAll().count("\r\n"), 4);   // header and three records

    stopServer();
    dialog.refresh();
    EXPECT_EQ(dialog.table->rowCount(), 1);
    EXPECT_TRUE(dialog.statusLine->text().startsWith(
        QStringLiteral("The server %1 cannot be reached: this workstation's records only, from its own file.")
            .arg(records.serverText())))
        << dialog.statusLine->text().toStdString();
    const QString ownFile = folder.filePath(QStringLiteral("own.csv"));
    ASSERT_TRUE(dialog.exportTo(ownFile));
    EXPECT_TRUE(dialog.statusLine->text().contains(QStringLiteral("this workstation's records only")));
    QFile own(ownFile);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll().count("\r\n"), 2);
    startServer();
}

// A server of schema 2 (the time as text, no family code) with records from
// before: the first workstation of the new tool brings it up to date, every
// record kept, the time a real timestamp; old and new records read alike.
TEST_F(ServerStoreTest, AServerOfSchemaTwoIsBroughtUpToDateKeepingEveryRecord)
{
    QList<ProductionRecord> earlier;
    for (int n = 0; n < 3; ++n) {
        ProductionRecord record = SampleRecord(QStringLiteral("E%1").arg(n), n == 1 ? ResultFail : ResultPass, At(7, n));
        record.encoderFamily = n == 2 ? QStringLiteral("HTP40-...-PROG-...") : QStringLiteral("RK40, RK41");
        record.encoderFamilyCode = QString::fromLatin1(n == 2 ? FamilyCodeRegister : FamilyCodeLine);
        earlier << record;
    }
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("earlier"));
        admin.setHostName(cluster->socketDirectory());
        admin.setPort(cluster->port());
        admin.setUserName(cluster->user());
        admin.setDatabaseName(database);
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QString error;
        ASSERT_TRUE(MigrateRecordSchema(admin, RecordDialect::Postgres, false, &error, 2)) << error.toStdString();
        for (const ProductionRecord &record : earlier)
            ASSERT_TRUE(InsertInEarlierLayout(admin, record, &error)) << error.toStdString();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("earlier"));

    RecordStore &records = openStore(url());
    ProductionRecord added = SampleRecord(QStringLiteral("N1"), ResultPass, At(8, 0));
    added.encoderFamilyCode = QString::fromLatin1(FamilyCodeLine);
    QString error;
    ASSERT_TRUE(records.add(added, &error)) << error.toStdString();
    ASSERT_EQ(records.pendingCount(), 0) << records.serverProblem().toStdString();

    QString version;
    EXPECT_EQ(serverSerials(&version),
              (QStringList{QStringLiteral("E0"), QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("N1")}));
    EXPECT_EQ(version, QStringLiteral("3"));
    const auto listed = records.latest({}, 10, &error);
    ASSERT_TRUE(listed) << error.toStdString();
    EXPECT_EQ(records.lastReadSource(), RecordStore::ReadSource::Server);
    EXPECT_EQ(*listed, (QList<ProductionRecord>{added, earlier[2], earlier[1], earlier[0]}));
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("type-check"));
        check.setHostName(cluster->socketDirectory());
        check.setPort(cluster->port());
        check.setUserName(cluster->user());
        check.setDatabaseName(database);
        ASSERT_TRUE(check.open());
        QSqlQuery query(check);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_name = "
                                              "'records' AND column_name = 'recorded_at'")) &&
                    query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("timestamp with time zone"));
        // A time range is a range of instants, whatever the session's zone.
        ASSERT_TRUE(query.exec(QStringLiteral("SET TIME ZONE 'Europe/Rome'")));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM records WHERE recorded_at < '2026-12-17T09:00:00+01:00'")) &&
                    query.next());
        EXPECT_EQ(query.value(0).toInt(), 3);
        check.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("type-check"));
}
} // namespace

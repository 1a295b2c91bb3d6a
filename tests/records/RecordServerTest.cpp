// The records on a real PostgreSQL server (a throw-away cluster this test
// starts): sent in order, each exactly once, kept while the server is away,
// never half-written, and the password only ever read from libpq's files.
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordTables.h"
#include "records/ServerAddress.h"
#include "tests/records/PostgresCluster.h"
#include "tests/records/RecordSamples.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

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
    EXPECT_EQ(version, QStringLiteral("2"));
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
} // namespace

// The workstation's own record file (SQLite): created on first use, one
// transaction per record, read back exactly as written.
#include "records/RecordSchema.h"
#include "records/RecordStore.h"
#include "records/RecordTables.h"
#include "tests/records/EarlierLayoutRecords.h"
#include "tests/records/RecordSamples.h"
#include "tests/support/HeldSqliteFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

namespace {
class LocalStoreTest : public ::testing::Test {
protected:
    // The file sits two folders below the fresh temporary directory, so neither the folders nor
    // the file exist when a test begins.
    QString path() const { return folder.filePath(QStringLiteral("data/encoder-setup/records.sqlite")); }

    // A second connection to the file, as another program would read it.
    template <typename Body>
    void inspect(Body body)
    {
        // SQLite will not create missing folders, and some tests call inspect before any store has
        // opened the file, so the path is made here first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
        {
            // The connection gets its own name so it never shares Qt's default connection with the
            // store, and the handle lives in an inner scope so it is destroyed before
            // removeDatabase runs; Qt warns about a connection still in use otherwise.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
            database.setDatabaseName(path());
            ASSERT_TRUE(database.open());
            body(database);
            database.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    }

    // This returns -1 when the count query fails, for example on a missing table, so a table that
    // was never created cannot pass as empty; callers pass only fixed table names.
    int rows(const QString &table)
    {
        int count = -1;
        inspect([&](QSqlDatabase &database) {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next())
                count = query.value(0).toInt();
        });
        return count;
    }

    // It is removed with the fixture, so every test starts without a records file.
    QTemporaryDir folder;
};

TEST_F(LocalStoreTest, FirstUseCreatesTheFileAtTheCurrentSchemaVersionAndRecordsReadBackAsWritten)
{
    // The failing record is one minute later, so in a newest-first list it comes before the
    // passing one.
    const ProductionRecord pass = SampleRecord(QStringLiteral("100000001"), ResultPass, At(8, 0));
    const ProductionRecord fail = SampleRecord(QStringLiteral("100000002"), ResultFail, At(8, 1));
    {
        RecordStore store(path());
        QString error;
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        ASSERT_TRUE(store.add(pass, &error)) << error.toStdString();
        ASSERT_TRUE(store.add(fail, &error)) << error.toStdString();
        EXPECT_EQ(store.pendingCount(), 0);   // no server: nothing waits
    }
    ASSERT_TRUE(QFile::exists(path()));
    inspect([](QSqlDatabase &database) {
        QString error;
        EXPECT_EQ(RecordSchemaVersion(database, &error), CurrentRecordSchemaVersion);
    });

    RecordStore reopened(path());
    QString error;
    ASSERT_TRUE(reopened.open(&error));
    // An empty filter selects every record; the limit of 10 is above the two stored, so both come
    // back.
    const auto records = reopened.latest({}, 10, &error);
    ASSERT_TRUE(records) << error.toStdString();
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(records->at(0), fail);   // newest first
    EXPECT_EQ(records->at(1), pass);
    // Besides the equality checks, these two lines show that absent optional values come back
    // absent rather than as stored defaults.
    EXPECT_FALSE(records->at(0).calibration.has_value());
    EXPECT_FALSE(records->at(0).parameters[1].readBack.has_value());
}

TEST_F(LocalStoreTest, ANewFileIsReadableByItsOwnerOnlyAndAnExistingOneKeepsItsPermissions)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QString error;
    {
        RecordStore store(path());
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
        ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("100000001"), ResultPass, At(8, 0)), &error));
    }
    // The user bits describe the current user, who is the owner here, so they are masked out and
    // only owner, group and other bits are compared; ownerOnly means group and others get nothing.
    EXPECT_EQ(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);

    // A file someone shared on purpose stays shared.
    const QFileDevice::Permissions shared = ownerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    // Group read and write are granted by hand, and reopening must not strip them; only a file the
    // store creates is restricted.
    ASSERT_TRUE(QFile::setPermissions(path(), shared));
    {
        RecordStore store(path());
        ASSERT_TRUE(store.open(&error)) << error.toStdString();
    }
    EXPECT_EQ(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), shared);
}

// A file of an earlier tool, with records of both families and one the
// codes do not know: brought up to date, every record kept as it was, each
// family's code filled in.
class EarlierFile : public LocalStoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(EarlierFile, IsBroughtUpToDateAndKeepsEveryRecord)
{
    QList<ProductionRecord> earlier;
    // Three known families carry their code, while XY99 has an empty one, which must still read
    // back empty after the upgrade; the minutes 0 to 3 follow insertion order, so later serials
    // are newer.
    for (const auto &[serial, family, code] :
         {std::tuple{"100000009", "RK40, RK41", FamilyCodeLine}, std::tuple{"100000010", "HTP40-...-PROG-...", FamilyCodeRegister},
          std::tuple{"100000011", "GVE40-...-PROG-...", FamilyCodeLine}, std::tuple{"100000012", "XY99", ""}}) {
        ProductionRecord record = SampleRecord(QString::fromLatin1(serial), ResultPass, At(7, static_cast<int>(earlier.size())));
        record.encoderFamily = QString::fromLatin1(family);
        record.encoderFamilyCode = QString::fromLatin1(code);
        earlier << record;
    }
    inspect([&](QSqlDatabase &database) {
        QString error;
        // The last argument builds the file at the earlier version under test, and the rows are
        // then written in that version's layout, as an earlier tool would have done.
        ASSERT_TRUE(MigrateRecordSchema(database, RecordDialect::Sqlite, true, &error, GetParam())) << error.toStdString();
        for (const ProductionRecord &record : earlier)
            ASSERT_TRUE(InsertInEarlierLayout(database, record, &error)) << error.toStdString();
    });

    RecordStore store(path());
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    inspect([](QSqlDatabase &database) {
        QString error;
        // 3 is the current version, the same one the newer-file refusal message names, and both
        // indexes must exist after the upgrade.
        EXPECT_EQ(RecordSchemaVersion(database, &error), 3);
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                              "('records_by_serial', 'records_by_time_arrival')")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 2);
    });
    const auto records = store.latest({}, 10, &error);
    ASSERT_TRUE(records) << error.toStdString();
    ASSERT_EQ(records->size(), earlier.size());
    // Records come back newest first, while earlier holds them oldest first, so the index is
    // mirrored: with four records, earlier[0] is compared with position 3.
    for (int i = 0; i < earlier.size(); ++i)
        EXPECT_EQ(records->at(earlier.size() - 1 - i), earlier[i]) << i;
    // Each sample record has two parameter rows, so four records give eight rows; none may be lost
    // or duplicated by the upgrade.
    EXPECT_EQ(rows(QStringLiteral("record_parameters")), 2 * earlier.size());
}

// The name generator gives the cases the names Schema1 and Schema2.
INSTANTIATE_TEST_SUITE_P(Schemas, EarlierFile, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &info) { return "Schema" + std::to_string(info.param); });

TEST_F(LocalStoreTest, AFileOfANewerToolIsRefusedAndLeftAlone)
{
    inspect([](QSqlDatabase &database) {
        QString error;
        ASSERT_TRUE(MigrateRecordSchema(database, RecordDialect::Sqlite, true, &error));
        QSqlQuery query(database);
        // Version 7 is above this tool's 3, which makes the file look as though a newer tool wrote
        // it.
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE schema_version SET version = 7")));
    });
    RecordStore store(path());
    QString error;
    EXPECT_FALSE(store.open(&error));
    EXPECT_EQ(error.toStdString(), "The records database has schema version 7, newer than this tool's 3: nothing is "
                                   "written there until the tool is updated.");
    // A refused open leaves the store closed, so add fails, and the zero count shows the tables
    // exist but received no row.
    EXPECT_FALSE(store.add(SampleRecord(QStringLiteral("1"), ResultPass, At(9, 0)), &error));
    EXPECT_EQ(rows(QStringLiteral("records")), 0);
}

TEST_F(LocalStoreTest, ARecordWhoseParametersCannotBeWrittenLeavesNothingBehind)
{
    RecordStore store(path());
    QString error;
    ASSERT_TRUE(store.open(&error));
    // The file refuses the second parameter row, after the record row went in.
    inspect([](QSqlDatabase &database) {
        QSqlQuery query(database);
        // The trigger aborts on the parameter at position 1, after the record row and the first
        // parameter row are already in, so only a rollback of the whole record can leave both
        // tables empty.
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER refuse AFTER INSERT ON record_parameters "
                                              "WHEN NEW.position = 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    });
    EXPECT_FALSE(store.add(SampleRecord(QStringLiteral("100000003"), ResultPass, At(9, 0)), &error));
    // The error passed back has to carry the database's own message.
    EXPECT_NE(error.indexOf(QStringLiteral("disk full")), -1) << error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("records")), 0);
    EXPECT_EQ(rows(QStringLiteral("record_parameters")), 0);
}

TEST_F(LocalStoreTest, TheSameRecordIsNeverStoredTwice)
{
    RecordStore store(path());
    QString error;
    ASSERT_TRUE(store.open(&error));
    const ProductionRecord record = SampleRecord(QStringLiteral("100000004"), ResultPass, At(9, 0));
    ASSERT_TRUE(store.add(record, &error));
    // The second add is refused, and the counts show that the first copy and its two parameter
    // rows are still there and unchanged.
    EXPECT_FALSE(store.add(record, &error));
    EXPECT_EQ(rows(QStringLiteral("records")), 1);
    EXPECT_EQ(rows(QStringLiteral("record_parameters")), 2);
}

TEST_F(LocalStoreTest, TheListFiltersBySerialAndResultNewestFirst)
{
    RecordStore store(path());
    QString error;
    ASSERT_TRUE(store.open(&error));
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("A1"), ResultFail, At(9, 0)), &error));
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("A1"), ResultPass, At(9, 5)), &error));
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("B2"), ResultFail, At(9, 10)), &error));
    // This serial holds a quote and SQL text; the filter later matches it as plain text, and the
    // final count of 4 shows the records table survived.
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("A1'; DROP TABLE records; --"), ResultFail, At(9, 15)), &error));

    const auto texts = [&](const RecordFilter &filter, int limit) {
        QStringList list;
        // Each record is rendered as serial, result and HH:mm time, so a whole list can be
        // compared as one string.
        const QList<ProductionRecord> records = store.latest(filter, limit, &error).value();
        for (const ProductionRecord &record : records)
            list << record.serialNumber + QLatin1Char(' ') + record.result + QLatin1Char(' ') +
                        record.timeUtc.toString(QStringLiteral("HH:mm"));
        return list.join(QStringLiteral(", ")).toStdString();
    };
    // The filter's first field is the serial and its second the result, and the other three are
    // left empty; a limit of 0 returns every match.
    EXPECT_EQ(texts({QStringLiteral("A1"), {}, {}, {}, {}}, 0), "A1 PASS 09:05, A1 FAIL 09:00");
    EXPECT_EQ(texts({{}, QStringLiteral("FAIL"), {}, {}, {}}, 0),
              "A1'; DROP TABLE records; -- FAIL 09:15, B2 FAIL 09:10, A1 FAIL 09:00");
    EXPECT_EQ(texts({QStringLiteral("A1"), QStringLiteral("FAIL"), {}, {}, {}}, 0), "A1 FAIL 09:00");
    // A limit of 2 keeps only the two newest of the four records, whatever their serial.
    EXPECT_EQ(texts({}, 2), "A1'; DROP TABLE records; -- FAIL 09:15, B2 FAIL 09:10");
    EXPECT_EQ(texts({QStringLiteral("A1'; DROP TABLE records; --"), {}, {}, {}, {}}, 0),
              "A1'; DROP TABLE records; -- FAIL 09:15");
    EXPECT_EQ(rows(QStringLiteral("records")), 4);
}

TEST_F(LocalStoreTest, OnlyAPassCountsAsSetUpBefore)
{
    RecordStore store(path());
    QString error;
    ASSERT_TRUE(store.open(&error));
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("A1"), ResultFail, At(9, 0)), &error));
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("B2"), ResultPass, At(9, 5)), &error));
    EXPECT_EQ(store.passedBefore(QStringLiteral("A1"), &error), std::optional<bool>(false));
    EXPECT_EQ(store.passedBefore(QStringLiteral("B2"), &error), std::optional<bool>(true));
    // A serial that was never stored gives false rather than an empty optional, just as one that
    // only failed does.
    EXPECT_EQ(store.passedBefore(QStringLiteral("C3"), &error), std::optional<bool>(false));
}


// Another program holding the file at start: the store says it waits for it
// (not a schema fault), writes nothing meanwhile, and opens once it is free.
struct HeldAtStartCase {
    const char *name;
    bool fileExists;                  // a records file from an earlier run
    // The kind of lock the holder keeps on the file.
    HeldSqliteFile::Hold hold;
    // Statements the holder runs inside a transaction it keeps open.
    QStringList holderCreates;        // what the holder is writing, uncommitted
};

class HeldAtStart : public LocalStoreTest, public ::testing::WithParamInterface<HeldAtStartCase> {};

TEST_P(HeldAtStart, TheStoreSaysItWaitsAndOpensOnceTheFileIsFree)
{
    const HeldAtStartCase &c = GetParam();
    QString error;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    if (c.fileExists) {
        RecordStore earlier(path());
        ASSERT_TRUE(earlier.open(&error)) << error.toStdString();
        ASSERT_TRUE(earlier.add(SampleRecord(QStringLiteral("100000001"), ResultPass, At(8, 0)), &error));
    }
    auto holder = std::make_unique<HeldSqliteFile>(path(), c.hold, c.holderCreates);

    RecordStore store(path());
    // A wait of zero makes open report the lock at once instead of retrying.
    store.setBusyWaitMilliseconds(0);
    EXPECT_FALSE(store.open(&error));
    // This flag is how a caller tells a held file apart from a schema or disk fault.
    EXPECT_TRUE(store.fileWasBusy());
    EXPECT_EQ(error.toStdString(), "The records file " + path().toStdString() +
                                       " is held by another program (another copy of this tool?): waiting for it to "
                                       "let go.");
    EXPECT_FALSE(store.isOpen());
    // While the store is not open, every add is refused, so 100000002 is never written.
    EXPECT_FALSE(store.add(SampleRecord(QStringLiteral("100000002"), ResultPass, At(8, 1)), &error));

    // Destroying the holder releases the file, and the same store object must then open without
    // being rebuilt.
    holder.reset();
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    EXPECT_FALSE(store.fileWasBusy());
    ASSERT_TRUE(store.add(SampleRecord(QStringLiteral("100000003"), ResultPass, At(8, 2)), &error)) << error.toStdString();
    // The count is the earlier run's record, if there was one, plus 100000003.
    EXPECT_EQ(rows(QStringLiteral("records")), c.fileExists ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldAtStart,
    ::testing::Values(HeldAtStartCase{"ExistingFileHeldWhole", true, HeldSqliteFile::Hold::Everything, {}},
                      // Another copy of the tool is creating the file's tables right now.
                      HeldAtStartCase{"NewFileBeingCreated", false, HeldSqliteFile::Hold::Writing,
                                      {QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)")}},
                      HeldAtStartCase{"NewFileHeldWhole", false, HeldSqliteFile::Hold::Everything,
                                      {QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)")}}),
    [](const ::testing::TestParamInfo<HeldAtStartCase> &info) { return std::string(info.param.name); });

// Whether a record could be written now, asked before a series starts.
TEST_F(LocalStoreTest, AWriteCheckTellsAFileAnotherProgramHoldsAndWritesNothing)
{
    RecordStore store(path());
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    // The wait is set to zero only after open, so opening can still wait normally while each check
    // reports a lock at once.
    store.setBusyWaitMilliseconds(0);
    EXPECT_TRUE(store.checkWritable(&error)) << error.toStdString();
    {
        // The holder keeps a write lock only for this block, and the check after the block must
        // pass again.
        HeldSqliteFile holder(path(), HeldSqliteFile::Hold::Writing);
        EXPECT_FALSE(store.checkWritable(&error));
        EXPECT_TRUE(store.fileWasBusy());
        EXPECT_EQ(error.toStdString(),
                  "The records file " + path().toStdString() + " is held by another program (another copy of this tool?).");
    }
    EXPECT_TRUE(store.checkWritable(&error)) << error.toStdString();
    // Checking whether the file is writable must not add any record.
    EXPECT_EQ(rows(QStringLiteral("records")), 0);
}
} // namespace

#pragma once
// Another program holding an SQLite file: a connection of its own inside a
// transaction that keeps the file's write lock (others may still read) or
// the whole file (nobody else may read either) until release() or the end.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class HeldSqliteFile {
public:
    enum class Hold { Writing, Everything };

    // `inside`: statements the holder runs in its transaction first (such as
    // tables it is creating and has not committed yet).
    HeldSqliteFile(const QString &path, Hold hold, const QStringList &inside = {})
        : name(QStringLiteral("held-file-%1").arg(++Count()))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec(hold == Hold::Writing ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN EXCLUSIVE")))
            << query.lastError().text().toStdString();
        for (const QString &statement : inside)
            EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }
    ~HeldSqliteFile() { release(); }
    HeldSqliteFile(const HeldSqliteFile &) = delete;
    HeldSqliteFile &operator=(const HeldSqliteFile &) = delete;

    // Lets go without keeping anything it did.
    void release()
    {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase database = QSqlDatabase::database(name, false);
            QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
            database.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }

private:
    static int &Count()
    {
        static int count = 0;
        return count;
    }
    QString name;
};

#pragma once
// A throw-away PostgreSQL cluster for the records tests: Debian's server
// binaries (package postgresql), a data folder and a Unix socket in a
// temporary folder, no TCP, password logins only. Run as root (as on CI),
// the server runs as the user "nobody", since PostgreSQL refuses root.
// The server is stopped when the object goes, whatever the test's outcome.
#include <QString>
#include <QTemporaryDir>

#include <memory>

class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();

    // initdb and a first start; false with a message (also when the server
    // binaries are not installed: scripts/setup-machine installs them).
    bool create(QString *error);
    bool start(QString *error);
    // A fast shutdown: sessions are cut off, as when a server goes away.
    bool stop(QString *error);

    QString socketDirectory() const;
    int port() const { return 5432; }
    QString user() const { return QStringLiteral("records_writer"); }
    QString password() const { return secret; }
    // A password file (mode 0600) that holds this cluster's password.
    QString passwordFile() const;
    // A new, empty database on the cluster; its name.
    QString createDatabase(QString *error);

private:
    bool run(const QString &program, const QStringList &arguments, QString *error);

    std::unique_ptr<QTemporaryDir> folder;
    QString binaries;
    QString secret;
    QString runAs;   // empty: as ourselves
    bool running = false;
    int databases = 0;
};

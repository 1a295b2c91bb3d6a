/*
 * Runs a throwaway PostgreSQL server for tests and hands out fresh databases on it. create() must
 * be called first: it picks the newest installed server, makes a temporary folder, runs initdb
 * with a random superuser password, and starts the server on a Unix socket in that folder.
 * createDatabase() then makes numbered databases through a short-lived admin connection. Every
 * server program runs through run(), as the user nobody when the test runs as root. The running
 * flag, set by start() and cleared by stop(), lets the destructor shut down a server that is still
 * up, before the temporary folder is deleted.
 */
#include "tests/records/PostgresCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVersionNumber>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The newest installed server version's binaries.
QString FindServerBinaries()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    // QVersionNumber orders entries numerically, so 16 beats 9. A folder whose name is not a
    // version never exceeds the empty starting version, so it is never picked. With no folder
    // holding bin/initdb, the result is empty.
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(entry);
        if (QFile::exists(root.filePath(entry + QStringLiteral("/bin/initdb"))) && version > bestVersion) {
            bestVersion = version;
            best = root.filePath(entry + QStringLiteral("/bin"));
        }
    }
    return best;
}

bool WriteFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile file(path);
    // Each step runs only if the one before succeeded, so a failed open, a short write, a failed
    // permission change or a failed flush each give false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() &&
           file.setPermissions(permissions) && file.flush();
}
} // namespace

PostgresCluster::PostgresCluster() = default;

PostgresCluster::~PostgresCluster()
{
    // The server is stopped only if start() succeeded and stop() has not since. Immediate mode
    // does not wait for clients, and any error is dropped because a destructor cannot report it.
    if (running) {
        QString ignored;
        run(binaries + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), folder->filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            &ignored);
    }
}

QString PostgresCluster::socketDirectory() const { return folder->path(); }

QString PostgresCluster::passwordFile() const { return folder->filePath(QStringLiteral("client/pgpass")); }

bool PostgresCluster::run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    // Standard output and standard error are merged, so the failure message below carries
    // everything the program printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's user may not enter the test's working folder.
    process.setWorkingDirectory(QDir::tempPath());
    // runAs is set only by create(), and only when the effective user is root; otherwise the
    // program runs as the test's own user.
    if (runAs.isEmpty())
        process.start(program, arguments);
    else
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), runAs, QStringLiteral("--"), program} + arguments);
    const bool finished = process.waitForFinished(60000);
    // A timeout, a crash or a nonzero exit all give false, with the program's path and its trimmed
    // output in the error.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
    return false;
}

bool PostgresCluster::create(QString *error)
{
    binaries = FindServerBinaries();
    if (binaries.isEmpty()) {
        *error = QStringLiteral("No PostgreSQL server in /usr/lib/postgresql (Debian package postgresql; "
                                "scripts/setup-machine installs it).");
        return false;
    }
    // QTemporaryDir fills in the XXXXXX. The folder holds the data, the log, the socket and both
    // password files, and is removed with the object.
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/records-pg-XXXXXX"));
    if (!folder->isValid()) {
        *error = QStringLiteral("No temporary folder for the cluster.");
        return false;
    }
    // Id128 gives the UUID as 32 hex digits without braces or dashes; this is the superuser's
    // password for this cluster only.
    secret = QUuid::createUuid().toString(QUuid::Id128);
    const QString passwordForInit = folder->filePath(QStringLiteral("initdb-password"));
    // initdb reads the superuser password from this owner-only file. It is deleted only after
    // initdb succeeds; if initdb fails, it stays until the folder is removed.
    if (!WriteFile(passwordForInit, secret.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("The cluster's password file cannot be written.");
        return false;
    }
    if (geteuid() == 0) {
        const passwd *account = getpwnam("nobody");
        if (account == nullptr) {
            *error = QStringLiteral("Running as root, but there is no user \"nobody\" to run the server.");
            return false;
        }
        runAs = QStringLiteral("nobody");
        // The server's user must own the folder, so it can create the data directory and socket
        // there, and the init password file, so initdb can read it.
        if (chown(QFile::encodeName(folder->path()).constData(), account->pw_uid, account->pw_gid) != 0 ||
            chown(QFile::encodeName(passwordForInit).constData(), account->pw_uid, account->pw_gid) != 0) {
            *error = QStringLiteral("The cluster's folder cannot be handed to \"nobody\".");
            return false;
        }
    }
    // The client's password file lives where the server's user cannot read it.
    if (!QDir().mkpath(folder->filePath(QStringLiteral("client"))) ||
        !WriteFile(passwordFile(),
                   // libpq matches a socket connection outside its default socket folder by the folder's path.
                   QStringLiteral("%1:%2:*:%3:%4\n").arg(socketDirectory()).arg(port()).arg(user(), secret).toUtf8(),
                   QFile::ReadOwner | QFile::WriteOwner)) {
        *error = QStringLiteral("The client's password file cannot be written.");
        return false;
    }
    // Local socket logins need the SCRAM password and host connections are refused. --no-sync
    // skips initdb's flush to disk, since the cluster is thrown away.
    if (!run(binaries + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), folder->filePath(QStringLiteral("data")), QStringLiteral("-U"), user(),
              QStringLiteral("--pwfile=") + passwordForInit, QStringLiteral("--auth-local=scram-sha-256"),
              QStringLiteral("--auth-host=reject"), QStringLiteral("--no-locale"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
             error))
        return false;
    QFile::remove(passwordForInit);
    return start(error);
}

bool PostgresCluster::start(QString *error)
{
    // No TCP at all: the socket in the temporary folder is the only way in.
    const QString serverOptions = QStringLiteral("-k %1 -p %2 -c listen_addresses= -c fsync=off").arg(socketDirectory()).arg(port());
    if (!run(binaries + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), folder->filePath(QStringLiteral("data")), QStringLiteral("-l"),
              folder->filePath(QStringLiteral("server.log")), QStringLiteral("-o"), serverOptions, QStringLiteral("-w"),
              QStringLiteral("start")},
             error))
        return false;
    // running is set only after pg_ctl -w returns, that is, once the server accepts connections,
    // so the destructor never stops a server that never started.
    running = true;
    return true;
}

bool PostgresCluster::stop(QString *error)
{
    // Fast mode ends open sessions and stops cleanly. If pg_ctl fails, running stays true, so the
    // destructor tries again with immediate mode.
    if (!run(binaries + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), folder->filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
              QStringLiteral("-w"), QStringLiteral("stop")},
             error))
        return false;
    running = false;
    return true;
}

QString PostgresCluster::createDatabase(QString *error)
{
    // The counter goes up even when creation fails, so names never repeat within one cluster: the
    // first call uses records_1 with connection cluster-admin-1, the second records_2.
    const QString name = QStringLiteral("records_%1").arg(++databases);
    const QString connection = QStringLiteral("cluster-admin-%1").arg(databases);
    bool created = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // The host is the socket folder's path, so the connection goes over the Unix socket; that
        // is the only way in, since TCP is off.
        admin.setHostName(socketDirectory());
        admin.setPort(port());
        admin.setUserName(user());
        admin.setPassword(secret);
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            *error = admin.lastError().text();
        } else {
            QSqlQuery query(admin);
            // A name of our own making; a database name cannot be a bound parameter.
            created = query.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            if (!created)
                *error = query.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // On failure the result is empty and error holds the server's or the driver's text; the
    // connection is removed either way.
    return created ? name : QString();
}

#pragma once
// Where a plant's shared records server is: a PostgreSQL URL as libpq reads
// it, without a password. Passwords stay in PostgreSQL's password file
// (~/.pgpass, PGPASSFILE) or service file (~/.pg_service.conf), never on the
// command line, in the settings or in the log.
#include <QString>

#include <optional>

struct ServerAddress {
    QString host;            // a name, an address or a socket directory ("/run/postgresql")
    int port = -1;
    QString database;
    QString user;
    QString connectOptions;  // libpq keywords for Qt's PostgreSQL driver, "k=v;k=v"
    QString displayText;     // the URL as given (it holds no password)
};

// postgresql://[user@][host][:port][/database][?key=value&...], also
// "postgres://". Allowed keys: host, port, dbname, user, service, passfile,
// sslmode, sslrootcert, sslcert, sslkey, connect_timeout, application_name.
// Refuses a URL carrying a password (in the user part or as a key), any
// other key, and values that could reach past their keyword.
std::optional<ServerAddress> ParseServerUrl(const QString &text, QString *error);

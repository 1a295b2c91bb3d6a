/*
 * Turns a records-server URL into a ServerAddress for Qt's PostgreSQL driver, or refuses it with a
 * message written through `error`. A URL is refused when its scheme is not postgresql or postgres,
 * when it carries a password in the user part or as a query key, when it names a key outside the
 * two allowed lists, or when a value or final field holds a character outside a narrow set. The
 * host, port, dbname and user keys override the URL's own parts. The other allowed keys are joined
 * into connectOptions, and a default connect_timeout is added when none is given.
 */
#include "records/ServerAddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {
// Shared by the user-part check and the password-key check, so both refusals read alike.
const QString PasswordRefusal = QStringLiteral(
    "The records URL carries a password. Passwords are never given on the command line or kept in the settings: "
    "put it in PostgreSQL's password file (~/.pgpass, mode 0600) or service file (~/.pg_service.conf) instead.");

// Keywords handed to libpq as they are; host, port, dbname and user go
// through the driver's own fields.
const QStringList PassedKeys = {QStringLiteral("service"),     QStringLiteral("passfile"),
                                QStringLiteral("sslmode"),     QStringLiteral("sslrootcert"),
                                QStringLiteral("sslcert"),     QStringLiteral("sslkey"),
                                QStringLiteral("connect_timeout"), QStringLiteral("application_name")};
// These keys replace the URL's host, port, database or user instead of going into connectOptions.
const QStringList FieldKeys = {QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("dbname"),
                               QStringLiteral("user")};

// The driver joins its options into one libpq connection string, so a value
// with blanks, quotes or separators could add keywords of its own.
bool SafeValue(const QString &value)
{
    // The pattern is anchored, so the whole value must match: "verify-full" or "/run/postgresql"
    // pass, while "a b" or "x'y" fail; the empty string matches as well.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_.:/~@+-]*$"));
    return safe.match(value).hasMatch();
}

// "user:@host" and "user:secret@host" both name a password field.
bool UserPartHasPasswordField(const QString &text)
{
    // Works on the raw text because "user:@host" leaves url.password() empty while still naming a
    // password field.
    const qsizetype start = text.indexOf(QStringLiteral("://"));
    if (start < 0)
        return false;
    QString authority = text.mid(start + 3);
    authority = authority.left(authority.indexOf(QRegularExpression(QStringLiteral("[/?#]"))));
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    return at >= 0 && authority.left(at).contains(QLatin1Char(':'));
}

// A server connection that hangs must not hold the workstation for long.
constexpr int DefaultConnectTimeoutSeconds = 5;
} // namespace

std::optional<ServerAddress> ParseServerUrl(const QString &text, QString *error)
{
    // StrictMode makes QUrl mark malformed input invalid instead of correcting it; an invalid URL
    // is shown as "?" in the message.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        *error = QStringLiteral("The records URL \"%1\" is not a PostgreSQL URL: use "
                                "postgresql://user@host:port/database (no password).")
                     .arg(url.isValid() ? url.toDisplayString(QUrl::RemovePassword) : QStringLiteral("?"));
        return std::nullopt;
    }
    if (!url.password().isEmpty() || UserPartHasPasswordField(text)) {
        *error = PasswordRefusal;
        return std::nullopt;
    }
    ServerAddress address;
    address.host = url.host();
    // -1 when the URL names no port, the same as ServerAddress's default.
    address.port = url.port(-1);
    address.user = url.userName();
    // Drops the path's leading '/': "/plant" gives "plant", and an empty path gives an empty name.
    address.database = url.path().mid(1);
    QStringList options;
    bool timeoutGiven = false;
    const QUrlQuery query(url);
    // Values are fully decoded before SafeValue sees them, so a "%20" arrives as a blank and is
    // refused.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Checked before the key lists so a password key gets the password message, not the
        // unknown-key one.
        if (key == QLatin1String("password")) {
            *error = PasswordRefusal;
            return std::nullopt;
        }
        if (!PassedKeys.contains(key) && !FieldKeys.contains(key)) {
            *error = QStringLiteral("The records URL has the unknown key \"%1\"; allowed: %2.")
                         .arg(key, (FieldKeys + PassedKeys).join(QStringLiteral(", ")));
            return std::nullopt;
        }
        if (!SafeValue(value)) {
            *error = QStringLiteral("The records URL's %1 holds characters that are not allowed there.").arg(key);
            return std::nullopt;
        }
        if (key == QLatin1String("host"))
            address.host = value;
        else if (key == QLatin1String("dbname"))
            address.database = value;
        else if (key == QLatin1String("user"))
            address.user = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            address.port = value.toInt(&ok);
            // "abc", "0" and "70000" are all refused here.
            if (!ok || address.port <= 0 || address.port > 65535) {
                *error = QStringLiteral("The records URL's port \"%1\" is not a port number (1 to 65535).").arg(value);
                return std::nullopt;
            }
        } else {
            // Remembers a caller-given timeout so the default below is not added a second time.
            timeoutGiven = timeoutGiven || key == QLatin1String("connect_timeout");
            options << key + QLatin1Char('=') + value;
        }
    }
    // Checks the final values, so parts taken from the URL's authority and path are held to the
    // same character rule as query overrides.
    for (const QString *field : {&address.host, &address.user, &address.database}) {
        if (!SafeValue(*field)) {
            *error = QStringLiteral("The records URL holds characters that are not allowed in a host, user or "
                                    "database name.");
            return std::nullopt;
        }
    }
    // A URL with only "?sslmode=require" yields "sslmode=require;connect_timeout=5".
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout=%1").arg(DefaultConnectTimeoutSeconds);
    address.connectOptions = options.join(QLatin1Char(';'));
    address.displayText = url.toDisplayString(QUrl::RemovePassword);
    return address;
}

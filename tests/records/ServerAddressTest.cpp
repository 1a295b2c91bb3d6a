// The shared server's URL: what reaches the driver, and what is refused.
#include "records/ServerAddress.h"

#include <gtest/gtest.h>

namespace {
// One URL that must parse, and the fields expected from it: port is -1 when none is given, and
// connect_timeout=5 is added to the ';'-joined options unless the URL sets its own.
struct UrlCase {
    const char *name;
    const char *url;
    const char *host;
    int port;
    const char *database;
    const char *user;
    const char *options;
};

// Lets gtest print a case by its name in failure output.
std::ostream &operator<<(std::ostream &out, const UrlCase &value) { return out << value.name; }

class AcceptedUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(AcceptedUrlTest, ReachesTheDriverField)
{
    QString error;
    const std::optional<ServerAddress> address = ParseServerUrl(QString::fromUtf8(GetParam().url), &error);
    ASSERT_TRUE(address) << error.toStdString();
    EXPECT_EQ(address->host.toStdString(), GetParam().host);
    EXPECT_EQ(address->port, GetParam().port);
    EXPECT_EQ(address->database.toStdString(), GetParam().database);
    EXPECT_EQ(address->user.toStdString(), GetParam().user);
    EXPECT_EQ(address->connectOptions.toStdString(), GetParam().options);
}

// socketFolder takes its host and user from the query; serviceFile has no host or database and
// keeps service among the options; ownTimeoutAndTls shows a given connect_timeout replacing the
// default.
INSTANTIATE_TEST_SUITE_P(
    Urls, AcceptedUrlTest,
    ::testing::Values(
        UrlCase{"hostPortDatabase", "postgresql://writer@records.plant.local:5433/production", "records.plant.local",
                5433, "production", "writer", "connect_timeout=5"},
        UrlCase{"shortScheme", "postgres://db/production", "db", -1, "production", "", "connect_timeout=5"},
        UrlCase{"socketFolder", "postgresql:///production?host=/run/postgresql&user=station", "/run/postgresql", -1,
                "production", "station", "connect_timeout=5"},
        UrlCase{"serviceFile", "postgresql:///?service=plant-records", "", -1, "", "", "service=plant-records;connect_timeout=5"},
        UrlCase{"ownTimeoutAndTls", "postgresql://db/p?sslmode=verify-full&connect_timeout=2", "db", -1, "p", "",
                "sslmode=verify-full;connect_timeout=2"}),
    [](const auto &info) { return std::string(info.param.name); });

// A URL that must be refused, and how its error message must begin.
struct RefusedCase {
    const char *name;
    const char *url;
    const char *messageStart;
};

std::ostream &operator<<(std::ostream &out, const RefusedCase &value) { return out << value.name; }

class RefusedUrlTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedUrlTest, SaysWhyAndNeverRepeatsASecret)
{
    QString error;
    EXPECT_FALSE(ParseServerUrl(QString::fromUtf8(GetParam().url), &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().messageStart))) << error.toStdString();
    // The password value must not be echoed back in the error, even when the URL is refused for
    // it.
    EXPECT_EQ(error.indexOf(QStringLiteral("s3cret")), -1) << error.toStdString();
}

// An empty password field is refused like a filled one, a percent-encoded space inside sslmode is
// refused, and the port 99999 is refused.
INSTANTIATE_TEST_SUITE_P(
    Urls, RefusedUrlTest,
    ::testing::Values(
        RefusedCase{"passwordInUserPart", "postgresql://writer:s3cret@db/production", "The records URL carries a password."},
        RefusedCase{"emptyPasswordField", "postgresql://writer:@db/production", "The records URL carries a password."},
        RefusedCase{"passwordKey", "postgresql://db/production?password=s3cret", "The records URL carries a password."},
        RefusedCase{"otherDatabase", "mysql://db/production", "The records URL \"mysql://db/production\" is not a PostgreSQL URL"},
        RefusedCase{"unknownKey", "postgresql://db/p?options=-cfsync%3Doff", "The records URL has the unknown key \"options\""},
        RefusedCase{"smuggledKeyword", "postgresql://db/p?sslmode=disable%20host%3Devil",
                    "The records URL's sslmode holds characters"},
        RefusedCase{"badPort", "postgresql:///p?port=99999", "The records URL's port \"99999\""}),
    [](const auto &info) { return std::string(info.param.name); });
} // namespace

// Which server the records go to: the command line over the settings file,
// and a password refused wherever it is written.
#include "records/RecordServerChoice.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {
class RecordServerChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path()); }

    void setSetting(const QString &url)
    {
        QSettings settings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"));
        settings.setValue(QLatin1String(RecordServerSettingKey), url);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    QTemporaryDir folder;
};

TEST_F(RecordServerChoiceTest, WithNeitherTheRecordsStayOnTheBench)
{
    const RecordServerChoice choice = ChooseRecordServer({});
    EXPECT_FALSE(choice.server);
    EXPECT_TRUE(choice.error.isEmpty());
}

TEST_F(RecordServerChoiceTest, TheSettingsNameTheServerAndTheCommandLineOverridesThem)
{
    setSetting(QStringLiteral("postgresql://station@records.plant.local/production"));
    EXPECT_EQ(ChooseRecordServer({}).server->host, QStringLiteral("records.plant.local"));
    EXPECT_EQ(ChooseRecordServer(QStringLiteral("postgresql://station@other/production")).server->host, QStringLiteral("other"));
}

TEST_F(RecordServerChoiceTest, APasswordInTheSettingsIsRefused)
{
    setSetting(QStringLiteral("postgresql://station:s3cret@records.plant.local/production"));
    const RecordServerChoice choice = ChooseRecordServer({});
    EXPECT_FALSE(choice.server);
    EXPECT_TRUE(choice.error.startsWith(QStringLiteral("The records URL carries a password."))) << choice.error.toStdString();
}
} // namespace

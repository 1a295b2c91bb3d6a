// The main page's parameter-set buttons on the virtual bench: what the user
// sees after saving, loading a good or a bad file, and applying.
#include "window/Form1.h"
#include "sets/SetWindow.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

class SetWindowTest : public ToolFixture {
protected:
    ~SetWindowTest() override
    {
        UseSetSavePrompt({});
        UseSetOpenPrompt({});
    }

    QString heading() const { return text("SetReportHeading"); }
    QString lines() const { return text("SetReportLines"); }
    static QString text(const char *name)
    {
        const auto *label = Form1->findChild<QLabel *>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QString();
    }
    static QTableWidget *table() { return Form1->findChild<QTableWidget *>(QStringLiteral("SetReportTable")); }

    QString writeFile(const char *name, const QByteArray &text)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(text), text.size());
        file.close();
        return path;
    }

    void loadFile(const QString &path)
    {
        UseSetOpenPrompt([path] { return path; });
        Form1->ButtonLoadSet->click();
    }

    QTemporaryDir folder;
    bench::LineEncoder &encoder = attachLineEncoder();
};

TEST_F(SetWindowTest, SaveSetWritesTheEncodersSetUpWithTheNameAndNoteGiven)
{
    encoder.memory().setWord(0x8046, 0x1000);
    startAndConnect();
    const QString path = folder.filePath(QStringLiteral("conveyor.json"));
    UseSetSavePrompt([path](const ParameterSet &) {
        return SetSaveChoice{path, QStringLiteral("Conveyor"), QStringLiteral("Line 3")};
    });

    Form1->ButtonSaveSet->click();

    EXPECT_EQ(heading(), QStringLiteral("Saved to \"%1\".").arg(path));
    EXPECT_TRUE(lines().contains("Resolution: 1024"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SetParseResult saved = ParseParameterSet(file.readAll(), false);
    ASSERT_TRUE(saved.set) << saved.error.toStdString();
    EXPECT_EQ(saved.set->name, "Conveyor");
    EXPECT_EQ(saved.set->note, "Line 3");
    EXPECT_EQ(saved.set->resolution, 1024);
}

TEST_F(SetWindowTest, ASetThatCannotBeReadFromTheEncoderIsNotSaved)
{
    startAndConnect();
    encoder.setReplyFault(bench::ReplyFault::Missing);
    bool asked = false;
    UseSetSavePrompt([&asked](const ParameterSet &) {
        asked = true;
        return std::nullopt;
    });

    Form1->ButtonSaveSet->click();

    EXPECT_FALSE(asked);
    EXPECT_EQ(heading(), "Nothing saved: The encoder did not answer the read of the resolution (0x8046).");
}

TEST_F(SetWindowTest, ABadFileIsRefusedWithItsMistakeAndApplySetStaysOff)
{
    startAndConnect();
    const QString path = writeFile("bad.json", R"({"kind": "encoder-setup parameter set", "formatVersion": 1,
        "family": "line", "resolution": 0, "direction": "standard", "indexLength": 90, "indexPosition": 0,
        "maxSpeedEntry": 0})");
    clearDecoded();

    loadFile(path);

    EXPECT_EQ(heading(), QStringLiteral("Refused \"%1\": resolution: 0 is not allowed; allowed: 1 to 16384 pulses "
                                        "per revolution").arg(path));
    EXPECT_FALSE(Form1->ButtonApplySet->isEnabled());
    EXPECT_FALSE(LoadedSet);
    EXPECT_TRUE(decodedWrites().empty());
}

TEST_F(SetWindowTest, ALoadedSetIsShownAndApplySetShowsTheTableOfWhatTheEncoderHolds)
{
    startAndConnect();
    ParameterSet set;
    set.name = QStringLiteral("Conveyor");
    set.resolution = 2500;
    set.directionStandard = false;
    set.indexLengthDegrees = 90;
    set.indexPosition = 100;
    set.maxSpeedEntry = 1;
    const QString path = writeFile("conveyor.json", SerialiseParameterSet(set));
    EXPECT_FALSE(Form1->ButtonApplySet->isEnabled());

    loadFile(path);
    EXPECT_TRUE(Form1->ButtonApplySet->isEnabled());
    EXPECT_TRUE(lines().contains("Name: Conveyor"));
    EXPECT_TRUE(lines().contains("Max speed: entry 1: 7200rpm (300KHz)"));

    Form1->ButtonApplySet->click();

    EXPECT_EQ(heading(), "Applied: every parameter reads back as wanted.");
    ASSERT_NE(table(), nullptr);
    ASSERT_EQ(table()->rowCount(), 5);
    EXPECT_EQ(table()->item(0, 0)->text(), "Resolution");
    EXPECT_EQ(table()->item(0, 1)->text(), "2500");
    EXPECT_EQ(table()->item(0, 2)->text(), "2500");
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table()->item(row, 3)->text(), "ok") << row;
    EXPECT_EQ(encoder.peekWord(0x8046), 10000);
    EXPECT_EQ(encoder.peekWord(0x804E), 100);
}

TEST_F(SetWindowTest, ApplyingToAnEncoderThatIgnoresAWriteSaysSoInTheTable)
{
    startAndConnect();
    ParameterSet set;
    set.resolution = 1024;
    set.indexPosition = 200;
    set.maxSpeedEntry = 0;
    loadFile(writeFile("set.json", SerialiseParameterSet(set)));
    encoder.setWriteProtected(0x804E, true);

    Form1->ButtonApplySet->click();

    EXPECT_EQ(heading(), "Not applied: the rows that are not \"ok\" say what the encoder holds.");
    ASSERT_EQ(table()->rowCount(), 5);
    EXPECT_EQ(table()->item(4, 0)->text(), "Index position");
    EXPECT_EQ(table()->item(4, 2)->text(), "0");
    EXPECT_EQ(table()->item(4, 3)->text(), "written, reads back otherwise");
}

} // namespace

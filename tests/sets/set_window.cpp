// The main page's parameter-set buttons on the virtual bench: what the user
// sees after saving, loading a good or a bad file, and applying.
#include "window/Form1.h"
#include "sets/SetSaveDialog.h"
#include "sets/SetWindow.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Runs the window against a bench line encoder attached when the fixture is built; folder is a
// temporary directory for each test's files.
class SetWindowTest : public ToolFixture {
protected:
    ~SetWindowTest() override
    {
        // Empty prompts drop the lambdas a test set, since some capture its paths or locals by
        // reference, as the save test's asked does, and must not be called after the test ends.
        UseSetSavePrompt({});
        UseSetOpenPrompt({});
    }

    // The standard message box of a result or a refusal, and the table's window.
    static QMessageBox *message() { return Form1->findChild<QMessageBox *>(QStringLiteral("SetMessage")); }
    // Both helpers return an empty string when no message box is present, so a check fails by
    // comparing text instead of dereferencing null.
    static QString messageText() { return message() != nullptr ? message()->text() : QString(); }
    static QString messageDetails() { return message() != nullptr ? message()->informativeText() : QString(); }
    static QString heading()
    {
        // The table window's heading states the overall outcome: applied, not applied, matches or
        // differs.
        const auto *label = Form1->findChild<QLabel *>(QStringLiteral("SetReportHeading"));
        return label != nullptr ? label->text() : QString();
    }
    static QTableWidget *table() { return Form1->findChild<QTableWidget *>(QStringLiteral("SetReportTable")); }

    // Uses EXPECT rather than ASSERT because googletest's fatal assertions only work in functions
    // returning void; a failed write is recorded and the path is still returned.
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
        // The open prompt is replaced with one that returns the path, so clicking Load opens that
        // file without a file dialog.
        UseSetOpenPrompt([path] { return path; });
        Form1->ButtonLoadSet->click();
    }

    QTemporaryDir folder;
    // Initialised from attachLineEncoder when the fixture is constructed, so each test has the
    // encoder before it starts and connects.
    bench::LineEncoder &encoder = attachLineEncoder();
};

TEST_F(SetWindowTest, SaveSetWritesTheEncodersSetUpWithTheNameAndNoteGiven)
{
    // Word 0x8046 holds four times the pulse count, so 0x1000 (4096) is read as resolution 1024,
    // which the saved file must hold.
    encoder.memory().setWord(0x8046, 0x1000);
    startAndConnect();
    const QString path = folder.filePath(QStringLiteral("conveyor.json"));
    // The save prompt receives the set read from the encoder and returns the file, name and note
    // the dialog would give.
    UseSetSavePrompt([path](const ParameterSet &) {
        return SetSaveChoice{path, QStringLiteral("Conveyor"), QStringLiteral("Line 3")};
    });

    Form1->ButtonSaveSet->click();

    EXPECT_EQ(messageText(), QStringLiteral("Saved to \"%1\".").arg(path));
    // The details list the saved set's values, one "Title: value" text each.
    EXPECT_TRUE(messageDetails().contains("Resolution: 1024"));
    EXPECT_EQ(message()->icon(), QMessageBox::Information);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file is parsed with the same parser used for loading, so what Save writes must
    // pass Load's checks.
    const SetParseResult saved = ParseParameterSet(file.readAll(), false);
    ASSERT_TRUE(saved.set) << saved.error.toStdString();
    EXPECT_EQ(saved.set->name, "Conveyor");
    EXPECT_EQ(saved.set->note, "Line 3");
    EXPECT_EQ(saved.set->resolution, 1024);
}

TEST_F(SetWindowTest, ASetThatCannotBeReadFromTheEncoderIsNotSaved)
{
    startAndConnect();
    // Every read now gets no reply, so reading the set fails and the message names the resolution
    // word 0x8046.
    encoder.setReplyFault(bench::ReplyFault::Missing);
    bool asked = false;
    UseSetSavePrompt([&asked](const ParameterSet &) {
        asked = true;
        return std::nullopt;
    });

    Form1->ButtonSaveSet->click();

    // The set is read before the user is asked for a file, so a failed read never opens the save
    // prompt.
    EXPECT_FALSE(asked);
    EXPECT_EQ(messageText(), "Nothing saved: The encoder did not answer the read of the resolution (0x8046).");
    EXPECT_EQ(message()->icon(), QMessageBox::Warning);
    EXPECT_EQ(message()->defaultButton(), message()->button(QMessageBox::Ok));
}

TEST_F(SetWindowTest, ABadFileIsRefusedWithItsMistakeAndApplySetStaysOff)
{
    startAndConnect();
    const QString path = writeFile("bad.json", R"({"kind": "encoder-setup parameter set", "formatVersion": 1,
        "family": "line", "resolution": 0, "direction": "standard", "indexLength": 90, "indexPosition": 0,
        "maxSpeedEntry": 0})");
    // Clears the recorded bus traffic so the check below sees only what loading the bad file sent.
    clearDecoded();

    loadFile(path);

    EXPECT_EQ(messageText(), QStringLiteral("Refused \"%1\": resolution: 0 is not allowed; allowed: 1 to 16384 pulses "
                                            "per revolution").arg(path));
    EXPECT_EQ(message()->icon(), QMessageBox::Warning);
    // A refused file leaves no set loaded, so Apply stays off and nothing is written.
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
    // Apply stays off until a set is loaded.
    EXPECT_FALSE(Form1->ButtonApplySet->isEnabled());

    loadFile(path);
    EXPECT_TRUE(Form1->ButtonApplySet->isEnabled());
    EXPECT_TRUE(messageDetails().contains("Name: Conveyor"));
    // At 2500 pulses, entry 1 is 7200 rpm at 300 kHz.
    EXPECT_TRUE(messageDetails().contains("Max speed: entry 1: 7200rpm (300KHz)"));

    Form1->ButtonApplySet->click();

    EXPECT_EQ(heading(), "Applied: every parameter reads back as wanted.");
    ASSERT_NE(table(), nullptr);
    ASSERT_EQ(table()->rowCount(), 5);
    EXPECT_EQ(table()->item(0, 0)->text(), "Resolution");
    EXPECT_EQ(table()->item(0, 1)->text(), "2500");
    EXPECT_EQ(table()->item(0, 2)->text(), "2500");
    // The index length the encoder held already is not written.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table()->item(row, 3)->text(), row == 1 ? "already set" : "ok") << row;
    // 10000 is four times 2500 pulses, the resolution word the apply wrote; 0x804E holds the index
    // position 100.
    EXPECT_EQ(encoder.peekWord(0x8046), 10000);
    EXPECT_EQ(encoder.peekWord(0x804E), 100);
}

TEST_F(SetWindowTest, CheckAgainstSetWritesNothingAndASecondApplyWritesNothingEither)
{
    startAndConnect();
    ParameterSet set;
    set.resolution = 2500;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    set.indexPosition = 100;
    set.maxSpeedEntry = 1;
    EXPECT_FALSE(Form1->ButtonCheckSet->isEnabled());
    loadFile(writeFile("conveyor.json", SerialiseParameterSet(set)));
    EXPECT_TRUE(Form1->ButtonCheckSet->isEnabled());

    clearDecoded();
    Form1->ButtonCheckSet->click();
    // Before any apply the encoder still holds 1024 pulses, so the resolution row differs and
    // Check writes nothing.
    EXPECT_EQ(heading(), "Differs: the rows that are not \"ok\" say what the encoder holds. Nothing was written.");
    EXPECT_EQ(table()->item(0, 2)->text(), "1024");
    EXPECT_EQ(table()->item(0, 3)->text(), "differs");
    EXPECT_TRUE(decodedWrites().empty());

    Form1->ButtonApplySet->click();
    ASSERT_EQ(heading(), "Applied: every parameter reads back as wanted.");

    clearDecoded();
    Form1->ButtonCheckSet->click();
    EXPECT_EQ(heading(), "Matches: the encoder holds every parameter of the set. Nothing was written.");
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table()->item(row, 3)->text(), "ok") << row;
    EXPECT_TRUE(decodedWrites().empty());

    // A second apply finds every value held, so every row says already set and no write is sent;
    // the stored resolution word stays 10000.
    Form1->ButtonApplySet->click();
    EXPECT_EQ(heading(), "Applied: every parameter reads back as wanted.");
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(table()->item(row, 3)->text(), "already set") << row;
    EXPECT_TRUE(decodedWrites().empty());
    EXPECT_EQ(encoder.memory().storedWord(0x8046), 10000);
}

TEST_F(SetWindowTest, ApplyingToAnEncoderThatIgnoresAWriteSaysSoInTheTable)
{
    startAndConnect();
    ParameterSet set;
    set.resolution = 1024;
    set.indexPosition = 200;
    set.maxSpeedEntry = 0;
    loadFile(writeFile("set.json", SerialiseParameterSet(set)));
    // With the index position word 0x804E write-protected, the write is ignored and the read after
    // it gives 0.
    encoder.setWriteProtected(0x804E, true);

    Form1->ButtonApplySet->click();

    // One row that is not ok turns the heading into Not applied.
    EXPECT_EQ(heading(), "Not applied: the rows that are not \"ok\" say what the encoder holds.");
    ASSERT_EQ(table()->rowCount(), 5);
    EXPECT_EQ(table()->item(4, 0)->text(), "Index position");
    EXPECT_EQ(table()->item(4, 2)->text(), "0");
    EXPECT_EQ(table()->item(4, 3)->text(), "written, reads back otherwise");
}

TEST_F(SetWindowTest, TheTablesWindowHasACloseButtonAndLeavesTheSetButtonsInReach)
{
    startAndConnect();
    // The window is shown so the report dialog and the buttons have real positions to compare.
    Form1->show();
    ParameterSet set;
    set.resolution = 1024;
    set.indexPosition = 0;
    loadFile(writeFile("set.json", SerialiseParameterSet(set)));
    Form1->ButtonCheckSet->click();

    auto *report = Form1->findChild<QDialog *>(QStringLiteral("SetReport"));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isVisible());
    const QRect covered = report->frameGeometry();
    for (const QWidget *button : {static_cast<QWidget *>(Form1->ButtonSaveSet), static_cast<QWidget *>(Form1->ButtonLoadSet),
                                  static_cast<QWidget *>(Form1->ButtonApplySet), static_cast<QWidget *>(Form1->ButtonCheckSet)}) {
        // Maps the button's rectangle to global coordinates so it can be compared with the report
        // window's frame; any overlap means the report hides that button.
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_FALSE(covered.intersects(place))
            << button->objectName().toStdString() << " under the report window";
    }
    auto *close = report->findChild<QPushButton *>(QStringLiteral("SetReportClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    // Close is the default button, so Enter closes the report.
    EXPECT_TRUE(close->isDefault());
    close->click();
    EXPECT_FALSE(report->isVisible());
}

TEST_F(SetWindowTest, SaveAsksNameNoteAndFileInOneDialogAndTabLeavesTheNote)
{
    SetSaveDialog dialog(folder.path(), Form1);
    dialog.show();
    // The dialog is made the active window so the simulated key clicks reach its fields.
    QApplication::setActiveWindow(&dialog);
    QTest::keyClicks(dialog.name, "Conveyor");
    // Typing a name fills the file with that name plus .json in the folder given to the dialog.
    EXPECT_EQ(dialog.file->text(), QDir(folder.path()).filePath("Conveyor.json"));

    dialog.note->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(dialog.note, "Line 3");
    QTest::keyClick(dialog.note, Qt::Key_Tab);
    EXPECT_EQ(dialog.note->toPlainText(), "Line 3");
    EXPECT_FALSE(dialog.note->hasFocus());

    const SetSaveChoice choice = dialog.choice();
    EXPECT_EQ(choice.name, "Conveyor");
    EXPECT_EQ(choice.note, "Line 3");
    EXPECT_EQ(choice.file, QDir(folder.path()).filePath("Conveyor.json"));
    // The file keeps what the user typed there once changed by hand.
    dialog.file->clear();
    QTest::keyClicks(dialog.file, folder.filePath("mine.json"));
    QTest::keyClicks(dialog.name, " B");
    EXPECT_EQ(dialog.file->text(), folder.filePath("mine.json"));
}

TEST_F(SetWindowTest, InItalianTheResultsAndTheTableAreItalian)
{
    startAndConnect();
    // Clicking Image15 switches the window's language, as the Italian texts checked below show.
    Form1->Image15Click(Form1->Image15);
    ParameterSet set;
    set.resolution = 2500;
    set.indexPosition = 0;
    set.maxSpeedEntry = 0;
    loadFile(writeFile("set.json", SerialiseParameterSet(set)));
    EXPECT_TRUE(messageText().startsWith("Caricato \"")) << messageText().toStdString();
    EXPECT_TRUE(messageDetails().contains("Risoluzione: 2500")) << messageDetails().toStdString();
    EXPECT_EQ(Form1->ButtonCheckSet->text(), "Verifica set");

    Form1->ButtonApplySet->click();
    EXPECT_EQ(heading(), "Applicato: ogni parametro viene riletto come voluto.");
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text(), "Parametro");
    EXPECT_EQ(table()->item(0, 0)->text(), "Risoluzione");
    EXPECT_EQ(table()->item(0, 3)->text(), "ok");
    // The index length was already held, so its row says already set in Italian.
    EXPECT_EQ(table()->item(1, 3)->text(), "già impostato");
    // At 2500 pulses, entry 0 of the speed list is 2400 rpm at 100 kHz with divider 55.
    EXPECT_EQ(table()->item(3, 1)->text(), "voce 0: 2400rpm (100KHz) (divisore 55)");
    auto *close = Form1->findChild<QPushButton *>(QStringLiteral("SetReportClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Chiudi");
}

} // namespace

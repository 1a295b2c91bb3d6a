// In Italian, every window and dialog the user can meet shows no English:
// the main window (beyond the texts its translation tables give verbatim),
// the parameter-set results, table and save dialog, the series window, the
// records page, the kit check, the message log, the About box and Qt's own
// buttons.
#include "app/AboutBox.h"
#include "app/GangActions.h"
#include "app/KitCheckViewer.h"
#include "app/LogViewer.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "series/GangWindow.h"
#include "series/SeriesWindow.h"
#include "sets/SetSaveDialog.h"
#include "sets/SetWindow.h"
#include "window/Form1.h"
#include "window/Language.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTextDocumentFragment>

#include <set>

namespace {

// Words of English no Italian text of the tool uses. Proper names (the
// program's, the encoders', "KIT") and words Italian has taken over ("set",
// "kit", "encoder", "file", "server", "standard") are not among them.
const QStringList EnglishWords = {
    "the",     "and",     "of",      "to",      "with",    "for",      "is",         "was",     "save",
    "load",    "apply",   "close",   "cancel",  "browse",  "open",     "export",     "records", "record",
    "series",  "start",   "stop",    "choose",  "done",    "skip",     "serial",     "operator", "batch",
    "result",  "reason",  "workstation", "time", "parameter", "wanted", "read",     "back",    "name",
    "note",    "family",  "resolution", "length", "direction", "circuit", "speed",   "position", "waiting",
    "message", "about",   "check",   "error",   "nothing",  "written",    "entry",   "divider",
    "already", "differs", "matches", "loaded",  "applied", "none",     "yet",     "chosen",  "step",
    "elapsed", "lost"};

QString PlainText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
               ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
               : label->text();
}

// What the user reads in a window: its title, labels, buttons, placeholders,
// list items, table headers and the set table's cells.
QStringList ShownTexts(const QWidget *window)
{
    QStringList texts{window->windowTitle()};
    const auto shown = [window](const QWidget *widget) { return widget->isVisibleTo(window) || widget == window; };
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (shown(label))
            texts << PlainText(label);
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (shown(button))
            texts << button->text();
    for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (shown(edit))
            texts << edit->placeholderText();
    for (const QComboBox *list : window->findChildren<QComboBox *>())
        if (shown(list))
            for (int item = 0; item < list->count(); ++item)
                texts << list->itemText(item);
    for (const QTableWidget *table : window->findChildren<QTableWidget *>()) {
        for (int column = 0; column < table->columnCount(); ++column)
            if (const QTableWidgetItem *header = table->horizontalHeaderItem(column))
                texts << header->text();
        // The records' cells are what was recorded; the set table's are the tool's words.
        if (table->objectName() == QLatin1String("SetReportTable"))
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    texts << table->item(row, column)->text();
    }
    return texts;
}

// The English words in a text, "" when there is none.
QString EnglishIn(const QString &text)
{
    QStringList found;
    for (const QString &word : EnglishWords) {
        const QRegularExpression pattern(QStringLiteral("\\b%1\\b").arg(word), QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(text).hasMatch())
            found << word;
    }
    return found.join(QStringLiteral(", "));
}

// The main window's Italian texts as its translation tables give them.
std::set<QString> TableTranslations()
{
    std::set<QString> translations;
    for (const QString &row : ItalianTableRows())
        translations.insert(row.section(QLatin1Char('='), 1));
    return translations;
}

class LanguageSweepTest : public ToolFixture {
protected:
    ~LanguageSweepTest() override
    {
        UseSetOpenPrompt({});
        UseQtTranslation(false);
    }

    void expectItalian(const QString &where, const QStringList &texts)
    {
        static const std::set<QString> verbatim = TableTranslations();
        for (const QString &text : texts) {
            if (verbatim.count(text) != 0)
                continue;
            const QString english = EnglishIn(text);
            EXPECT_TRUE(english.isEmpty()) << where.toStdString() << ": \"" << text.toStdString() << "\" ("
                                           << english.toStdString() << ")";
        }
    }

    QWidget *topLevel(const char *objectName)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
                return widget;
        return Form1->findChild<QWidget *>(QString::fromLatin1(objectName));
    }

    QTemporaryDir folder;
};

TEST(LanguageSweepWordsTest, FindEnglishAndPassItalian)
{
    EXPECT_EQ(EnglishIn("Record stored on this workstation"), "record, workstation");
    EXPECT_EQ(EnglishIn("Registrazione salvata su questa postazione; 2 in attesa del server."), "");
    EXPECT_EQ(EnglishIn("Applied: every parameter reads back as wanted."), "parameter, wanted, back, applied");
    EXPECT_EQ(EnglishIn("Salva set..."), "");
    EXPECT_EQ(EnglishIn("Scegli set..."), "");
}

TEST_F(LanguageSweepTest, InItalianNoWindowShowsEnglish)
{
    attachLineEncoder();
    startAndConnect();
    Form1->Image15Click(Form1->Image15);
    Form1->show();

    // The main window and its menu.
    QStringList mainTexts = ShownTexts(Form1);
    for (const QAction *action : Form1->actions())
        mainTexts << action->text();
    expectItalian("main window", mainTexts);

    // A set loaded, applied and checked; its save dialog.
    ParameterSet set;
    set.resolution = 2048;
    set.indexPosition = 10;
    const QString setFile = folder.filePath("set.json");
    {
        QFile file(setFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SerialiseParameterSet(set));
    }
    UseSetOpenPrompt([setFile] { return setFile; });
    Form1->ButtonLoadSet->click();
    QWidget *loaded = Form1->findChild<QMessageBox *>(QStringLiteral("SetMessage"));
    ASSERT_NE(loaded, nullptr);
    expectItalian("set loaded", ShownTexts(loaded));
    Form1->ButtonApplySet->click();
    expectItalian("set applied", ShownTexts(topLevel("SetReport")));
    Form1->ButtonCheckSet->click();
    expectItalian("set checked", ShownTexts(topLevel("SetReport")));
    SetSaveDialog saveDialog(folder.path(), Form1);
    saveDialog.show();
    expectItalian("set save", ShownTexts(&saveDialog));

    // The series window, and the records page it opens.
    RecordStore store(folder.filePath("records.sqlite"));
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    SeriesWindow series(store);
    series.show();
    expectItalian("series", ShownTexts(&series));
    ASSERT_TRUE(series.loadSet(setFile));
    series.startButton->click();
    expectItalian("series running", ShownTexts(&series));
    RecordsDialog records(store);
    records.show();
    expectItalian("records", ShownTexts(&records));

    // Several kits at once: idle, running with a serial refused, and a kit
    // whose worker could not be started.
    GangWindow gang(store, {"BENCH0001B", "BENCH0002B"});
    gang.workerProgram = folder.filePath("no-such-program");
    gang.beforeStart = LetMainWindowGoOfKits;
    gang.afterStop = TakeMainWindowKitsBack;
    gang.retranslate();
    gang.show();
    expectItalian("gang", ShownTexts(&gang));
    ASSERT_TRUE(gang.loadSet(setFile));
    gang.startButton->click();
    gang.rows[0].serialEdit->setText("E;1");
    QTest::keyClick(gang.rows[0].serialEdit, Qt::Key_Return);
    gang.rows[1].serialEdit->setText("E-2");
    QTest::keyClick(gang.rows[1].serialEdit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&gang] { return !gang.anyWorking(); }, 10000));
    EXPECT_EQ(gang.rows[1].verdictLabel->text(), "FAIL");
    EXPECT_EQ(gang.rows[1].reasonLabel->text(),
              "E-2: Il processo di configurazione per il kit BENCH0002B non è stato avviato.");
    expectItalian("gang running", ShownTexts(&gang));
    EXPECT_EQ(Form1->StatusLine->text(), "I kit sono in uso dalla configurazione di più kit insieme.");
    expectItalian("main window while the gang runs", ShownTexts(Form1));
    gang.startButton->click();

    // The kit check, the message log and the About box.
    ShowKitCheck();
    expectItalian("kit check", ShownTexts(topLevel("KitCheckDialog")));
    ShowLogViewer();
    expectItalian("message log", ShownTexts(topLevel("MessageLogDialog")));
    ShowAboutBox();
    auto *about = Form1->findChild<QMessageBox *>(QStringLiteral("AboutBox"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().contains(QRegularExpression("\\d+\\.\\d+"))) << "the About box names the version";
    expectItalian("about", ShownTexts(about));

}

// Qt's own texts follow the flag: its translation is loaded with Italian and
// dropped again with English.
TEST_F(LanguageSweepTest, QtsOwnButtonsFollowTheFlag)
{
    attachLineEncoder();
    startTool();
    Form1->Image15Click(Form1->Image15);
    {
        QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Annulla");
    }
    Form1->Image1Click(Form1->Image1);
    QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Cancel");
}

} // namespace

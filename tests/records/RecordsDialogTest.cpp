// The records page as the technician sees it.
#include "records/RecordCsv.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "tests/records/RecordSamples.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {
// Each test gets a fresh temporary folder and a store holding three samples: A1 failing, A1
// passing five minutes later, and B2 failing five minutes after that in batch-B.
class RecordsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // The store is opened before any record is added; a failed ASSERT here stops the test
        // before its body runs.
        ASSERT_TRUE(store.open(&error));
        for (const ProductionRecord &record :
             {SampleRecord(QStringLiteral("A1"), ResultFail, At(8, 0)), SampleRecord(QStringLiteral("A1"), ResultPass, At(8, 5)),
              SampleRecord(QStringLiteral("B2"), ResultFail, At(8, 10), QStringLiteral("batch-B"))})
            ASSERT_TRUE(store.add(record, &error));
    }

    // What a keyboard or a barcode scanner does: the text, then Enter.
    static void type(QLineEdit *edit, const QString &text)
    {
        // The text is set first, so the Enter below acts on the full serial, as after a scan.
        edit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The event goes straight to the edit rather than through a shown window, so only the
        // edit's own handling of Enter runs.
        QApplication::sendEvent(edit, &press);
    }

    // Builds one "serial result time" string per table row, in the table's order, from columns 1,
    // 2 and 0; each of those cells must hold an item.
    QStringList rows(const RecordsDialog &dialog) const
    {
        QStringList texts;
        for (int row = 0; row < dialog.table->rowCount(); ++row)
            texts << dialog.table->item(row, 1)->text() + QLatin1Char(' ') + dialog.table->item(row, 2)->text() +
                         QLatin1Char(' ') + dialog.table->item(row, 0)->text();
        return texts;
    }

    QTemporaryDir folder;
    // The store's file lies inside folder, so folder is declared first: it is built before the
    // store and removed after it.
    RecordStore store{folder.filePath(QStringLiteral("records.sqlite"))};
};

TEST_F(RecordsDialogTest, ListsTheLatestFirstAndFiltersBySerialAndResult)
{
    RecordsDialog dialog(store);
    // The newest record comes first: 08:10, then 08:05, then 08:00.
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("B2 FAIL 2026-12-17 08:10:00"),
                                         QStringLiteral("A1 PASS 2026-12-17 08:05:00"),
                                         QStringLiteral("A1 FAIL 2026-12-17 08:00:00")}));
    EXPECT_EQ(dialog.statusLine->text(), QStringLiteral("This workstation's records."));

    type(dialog.serialFilter, QStringLiteral("A1"));
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("A1 PASS 2026-12-17 08:05:00"),
                                         QStringLiteral("A1 FAIL 2026-12-17 08:00:00")}));
    // The result filter applies on selection without Enter, and the A1 serial filter still holds,
    // so the two narrow together.
    dialog.resultFilter->setCurrentText(QStringLiteral("FAIL"));
    EXPECT_EQ(rows(dialog), QStringList{QStringLiteral("A1 FAIL 2026-12-17 08:00:00")});
    // An empty serial lifts that filter only, and FAIL keeps B2 and the first A1.
    type(dialog.serialFilter, QString());
    EXPECT_EQ(rows(dialog), (QStringList{QStringLiteral("B2 FAIL 2026-12-17 08:10:00"),
                                         QStringLiteral("A1 FAIL 2026-12-17 08:00:00")}));
}

// Shown as the technician has it, where Enter also reaches the dialog's
// default button: Enter in a filter filters, and asks for no export file.
TEST_F(RecordsDialogTest, EnterInAFilterFiltersAndDoesNotStartTheExport)
{
    RecordsDialog dialog(store);
    int exportsAsked = 0;
    // This stands in for the file dialog and counts each request; the empty name it returns means
    // no file was chosen.
    dialog.askExportFile = [&exportsAsked] {
        ++exportsAsked;
        return QString();
    };
    dialog.show();
    // The dialog is shown and active so the key clicks take the window's normal route, where Enter
    // can reach the default button.
    QApplication::setActiveWindow(&dialog);
    for (QLineEdit *filter : {dialog.serialFilter, dialog.batchFilter}) {
        filter->setFocus(Qt::OtherFocusReason);
        // The serial filter keeps B2 when the batch filter gets batch-B, so both passes leave the
        // same single row.
        QTest::keyClicks(filter, filter == dialog.serialFilter ? "B2" : "batch-B");
        QTest::keyClick(filter, Qt::Key_Return);
        EXPECT_EQ(rows(dialog), QStringList{QStringLiteral("B2 FAIL 2026-12-17 08:10:00")});
        EXPECT_EQ(exportsAsked, 0);
        EXPECT_TRUE(dialog.isVisible());
    }
    // The button itself still asks.
    dialog.findChild<QPushButton *>(QStringLiteral("RecordsExport"))->click();
    EXPECT_EQ(exportsAsked, 1);
}

TEST_F(RecordsDialogTest, ExportsTheChosenDaysOrTheTypedBatch)
{
    RecordsDialog dialog(store);
    dialog.exportFrom->setDate(QDate(2026, 12, 17));
    // A range of a single day: from and to are the same date.
    dialog.exportTo_->setDate(QDate(2026, 12, 17));
    const QString dayFile = folder.filePath(QStringLiteral("day.csv"));
    ASSERT_TRUE(dialog.exportTo(dayFile));
    EXPECT_EQ(dialog.statusLine->text(), QStringLiteral("Exported to %1.").arg(dayFile));
    QFile day(dayFile);
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    // Lines end in CRLF: one header line plus one per record of that day.
    EXPECT_EQ(day.readAll().count("\r\n"), 4);   // header and three records

    dialog.exportFrom->setDate(QDate(2026, 12, 18));
    dialog.exportTo_->setDate(QDate(2026, 12, 18));
    const QString emptyFile = folder.filePath(QStringLiteral("empty.csv"));
    ASSERT_TRUE(dialog.exportTo(emptyFile));
    QFile empty(emptyFile);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // A day without records still gives a file holding just the header.
    EXPECT_EQ(empty.readAll().count("\r\n"), 1);

    // The batch is typed without Enter, and the range still points to the 18th, yet the export
    // holds B2's record from the 17th: the typed batch takes over from the days.
    dialog.batchFilter->setText(QStringLiteral("batch-B"));
    const QString batchFile = folder.filePath(QStringLiteral("batch.csv"));
    ASSERT_TRUE(dialog.exportTo(batchFile));
    QFile batch(batchFile);
    ASSERT_TRUE(batch.open(QIODevice::ReadOnly));
    const QByteArray text = batch.readAll();
    EXPECT_EQ(text.count("\r\n"), 2);
    // The serial stays text in a spreadsheet; the separator follows the locale.
    const QByteArray separator = DefaultCsvSeparator() == QLatin1Char(';') ? ";" : ",";
    // The serial is written as ="B2", quoted, with its inner quotes doubled, between two
    // separators.
    EXPECT_TRUE(text.contains(separator + "\"=\"\"B2\"\"\"" + separator)) << text.toStdString();
}

TEST_F(RecordsDialogTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    RecordsDialog dialog(store);
    // The parent folder does not exist, so the file cannot be created.
    const QString fileName = folder.filePath(QStringLiteral("no-such-folder/records.csv"));
    EXPECT_FALSE(dialog.exportTo(fileName));
    EXPECT_TRUE(dialog.statusLine->text().startsWith(fileName + QStringLiteral(" cannot be written")))
        << dialog.statusLine->text().toStdString();
    // A failed export leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(fileName));
}
} // namespace

// The certificate and the batch report as PDF: what their pages say (the
// text poppler reads back) and that they render (pages to PNG, as a reviewer
// looks at them); the batch's counts, yield and ranked reasons.
#include "records/RecordReports.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "tests/records/RecordSamples.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// pdftotext -layout: the page's text in reading order.
QString PdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000)) << "pdftotext (Debian's poppler-utils) did not run";
    // Ligatures (the "fi" of "certificate") read back as their letters.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Renders every page to PNG beside the PDF (kept when REPORT_PAGES_DIR names
// a folder, to look at) and returns the pages.
QList<QImage> RenderedPages(const QString &pdf, const QString &stem)
{
    const QString keep = qEnvironmentVariable("REPORT_PAGES_DIR");
    const QString prefix = (keep.isEmpty() ? QFileInfo(pdf).absolutePath() : keep) + QLatin1Char('/') + stem;
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix});
    EXPECT_TRUE(process.waitForFinished(30000) && process.exitCode() == 0)
        << "pdftoppm (Debian's poppler-utils) failed: " << process.readAllStandardError().toStdString();
    QList<QImage> pages;
    const QDir folder(QFileInfo(prefix).absolutePath());
    for (const QString &name : folder.entryList({stem + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        pages << QImage(folder.filePath(name));
    return pages;
}

// The share of a page that is not white: drawn text and bars.
double InkShare(const QImage &page)
{
    qint64 ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ++ink;
    return static_cast<double>(ink) / (static_cast<double>(page.width()) * page.height());
}

ProductionRecord FailedSample(const QString &serial, const QString &reason, int minute)
{
    ProductionRecord record = SampleRecord(serial, ResultFail, At(9, minute));
    record.reason = reason;
    return record;
}

class RecordReportsTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

TEST_F(RecordReportsTest, ACertificateNamesTheEncoderItsSetEveryParameterAndTheVerdict)
{
    ProductionRecord record = SampleRecord(QStringLiteral("100000042"), ResultPass, At(9, 15));
    record.operatorName = QStringLiteral("Anna Rossi");
    const QString pdf = folder.filePath(QStringLiteral("certificate.pdf"));
    QString error;
    ASSERT_TRUE(WriteSetUpCertificate(record, pdf, &error)) << error.toStdString();

    const QString text = PdfText(pdf);
    for (const QString &expected :
         {QStringLiteral("Encoder set-up certificate"), QStringLiteral("Serial number 100000042"),
          QStringLiteral("PASS: every parameter reads back as wanted."), QStringLiteral("RK40 1024 standard"),
          QStringLiteral("batch-A"), QStringLiteral("station-7"), QStringLiteral("BENCH0001B"), QStringLiteral("Anna Rossi"),
          QStringLiteral("UTC 2026-12-17 09:15:00"), record.recordId})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The hash whole, though it breaks over lines to stay on the page.
    EXPECT_TRUE(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(record.setHash)) << text.toStdString();
    // Each parameter's row: wanted, read back (or that nothing was read), outcome.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("resolution +1024 +1024 +ok")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("direction +Standard +not read +not read")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DGAIN 8000"))) << text.toStdString();

    const QList<QImage> pages = RenderedPages(pdf, QStringLiteral("certificate"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_GT(pages.front().height(), pages.front().width());   // A4 upright
    EXPECT_GT(InkShare(pages.front()), 0.005);
}

TEST_F(RecordReportsTest, ACertificateOfAFailSaysWhy)
{
    const ProductionRecord record = FailedSample(QStringLiteral("100000043"), QStringLiteral("Count direction: written, not kept"), 1);
    const QString pdf = folder.filePath(QStringLiteral("fail.pdf"));
    QString error;
    ASSERT_TRUE(WriteSetUpCertificate(record, pdf, &error)) << error.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("FAIL: Count direction: written, not kept")));
}

TEST_F(RecordReportsTest, ABatchSummaryCountsTheYieldAndRanksTheReasonPieces)
{
    BatchSummary summary;
    AddToSummary(summary, {SampleRecord(QStringLiteral("1"), ResultPass, At(9, 0)),
                           FailedSample(QStringLiteral("2"), QStringLiteral("Count direction: written, not kept; Max speed: not written"), 1)});
    AddToSummary(summary, {FailedSample(QStringLiteral("3"), QStringLiteral("The encoder does not answer."), 2),
                           FailedSample(QStringLiteral("4"), QStringLiteral("Count direction: written, not kept"), 3),
                           SampleRecord(QStringLiteral("5"), ResultPass, At(9, 4))});
    FinishSummary(summary);
    EXPECT_EQ(summary.batchId, QStringLiteral("batch-A"));
    EXPECT_EQ(summary.attempts, 5);
    EXPECT_EQ(summary.passed, 2);
    EXPECT_EQ(summary.failed, 3);
    EXPECT_DOUBLE_EQ(summary.yieldPercent(), 40.0);
    EXPECT_EQ(summary.firstUtc, At(9, 0));
    EXPECT_EQ(summary.lastUtc, At(9, 4));
    EXPECT_EQ(summary.failReasons, (QList<QPair<QString, int>>{{QStringLiteral("Count direction: written, not kept"), 2},
                                                               {QStringLiteral("Max speed: not written"), 1},
                                                               {QStringLiteral("The encoder does not answer."), 1}}));
}

TEST_F(RecordReportsTest, TheRecordsPageWritesTheBatchReportAndACertificate)
{
    RecordStore store(folder.filePath(QStringLiteral("records.sqlite")));
    QString error;
    ASSERT_TRUE(store.open(&error)) << error.toStdString();
    for (const ProductionRecord &record :
         {SampleRecord(QStringLiteral("1"), ResultPass, At(9, 0)),
          FailedSample(QStringLiteral("2"), QStringLiteral("Count direction: written, not kept"), 1),
          FailedSample(QStringLiteral("3"), QStringLiteral("The encoder does not answer."), 2),
          FailedSample(QStringLiteral("4"), QStringLiteral("Count direction: written, not kept"), 3),
          SampleRecord(QStringLiteral("5"), ResultPass, At(9, 4), QStringLiteral("batch-B"))})
        ASSERT_TRUE(store.add(record, &error)) << error.toStdString();
    RecordsDialog dialog(store);

    const QString none = folder.filePath(QStringLiteral("none.pdf"));
    EXPECT_FALSE(dialog.batchReportTo(none));
    EXPECT_EQ(dialog.statusLine->text(), QStringLiteral("Type the batch first."));

    dialog.batchFilter->setText(QStringLiteral("batch-A"));
    const QString report = folder.filePath(QStringLiteral("batch.pdf"));
    ASSERT_TRUE(dialog.batchReportTo(report)) << dialog.statusLine->text().toStdString();
    EXPECT_EQ(dialog.statusLine->text(),
              QStringLiteral("Report of batch batch-A written to %1. This workstation's records.").arg(report));
    const QString text = PdfText(report);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Encoders set up +4")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("PASS +1\\b")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("FAIL +3\\b")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Yield +25.0 %")))) << text.toStdString();
    const qsizetype first = text.indexOf(QStringLiteral("Count direction: written, not kept"));
    const qsizetype second = text.indexOf(QStringLiteral("The encoder does not answer."));
    EXPECT_NE(first, -1);
    EXPECT_GT(second, first);   // the most frequent first
    const QList<QImage> pages = RenderedPages(report, QStringLiteral("batch"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_GT(InkShare(pages.front()), 0.005);

    // The list is newest first: serial 5 (batch-B), then 4.
    const QString certificate = folder.filePath(QStringLiteral("certificate-4.pdf"));
    ASSERT_TRUE(dialog.certificateTo(1, certificate)) << dialog.statusLine->text().toStdString();
    EXPECT_TRUE(PdfText(certificate).contains(QStringLiteral("Serial number 4")));
    EXPECT_FALSE(dialog.certificateTo(7, certificate));
    EXPECT_EQ(dialog.statusLine->text(), QStringLiteral("Choose a record in the list first."));
}
} // namespace

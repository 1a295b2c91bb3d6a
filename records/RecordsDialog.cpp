/*
 * Shows the latest production records under the serial, result and batch filters, and writes three
 * outputs from them: a CSV export, a set-up certificate PDF and a batch report PDF. Every read
 * goes through the RecordStore, so the status line can say whether the server or the local file
 * answered. refresh() keeps shownRecords in the same order as the table rows; the certificate uses
 * the selected row as an index into it. The CSV export runs as a RecordExport on its own thread,
 * while a local event loop keeps the dialog responsive and shows progress.
 */
#include "records/RecordsDialog.h"

#include "records/RecordReports.h"
#include "records/RecordStore.h"
#include "records/RecordsTexts.h"
#include "window/Language.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {
// The header order must match the order of the cells that refresh() builds for each row.
const QStringList Columns = {QStringLiteral("Time"),        QStringLiteral("Serial"), QStringLiteral("Result"),
                             QStringLiteral("Reason"),      QStringLiteral("Set"),    QStringLiteral("Operator"),
                             QStringLiteral("Workstation"), QStringLiteral("Batch")};
} // namespace

RecordsDialog::RecordsDialog(RecordStore &store, QWidget *parent) : QDialog(parent), store(store)
{
    setWindowTitle(QStringLiteral("Production records"));
    serialFilter = new QLineEdit(this);
    serialFilter->setPlaceholderText(QStringLiteral("any serial"));
    resultFilter = new QComboBox(this);
    // Index 0 ("All") means no result filter; refresh() only sets the result for indexes above 0.
    resultFilter->addItems({QStringLiteral("All"), QString::fromLatin1(ResultPass), QString::fromLatin1(ResultFail)});
    batchFilter = new QLineEdit(this);
    batchFilter->setPlaceholderText(QStringLiteral("any batch"));
    const QDate today = QDate::currentDate();
    // Both export dates start at today, so an export with no batch typed covers today's records.
    exportFrom = new QDateEdit(today, this);
    exportTo_ = new QDateEdit(today, this);
    for (QDateEdit *edit : {exportFrom, exportTo_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    table = new QTableWidget(0, static_cast<int>(Columns.size()), this);
    table->setHorizontalHeaderLabels(Columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    statusLine = new QLabel(this);
    statusLine->setWordWrap(true);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Serial:"), this));
    filters->addWidget(serialFilter);
    filters->addWidget(new QLabel(QStringLiteral("Result:"), this));
    filters->addWidget(resultFilter);
    filters->addWidget(new QLabel(QStringLiteral("Batch:"), this));
    filters->addWidget(batchFilter);
    auto *exportRow = new QHBoxLayout;
    auto *exportButton = new QPushButton(QStringLiteral("Export CSV..."), this);
    exportButton->setObjectName(QStringLiteral("RecordsExport"));
    // Enter in a filter filters: the export is never the dialog's default.
    exportButton->setAutoDefault(false);
    exportRow->addWidget(new QLabel(QStringLiteral("Export from:"), this));
    exportRow->addWidget(exportFrom);
    exportRow->addWidget(new QLabel(QStringLiteral("to"), this));
    exportRow->addWidget(exportTo_);
    exportRow->addWidget(exportButton);
    exportRow->addStretch();
    auto *certificateButton = new QPushButton(QStringLiteral("Certificate..."), this);
    certificateButton->setToolTip(QStringLiteral("The set-up certificate of the chosen record, as PDF"));
    auto *batchReportButton = new QPushButton(QStringLiteral("Batch report..."), this);
    batchReportButton->setToolTip(QStringLiteral("Counts, yield and FAIL reasons of the batch typed above, as PDF"));
    exportRow->addWidget(certificateButton);
    exportRow->addWidget(batchReportButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table);
    layout->addLayout(exportRow);
    layout->addWidget(statusLine);
    resize(900, 500);

    connect(serialFilter, &QLineEdit::returnPressed, this, &RecordsDialog::refresh);
    connect(batchFilter, &QLineEdit::returnPressed, this, &RecordsDialog::refresh);
    // Unlike the text filters, which wait for Enter, a change of result reloads the list at once.
    connect(resultFilter, &QComboBox::currentIndexChanged, this, &RecordsDialog::refresh);
    connect(exportButton, &QPushButton::clicked, this, &RecordsDialog::chooseExportFile);
    connect(certificateButton, &QPushButton::clicked, this, &RecordsDialog::chooseCertificateFile);
    connect(batchReportButton, &QPushButton::clicked, this, &RecordsDialog::chooseBatchReportFile);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Fills the list when the dialog opens, using the empty filters.
    refresh();
}

void RecordsDialog::refresh()
{
    RecordFilter filter;
    filter.serialNumber = serialFilter->text().trimmed();
    filter.batchId = batchFilter->text().trimmed();
    if (resultFilter->currentIndex() > 0)
        filter.result = resultFilter->currentText();
    QString error;
    // At most ListedRecords records, newest first, from the server while it answers and otherwise
    // from the local file.
    const std::optional<QList<ProductionRecord>> records = store.latest(filter, ListedRecords, &error);
    // Emptied before the result is checked, so after a failed read no stale row can be chosen for
    // a certificate.
    table->setRowCount(0);
    shownRecords.clear();
    if (!records) {
        statusLine->setText(TranslatedText(error, RecordsDialogTexts(), ItalianSelected()));
        return;
    }
    shownRecords = *records;
    table->setRowCount(static_cast<int>(records->size()));
    // Rows are filled in list order, so table row n shows shownRecords[n].
    for (int row = 0; row < records->size(); ++row) {
        const ProductionRecord &record = records->at(row);
        // The workstation's local time: what the technician's clock said.
        const QStringList cells = {record.timeUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   record.serialNumber,
                                   record.result,
                                   record.reason,
                                   record.setName,
                                   record.operatorName,
                                   record.workstation,
                                   record.batchId};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    const QString source = store.readSourceText();
    statusLine->setText(source);
    // Runs after all texts have been set, including the status line.
    TranslateWindowTexts(this, RecordsDialogTexts());
}

// Only the batch and the dates count here; the serial and result filters do not limit the export.
// With a batch typed, the whole batch is exported and the dates are ignored.
RecordFilter RecordsDialog::exportFilter() const
{
    RecordFilter filter;
    filter.batchId = batchFilter->text().trimmed();
    if (filter.batchId.isEmpty()) {
        // Local days, as the page shows the times.
        filter.fromUtc = QDateTime(exportFrom->date(), QTime(0, 0)).toUTC();
        filter.toUtc = QDateTime(exportTo_->date().addDays(1), QTime(0, 0)).toUTC();
    }
    return filter;
}

bool RecordsDialog::exportTo(const QString &fileName)
{
    QString error;
    const std::optional<RecordSource> source = store.exportSource(&error);
    if (!source) {
        statusLine->setText(TranslatedText(error, RecordsDialogTexts(), ItalianSelected()));
        return false;
    }
    // The export runs on its own thread; the page stays live, shows how far
    // it got and can cancel it.
    RecordExport job(*source, exportFilter(), fileName, DefaultCsvSeparator());
    // A range of 0 to 0 shows a busy indicator until the first progress sets a maximum. The dialog
    // appears only if the export takes longer than 500 ms.
    QProgressDialog progress(QStringLiteral("Exporting records..."), QStringLiteral("Cancel"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // With auto reset and auto close off, reaching the maximum does not hide the dialog before the
    // job reports finished.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Points to a dialog on this stack frame, so it is valid only until the waiting loop returns;
    // it is cleared right after.
    exportProgress = &progress;
    connect(&job, &RecordExport::progressed, &progress, [&progress](qint64 written, qint64 total) {
        // QProgressDialog takes int values, so totals above the int range are clamped and the bar
        // stays at its end while the label shows the true counts.
        progress.setMaximum(static_cast<int>(std::min<qint64>(total, std::numeric_limits<int>::max())));
        progress.setValue(static_cast<int>(std::min<qint64>(written, std::numeric_limits<int>::max())));
        progress.setLabelText(QStringLiteral("Exporting records: %1 of %2").arg(written).arg(total));
    });
    connect(&progress, &QProgressDialog::canceled, &job, &RecordExport::cancel);
    QEventLoop waiting;
    connect(&job, &RecordExport::finished, &waiting, &QEventLoop::quit);
    job.start();
    // Runs events until the job finishes, whether it succeeded, failed or was cancelled.
    waiting.exec();
    exportProgress = nullptr;
    if (!job.succeeded()) {
        statusLine->setText(TranslatedText(job.problem(), RecordsDialogTexts(), ItalianSelected()));
        return false;
    }
    // Which records went into the file: the plant's or only this workstation's.
    statusLine->setText(store.hasServer() ? QStringLiteral("Exported to %1. %2").arg(fileName, store.readSourceText())
                                          : QStringLiteral("Exported to %1.").arg(fileName));
    TranslateWindowTexts(this, RecordsDialogTexts());
    return true;
}

void RecordsDialog::chooseExportFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const bool italian = ItalianSelected();
    const QString fileName =
        askExportFile ? askExportFile()
                      : QFileDialog::getSaveFileName(
                            this, TranslatedText(QStringLiteral("Export records"), RecordsDialogTexts(), italian),
                            folder + QStringLiteral("/records.csv"),
                            TranslatedText(QStringLiteral("CSV files (*.csv)"), RecordsDialogTexts(), italian));
    // An empty name means the choice was cancelled, and nothing is exported.
    if (!fileName.isEmpty())
        exportTo(fileName);
}

bool RecordsDialog::certificateTo(int row, const QString &fileName)
{
    // The row must index shownRecords, which holds the same records as the table.
    if (row < 0 || row >= shownRecords.size()) {
        statusLine->setText(QStringLiteral("Choose a record in the list first."));
        return false;
    }
    QString error;
    if (!WriteSetUpCertificate(shownRecords[row], fileName, &error)) {
        statusLine->setText(error);
        return false;
    }
    statusLine->setText(
        QStringLiteral("Certificate of %1 written to %2.").arg(shownRecords[row].serialNumber, fileName));
    return true;
}

bool RecordsDialog::batchReportTo(const QString &fileName)
{
    RecordFilter filter;
    filter.batchId = batchFilter->text().trimmed();
    // A batch report needs a batch; without one, no file is written.
    if (filter.batchId.isEmpty()) {
        statusLine->setText(QStringLiteral("Type the batch first."));
        return false;
    }
    BatchSummary summary;
    QString error;
    // The callback always returns true, so every page of the batch is added to the summary.
    const bool read = store.forEachRecord(
        filter,
        [&summary](const QList<ProductionRecord> &page) {
            AddToSummary(summary, page);
            return true;
        },
        &error);
    if (!read) {
        statusLine->setText(error);
        return false;
    }
    // No attempts means the batch has no records at the source read, and no empty report is
    // written.
    if (summary.attempts == 0) {
        statusLine->setText(QStringLiteral("No records of batch %1. %2").arg(filter.batchId, store.readSourceText()));
        return false;
    }
    // Completes the summary only after all pages have been added, before the PDF is written.
    FinishSummary(summary);
    if (!WriteBatchReport(summary, fileName, &error)) {
        statusLine->setText(error);
        return false;
    }
    statusLine->setText(
        QStringLiteral("Report of batch %1 written to %2. %3").arg(filter.batchId, fileName, store.readSourceText()));
    return true;
}

void RecordsDialog::chooseCertificateFile()
{
    // currentRow() is -1 when no row is selected.
    const int row = table->currentRow();
    if (row < 0 || row >= shownRecords.size()) {
        statusLine->setText(QStringLiteral("Choose a record in the list first."));
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Set-up certificate"),
        folder + QStringLiteral("/certificate-%1.pdf").arg(ReportFileNamePart(shownRecords[row].serialNumber)),
        QStringLiteral("PDF files (*.pdf)"));
    if (!fileName.isEmpty())
        certificateTo(row, fileName);
}

void RecordsDialog::chooseBatchReportFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The file is asked for even when no batch is typed; batchReportTo then stops and asks for the
    // batch.
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Batch report"),
        folder + QStringLiteral("/batch-%1.pdf").arg(ReportFileNamePart(batchFilter->text().trimmed())),
        QStringLiteral("PDF files (*.pdf)"));
    if (!fileName.isEmpty())
        batchReportTo(fileName);
}

#include "records/RecordsDialog.h"

#include "records/RecordStore.h"
#include "records/RecordsTexts.h"
#include "window/Language.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QStringList Columns = {QStringLiteral("Time (UTC)"), QStringLiteral("Serial"),    QStringLiteral("Result"),
                             QStringLiteral("Reason"),     QStringLiteral("Set"),       QStringLiteral("Operator"),
                             QStringLiteral("Workstation"), QStringLiteral("Batch")};
} // namespace

RecordsDialog::RecordsDialog(RecordStore &store, QWidget *parent) : QDialog(parent), store(store)
{
    setWindowTitle(QStringLiteral("Production records"));
    serialFilter = new QLineEdit(this);
    serialFilter->setPlaceholderText(QStringLiteral("any serial"));
    resultFilter = new QComboBox(this);
    resultFilter->addItems({QStringLiteral("All"), QString::fromLatin1(ResultPass), QString::fromLatin1(ResultFail)});
    batchFilter = new QLineEdit(this);
    batchFilter->setPlaceholderText(QStringLiteral("any batch"));
    const QDate today = QDate::currentDate();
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
    exportRow->addWidget(new QLabel(QStringLiteral("Export from (UTC days):"), this));
    exportRow->addWidget(exportFrom);
    exportRow->addWidget(new QLabel(QStringLiteral("to"), this));
    exportRow->addWidget(exportTo_);
    exportRow->addWidget(exportButton);
    exportRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table);
    layout->addLayout(exportRow);
    layout->addWidget(statusLine);
    resize(900, 500);

    connect(serialFilter, &QLineEdit::returnPressed, this, &RecordsDialog::refresh);
    connect(batchFilter, &QLineEdit::returnPressed, this, &RecordsDialog::refresh);
    connect(resultFilter, &QComboBox::currentIndexChanged, this, &RecordsDialog::refresh);
    connect(exportButton, &QPushButton::clicked, this, &RecordsDialog::chooseExportFile);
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
    const std::optional<QList<ProductionRecord>> records = store.latest(filter, ListedRecords, &error);
    table->setRowCount(0);
    if (!records) {
        statusLine->setText(TranslatedText(error, RecordsDialogTexts(), ItalianSelected()));
        return;
    }
    table->setRowCount(static_cast<int>(records->size()));
    for (int row = 0; row < records->size(); ++row) {
        const ProductionRecord &record = records->at(row);
        const QStringList cells = {record.timeUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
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
    QString source = store.hasServer() && store.serverProblem().isEmpty() && store.pendingCount() == 0
                         ? QStringLiteral("All workstations' records on %1.").arg(store.serverText())
                         : QStringLiteral("This workstation's records.");
    if (store.hasServer() && store.pendingCount() > 0)
        source += QStringLiteral(" %1 waiting for the server.").arg(store.pendingCount());
    if (!store.serverProblem().isEmpty())
        source += QLatin1Char(' ') + store.serverProblem();
    statusLine->setText(source);
    TranslateWindowTexts(this, RecordsDialogTexts());
}

RecordFilter RecordsDialog::exportFilter() const
{
    RecordFilter filter;
    filter.batchId = batchFilter->text().trimmed();
    if (filter.batchId.isEmpty()) {
        filter.fromUtc = QDateTime(exportFrom->date(), QTime(0, 0), Qt::UTC);
        filter.toUtc = QDateTime(exportTo_->date().addDays(1), QTime(0, 0), Qt::UTC);
    }
    return filter;
}

bool RecordsDialog::exportTo(const QString &fileName)
{
    QSaveFile file(fileName);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        statusLine->setText(TranslatedText(QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString()),
                                           RecordsDialogTexts(), ItalianSelected()));
        return false;
    }
    if (!store.exportCsv(exportFilter(), file, &error)) {
        file.cancelWriting();
        statusLine->setText(TranslatedText(error, RecordsDialogTexts(), ItalianSelected()));
        return false;
    }
    if (!file.commit()) {
        statusLine->setText(TranslatedText(QStringLiteral("%1 cannot be written: %2").arg(fileName, file.errorString()),
                                           RecordsDialogTexts(), ItalianSelected()));
        return false;
    }
    statusLine->setText(QStringLiteral("Exported to %1.").arg(fileName));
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
    if (!fileName.isEmpty())
        exportTo(fileName);
}

#pragma once
// The records page: the latest records, filtered by serial number and
// result, with the export of a date range or a batch to CSV.
#include "records/ProductionRecord.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class RecordStore;

class RecordsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ListedRecords = 200;

    RecordsDialog(RecordStore &store, QWidget *parent = nullptr);

    // Fills the table from the store with the filter's current values.
    void refresh();
    // Writes the export for the chosen range (or the batch, when one is
    // typed) to the file; false with the message shown in the status line.
    bool exportTo(const QString &fileName);
    // The set-up certificate of the record in the table's row, as PDF.
    bool certificateTo(int row, const QString &fileName);
    // The report of the batch typed in the batch filter, as PDF.
    bool batchReportTo(const QString &fileName);

    QLineEdit *serialFilter;
    QComboBox *resultFilter;   // "All", "PASS", "FAIL"
    QLineEdit *batchFilter;
    QDateEdit *exportFrom;
    QDateEdit *exportTo_;
    QTableWidget *table;
    QLabel *statusLine;
    // The file "Export CSV..." writes: Qt's save dialog unless tests answer
    // in its place (an empty name cancels).
    std::function<QString()> askExportFile;
    // While an export runs: its progress (Cancel stops it, leaving no file).
    class QProgressDialog *exportProgress = nullptr;

private:
    RecordFilter exportFilter() const;
    void chooseExportFile();
    void chooseCertificateFile();
    void chooseBatchReportFile();

    QList<ProductionRecord> shownRecords; // the table's rows, in order

    RecordStore &store;
};

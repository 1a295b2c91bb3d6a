#pragma once
// Printable reports from the records, as PDF through Qt's PDF writer: a set-up
// certificate for one encoder, and a batch report (counts, yield, the FAIL
// reasons ranked, a chart of them).
#include "records/ProductionRecord.h"

#include <QList>
#include <QPair>
#include <QString>

// One A4 page: serial, set, every parameter wanted and read back, verdict,
// workstation, kit, operator, time (local and UTC). False with a message.
bool WriteSetUpCertificate(const ProductionRecord &record, const QString &fileName, QString *error);

struct BatchSummary {
    QString batchId;
    QStringList setNames; // the sets the batch used, in order of first use
    int attempts = 0;     // records in the batch
    int passed = 0;
    int failed = 0;
    QDateTime firstUtc;
    QDateTime lastUtc;
    // Each reason piece ("Count direction: written, not kept") with how many
    // FAIL records name it, most often first (ties by text).
    QList<QPair<QString, int>> failReasons;

    // Passed of attempts, in percent; 0 for an empty batch.
    double yieldPercent() const { return attempts == 0 ? 0.0 : 100.0 * passed / attempts; }
};

// Adds records to a summary (a page at a time); finishSummary ranks the reasons.
void AddToSummary(BatchSummary &summary, const QList<ProductionRecord> &records);
void FinishSummary(BatchSummary &summary);

// A serial or batch as part of a file name: letters, digits, "-" and "."
// kept, anything else (a "/" above all) made "_".
QString ReportFileNamePart(QString text);

// The batch report: its counts and yield, the ranked reasons with a bar chart.
bool WriteBatchReport(const BatchSummary &summary, const QString &fileName, QString *error);

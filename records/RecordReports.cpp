/*
 * Draws the set-up certificate of one record and the batch report of a summary as A4 PDFs.
 * ReportCanvas wraps a QPdfWriter and its painter and keeps a vertical cursor y, which each text,
 * field or gap call moves down; the tables and bars are drawn straight with the painter and move y
 * themselves. AddToSummary folds records into a BatchSummary, over as many calls as needed.
 * FinishSummary must then sort the reasons before WriteBatchReport takes the first as the most
 * frequent.
 */
#include "records/RecordReports.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {
// Page geometry in the writer's units (1/100 inch at 100 dpi would be too coarse: 300 dpi).
constexpr int ReportResolution = 300;

struct ReportCanvas {
    QPdfWriter writer;
    QPainter painter;
    // Top of the next item, in writer device units at ReportResolution; every drawing step moves
    // it down.
    int y = 0;
    // Printable width in device units, known only once begin has started painting.
    int width = 0;

    explicit ReportCanvas(const QString &fileName) : writer(fileName)
    {
        // Set before painting starts, so every device coordinate below is at 300 units per inch.
        writer.setResolution(ReportResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setCreator(QStringLiteral("encoder-setup"));
    }

    bool begin(const QString &title)
    {
        writer.setTitle(title);
        if (!painter.begin(&writer))
            return false;
        // Read after painter.begin, from the writer's page size less its margins.
        width = writer.width();
        return true;
    }

    void text(const QString &line, int pointSize, bool bold = false, const QColor &colour = Qt::black)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(pointSize);
        font.setBold(bold);
        painter.setFont(font);
        painter.setPen(colour);
        const QFontMetrics metrics(font, &writer);
        // Gives room for up to four lines. boundingRect gives the height the wrapped text really
        // takes, and y moves by that plus a quarter line.
        const QRect box(0, y, width, metrics.height() * 4);
        const QRect used = painter.boundingRect(box, Qt::TextWordWrap, line);
        painter.drawText(box, Qt::TextWordWrap, line);
        y += used.height() + metrics.height() / 4;
    }

    // A two-column row: a label and its value (a long code without spaces,
    // such as a hash, breaks anywhere rather than run off the page).
    void field(const QString &label, const QString &value)
    {
        // Any space allows word wrapping; a value with none may break inside itself.
        const int wrap = value.contains(QLatin1Char(' ')) ? Qt::TextWordWrap : Qt::TextWrapAnywhere;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(10);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetrics metrics(font, &writer);
        // Labels take the left quarter of the width, values the rest.
        const int labelWidth = width / 4;
        const QRect valueBox(labelWidth, y, width - labelWidth, metrics.height() * 3);
        // An empty value is measured and drawn as "-".
        const QRect used = painter.boundingRect(valueBox, wrap, value.isEmpty() ? QStringLiteral("-") : value);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(0, y, labelWidth, metrics.height()), Qt::AlignLeft, label);
        painter.setPen(Qt::black);
        painter.drawText(valueBox, wrap, value.isEmpty() ? QStringLiteral("-") : value);
        // Moves at least one line even when the measurement is smaller, plus a fifth of a line
        // between rows.
        y += std::max(used.height(), metrics.height()) + metrics.height() / 5;
    }

    // Converts millimetres to device units: 2 mm gives 2 * 300 * 10 / 254 = 23, rounded down.
    void gap(int millimetres) { y += millimetres * ReportResolution * 10 / 254; }

    bool end(QString *error, const QString &fileName)
    {
        // QPainter::end reports a failed write; the message names only the file.
        if (!painter.end()) {
            *error = QStringLiteral("%1 cannot be written.").arg(fileName);
            return false;
        }
        return true;
    }
};

QString LocalAndUtc(const QDateTime &time)
{
    // An invalid time gives "", which field draws as "-".
    if (!time.isValid())
        return QString();
    // The same instant twice, local time and then UTC, both to the second.
    return QStringLiteral("%1 (UTC %2)")
        .arg(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// The file must be writable before the writer draws into it: QPdfWriter says
// nothing when it cannot open its file.
bool FileWritable(const QString &fileName, QString *error)
{
    QFile probe(fileName);
    // Truncate empties any existing file, and the probe closes again when it leaves scope.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(fileName, probe.errorString());
        return false;
    }
    return true;
}
} // namespace

bool WriteSetUpCertificate(const ProductionRecord &record, const QString &fileName, QString *error)
{
    if (!FileWritable(fileName, error))
        return false;
    ReportCanvas page(fileName);
    if (!page.begin(QStringLiteral("Set-up certificate %1").arg(record.serialNumber))) {
        *error = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    // Only the exact ResultPass text counts as a pass; anything else prints the FAIL line with the
    // reason.
    const bool passed = record.result == QLatin1String(ResultPass);
    page.text(QStringLiteral("Encoder set-up certificate"), 18, true);
    page.text(QStringLiteral("Serial number %1").arg(record.serialNumber), 14, true);
    page.gap(2);
    page.text(passed ? QStringLiteral("PASS: every parameter reads back as wanted.")
                     : QStringLiteral("FAIL: %1").arg(record.reason),
              14, true, passed ? QColor(0x1b, 0x8a, 0x3a) : QColor(0xb3, 0x26, 0x1e));
    page.gap(3);
    page.field(QStringLiteral("Encoder family"), record.encoderFamily);
    page.field(QStringLiteral("Parameter set"), record.setName);
    page.field(QStringLiteral("Set hash (SHA-256)"), record.setHash);
    page.field(QStringLiteral("Batch"), record.batchId);
    page.field(QStringLiteral("Time"), LocalAndUtc(record.timeUtc));
    page.field(QStringLiteral("Workstation"), record.workstation);
    page.field(QStringLiteral("Kit"), record.kitSerial);
    page.field(QStringLiteral("Operator"), record.operatorName);
    page.field(QStringLiteral("Tool version"), record.toolVersion);
    page.field(QStringLiteral("Record"), record.recordId);
    page.gap(4);
    page.text(QStringLiteral("Parameters"), 12, true);
    // A table: name, wanted, read back, outcome.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    page.painter.setFont(font);
    const QFontMetrics metrics(font, &page.writer);
    // Each table row is a fifth taller than a line.
    const int row = metrics.height() * 6 / 5;
    // The columns start at 0, 40, 60 and 80 percent of the width.
    const int columns[] = {0, page.width * 40 / 100, page.width * 60 / 100, page.width * 80 / 100};
    const QStringList headings = {QStringLiteral("Parameter"), QStringLiteral("Wanted"), QStringLiteral("Read back"),
                                  QStringLiteral("Outcome")};
    page.painter.setPen(Qt::darkGray);
    for (int c = 0; c < 4; ++c)
        page.painter.drawText(QPoint(columns[c], page.y + metrics.ascent()), headings[c]);
    page.y += row;
    // The rule runs a sixth of a row above where the first parameter row starts.
    page.painter.drawLine(0, page.y - row / 6, page.width, page.y - row / 6);
    for (const ParameterOutcome &parameter : record.parameters) {
        // Any outcome other than "ok" is drawn in the colour of the FAIL line.
        const bool ok = parameter.result == QLatin1String("ok");
        const QStringList cells = {parameter.name, parameter.wanted,
                                   parameter.readBack.value_or(QStringLiteral("not read")), parameter.result};
        for (int c = 0; c < 4; ++c) {
            page.painter.setPen(c == 3 && !ok ? QColor(0xb3, 0x26, 0x1e) : QColor(Qt::black));
            page.painter.drawText(
                QPoint(columns[c], page.y + metrics.ascent()),
                metrics.elidedText(cells[c], Qt::ElideRight, (c < 3 ? columns[c + 1] : page.width) - columns[c] - 20));
        }
        page.y += row;
    }
    // Records without calibration get no calibration section.
    if (record.calibration) {
        page.gap(4);
        page.text(QStringLiteral("Calibration"), 12, true);
        QStringList values;
        for (int i = 0; i < RecordedCalibrationValueCount; ++i)
            values << QStringLiteral("%1 %2")
                          .arg(QString::fromLatin1(CalibrationValueNames[static_cast<std::size_t>(i)]))
                          .arg((*record.calibration)[static_cast<std::size_t>(i)]);
        // All the name and value pairs go on one wrapped text line, three spaces apart.
        page.text(values.join(QStringLiteral("   ")), 10);
    }
    return page.end(error, fileName);
}

QString ReportFileNamePart(QString text)
{
    // Anything but letters, digits, "-" and "." becomes "_", so "B 12/3" gives "B_12_3".
    for (QChar &character : text)
        if (!character.isLetterOrNumber() && character != QLatin1Char('-') && character != QLatin1Char('.'))
            character = QLatin1Char('_');
    return text;
}

void AddToSummary(BatchSummary &summary, const QList<ProductionRecord> &records)
{
    for (const ProductionRecord &record : records) {
        // The batch id is taken from the first record seen; later records are not compared.
        if (summary.batchId.isEmpty())
            summary.batchId = record.batchId;
        // Set names are kept once each, in the order first seen.
        if (!summary.setNames.contains(record.setName))
            summary.setNames << record.setName;
        ++summary.attempts;
        // An invalid first or last time is replaced by any record's time, so the first record sets
        // both.
        if (!summary.firstUtc.isValid() || record.timeUtc < summary.firstUtc)
            summary.firstUtc = record.timeUtc;
        if (!summary.lastUtc.isValid() || record.timeUtc > summary.lastUtc)
            summary.lastUtc = record.timeUtc;
        if (record.result == QLatin1String(ResultPass)) {
            ++summary.passed;
            continue;
        }
        ++summary.failed;
        // A reason names each parameter that failed, "; " between them.
        const QStringList pieces = record.reason.split(QStringLiteral("; "), Qt::SkipEmptyParts);
        // A failure with an empty reason is counted under a placeholder, so every failure is
        // counted under at least one reason.
        for (const QString &piece : pieces.isEmpty() ? QStringList{QStringLiteral("(no reason recorded)")} : pieces) {
            auto found = std::find_if(summary.failReasons.begin(), summary.failReasons.end(),
                                      [&piece](const QPair<QString, int> &entry) { return entry.first == piece; });
            if (found == summary.failReasons.end())
                summary.failReasons.append({piece, 1});
            else
                ++found->second;
        }
    }
}

void FinishSummary(BatchSummary &summary)
{
    std::stable_sort(summary.failReasons.begin(), summary.failReasons.end(),
                     [](const QPair<QString, int> &a, const QPair<QString, int> &b) {
                         // Sorts the most frequent first and breaks ties in text order;
                         // WriteBatchReport relies on the first entry having the largest count.
                         return a.second != b.second ? a.second > b.second : a.first < b.first;
                     });
}

bool WriteBatchReport(const BatchSummary &summary, const QString &fileName, QString *error)
{
    if (!FileWritable(fileName, error))
        return false;
    ReportCanvas page(fileName);
    if (!page.begin(QStringLiteral("Batch report %1").arg(summary.batchId))) {
        *error = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    page.text(QStringLiteral("Batch report"), 18, true);
    page.text(summary.batchId, 14, true);
    page.gap(3);
    page.field(QStringLiteral("Sets"), summary.setNames.join(QStringLiteral(", ")));
    page.field(QStringLiteral("First"), LocalAndUtc(summary.firstUtc));
    page.field(QStringLiteral("Last"), LocalAndUtc(summary.lastUtc));
    page.field(QStringLiteral("Encoders set up"), QString::number(summary.attempts));
    page.field(QStringLiteral("PASS"), QString::number(summary.passed));
    page.field(QStringLiteral("FAIL"), QString::number(summary.failed));
    // Shows one decimal place, from BatchSummary::yieldPercent.
    page.field(QStringLiteral("Yield"), QStringLiteral("%1 %").arg(summary.yieldPercent(), 0, 'f', 1));
    page.gap(5);
    page.text(QStringLiteral("FAIL reasons, most frequent first"), 12, true);
    // With no failures, one line takes the place of the bar chart.
    if (summary.failReasons.isEmpty()) {
        page.text(QStringLiteral("None: every encoder passed."), 10);
        return page.end(error, fileName);
    }
    // A bar per reason, its length the share of the most frequent one.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    page.painter.setFont(font);
    const QFontMetrics metrics(font, &page.writer);
    const int labelWidth = page.width * 45 / 100;
    // Bars get the width to the right of the labels, less room for a five-digit count and a
    // 40-unit gap.
    const int barSpace = page.width - labelWidth - metrics.horizontalAdvance(QStringLiteral("00000")) - 40;
    const int row = metrics.height() * 3 / 2;
    const int most = summary.failReasons.front().second;
    constexpr int ShownReasons = 15;
    for (int i = 0; i < summary.failReasons.size() && i < ShownReasons; ++i) {
        const auto &[reason, count] = summary.failReasons[i];
        page.painter.setPen(Qt::black);
        page.painter.drawText(QRect(0, page.y, labelWidth - 20, row), Qt::AlignVCenter | Qt::AlignLeft,
                              metrics.elidedText(reason, Qt::ElideRight, labelWidth - 20));
        // Scaled to the largest count by integer division: 1000 units of space, a largest count of
        // 8 and a count of 3 give 375. The minimum of 4 keeps a single failure visible.
        const int length = std::max(4, barSpace * count / most);
        page.painter.fillRect(QRect(labelWidth, page.y + row / 6, length, row * 2 / 3), QColor(0xb3, 0x26, 0x1e));
        // The count is printed 20 units to the right of its bar's end.
        page.painter.drawText(QRect(labelWidth + length + 20, page.y, barSpace, row), Qt::AlignVCenter | Qt::AlignLeft,
                              QString::number(count));
        page.y += row;
    }
    // Reasons past the fifteenth are only counted, in one line.
    if (summary.failReasons.size() > ShownReasons)
        page.text(QStringLiteral("... and %1 more reasons.").arg(summary.failReasons.size() - ShownReasons), 9);
    return page.end(error, fileName);
}

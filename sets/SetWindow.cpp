// "Save set...", "Load set...", "Apply set" and "Check against set" on the
// main page: results and refusals in standard message boxes, and the table of
// an apply or a check in a window of its own beside the tool.
#include "sets/SetWindow.h"

#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "window/Language.h"
#include "sets/SetApply.h"
#include "sets/SetSaveDialog.h"
#include "window/StatusLine.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// Reset at the start of every load attempt and filled only when a file parses, so a refused file
// leaves no earlier set behind.
std::optional<ParameterSet> LoadedSet;

namespace {
// Empty until UseSetSavePrompt or UseSetOpenPrompt sets them; while empty, the save and load
// clicks fall back to the Qt dialogs.
SetSavePrompt SavePrompt;
SetOpenPrompt OpenPrompt;

QString Tr(const char *english, const char *italian)
{
    return InChosenLanguage(english, italian);
}

std::optional<SetSaveChoice> AskWithDialog(const ParameterSet &)
{
    SetSaveDialog dialog(DefaultSetFolder(), Form1);
    // A path of only spaces comes back empty from choice(), so it counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.choice().file.isEmpty())
        return std::nullopt;
    return dialog.choice();
}

QString AskForFileToOpen()
{
    return QFileDialog::getOpenFileName(Form1, Tr("Load set", "Carica set"), DefaultSetFolder(),
                                        Tr("Parameter sets (*.json)", "Set di parametri (*.json)"));
}

// The table's words, as the table (and the command line) say them in
// English, in the window's language. Whole texts first, then the pieces
// that build the longer ones ("entry 1: 5859rpm (100KHz) (divider 55)").
QString Shown(const QString &english)
{
    // English needs no lookup; the tables below are searched only for Italian.
    if (!ItalianSelected())
        return english;
    static const std::pair<const char *, const char *> whole[] = {
        {"Resolution", "Risoluzione"},
        {"Index length", "Lunghezza indice"},
        {"Count direction", "Direzione di conteggio"},
        {"Output circuit", "Circuito di uscita"},
        {"Max speed", "Velocità max"},
        {"Index position", "Posizione indice"},
        {"ok", "ok"},
        {"already set", "già impostato"},
        {"write failed", "scrittura non riuscita"},
        {"written, not kept", "scritto, non mantenuto"},
        {"not written", "non scritto"},
        {"no answer to the read", "nessuna risposta alla lettura"},
        {"differs", "diverso"},
        {"written, reads back otherwise", "scritto, riletto diverso"},
        {"held before, reads back otherwise", "già impostato, ora riletto diverso"},
        {"(no answer)", "(nessuna risposta)"},
        {"Standard", "Standard"},
        {"Inverted", "Invertito"},
        {"5V (Line driver)", "5V (Line driver/TTL)"},
        {"5-30V (PP/LD)", "5-30V (PP/LD universale)"},
    };
    // A whole-text match wins first. Otherwise the pieces are replaced in order, so "entry 1:
    // 5859rpm (100KHz) (divider 55)" becomes "voce 1: 5859rpm (100KHz) (divisore 55)". "(divider "
    // comes before "divider " so the bracketed form is replaced first and the shorter entry then
    // finds nothing left in it.
    for (const auto &[from, to] : whole)
        if (english == QString::fromUtf8(from))
            return QString::fromUtf8(to);
    static const std::pair<const char *, const char *> pieces[] = {
        {"entry ", "voce "},
        {"(divider ", "(divisore "},
        {"divider ", "divisore "},
        {" (parity bit wrong)", " (bit di parità errato)"},
        {"word ", "parola "},
        {"raw ", "grezzo "},
        {"speed bits ", "bit di velocità "},
    };
    QString text = english;
    for (const auto &[from, to] : pieces)
        text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    return text;
}

// The set as lines "Parameter: value", name, note and family first.
QStringList ShownSet(const ParameterSet &set)
{
    QStringList lines{Tr("Name: %1", "Nome: %1").arg(set.name), Tr("Note: %1", "Nota: %1").arg(set.note),
                      Tr("Family: %1", "Famiglia: %1").arg(SetFamilyName(set.family))};
    // An empty reading of the set's own family makes CompareWithReading give one row per
    // parameter, in writing order, each with its wanted text; the read-back side of those rows is
    // never shown.
    EncoderReading nothingRead;
    nothingRead.family = set.family;
    for (const SetTableRow &row : CompareWithReading(set, nothingRead, {}))
        lines << QStringLiteral("%1: %2").arg(Shown(SetParameterTitle(row.parameter)), Shown(row.wanted));
    return lines;
}

// Beside the tool, where it covers none of the tool's controls: right of
// the window, else left of it; on a screen with no room beside it, under the
// parameter-set buttons, so they stay in reach.
void PlaceReportBesideTheTool(QWidget *window)
{
    const QRect tool = Form1->frameGeometry();
    const QScreen *screen = Form1->screen();
    // With no screen known, a 4096-pixel square from the tool's top-left corner is taken as the
    // room.
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(tool.topLeft(), QSize(4096, 4096));
    // The frame's margins are added so that the whole framed window, not just its contents, must
    // fit.
    const QSize size = window->size() + QSize(16, 40); // with a window frame's usual margins
    // Right of the tool with an 8-pixel gap first, then left of it with the same gap; the first
    // place whose full rectangle fits in the room wins.
    for (const QPoint &place : {tool.topRight() + QPoint(8, 0), tool.topLeft() - QPoint(size.width() + 8, 0)}) {
        if (room.contains(QRect(place, size))) {
            window->move(place);
            return;
        }
    }
    const QWidget *lowest = Form1->ButtonCheckSet;
    const int top = lowest->mapToGlobal(QPoint(0, lowest->height())).y() + 12;
    // The height is kept between the window's own height and what fits above the room's bottom,
    // with a floor of 160. For example, with top 700 and bottom 1040 the limit is 300, so a
    // 320-high window shrinks to 300.
    window->resize(window->width(), std::max(160, std::min(window->height(), room.bottom() - top - 40)));
    window->move(std::max(room.left(), tool.left()), top);
}

// A control disabled for as long as work runs that it must not start again.
class ControlLock {
public:
    // It disables the control on construction and enables it again on destruction, so every exit
    // from the scope re-enables it.
    explicit ControlLock(QWidget *control) : control_(control) { control_->setEnabled(false); }
    ~ControlLock() { control_->setEnabled(true); }
    ControlLock(const ControlLock &) = delete;
    ControlLock &operator=(const ControlLock &) = delete;

private:
    QWidget *control_;
};

// The table of an apply or a check, beside the tool without blocking it.
class SetReportWindow : public QDialog {
public:
    explicit SetReportWindow(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("SetReport"));
        // Not modal, so the tool stays usable while the table is open.
        setModal(false);
        resize(720, 320);
        auto *layout = new QVBoxLayout(this);
        heading_ = new QLabel(this);
        heading_->setObjectName(QStringLiteral("SetReportHeading"));
        heading_->setWordWrap(true);
        table_ = new QTableWidget(0, 4, this);
        table_->setObjectName(QStringLiteral("SetReportTable"));
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        buttons_ = new QDialogButtonBox(QDialogButtonBox::Close, this);
        buttons_->setObjectName(QStringLiteral("SetReportButtons"));
        QPushButton *close = buttons_->button(QDialogButtonBox::Close);
        close->setObjectName(QStringLiteral("SetReportClose"));
        close->setDefault(true);
        // Close only hides the dialog, as nothing sets it to delete on close, so ReportWindow
        // finds and reuses the same window.
        connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::close);
        layout->addWidget(heading_);
        layout->addWidget(table_);
        layout->addWidget(buttons_);
    }

    void showReport(const QString &title, const QString &heading, const std::vector<SetTableRow> &rows)
    {
        setWindowTitle(title);
        heading_->setText(heading);
        table_->setHorizontalHeaderLabels(
            {Tr("Parameter", "Parametro"), Tr("Wanted", "Voluto"), Tr("Read back", "Riletto"), Tr("Result", "Esito")});
        // The row count is set for each report, and setItem replaces each cell, so nothing from a
        // longer earlier table is left over.
        table_->setRowCount(static_cast<int>(rows.size()));
        for (int row = 0; row < table_->rowCount(); ++row) {
            const SetTableRow &entry = rows[static_cast<std::size_t>(row)];
            const QStringList cells = {Shown(SetParameterTitle(entry.parameter)), Shown(entry.wanted),
                                       Shown(entry.readBack), Shown(entry.result)};
            for (int column = 0; column < cells.size(); ++column)
                table_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        buttons_->button(QDialogButtonBox::Close)->setText(Tr("Close", "Chiudi"));
        // The window is placed only when it is not already open, so a window the user has moved
        // stays where it is between reports.
        if (!isVisible())
            PlaceReportBesideTheTool(this);
        show();
        raise();
    }

private:
    QLabel *heading_;
    QTableWidget *table_;
    QDialogButtonBox *buttons_;
};

SetReportWindow *ReportWindow()
{
    // A single report window is kept as a direct child of Form1, found again by its object name.
    auto *window = Form1->findChild<SetReportWindow *>(QStringLiteral("SetReport"), Qt::FindDirectChildrenOnly);
    if (window == nullptr)
        window = new SetReportWindow(Form1);
    return window;
}

// A result or a refusal: a standard message box with OK as its default
// button, open beside the work rather than stopping it; one at a time.
void ShowMessage(QMessageBox::Icon icon, const QString &title, const QString &text, const QStringList &details = {})
{
    // Only one message at a time: a box still open from an earlier result is deleted before the
    // new one is shown.
    if (auto *previous = Form1->findChild<QMessageBox *>(QStringLiteral("SetMessage"), Qt::FindDirectChildrenOnly))
        delete previous;
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, Form1);
    box->setObjectName(QStringLiteral("SetMessage"));
    box->setDefaultButton(QMessageBox::Ok);
    // With no details the informative text is simply empty.
    box->setInformativeText(details.join(QLatin1Char('\n')));
    // Deleted once closed, so findChild above only ever finds a box that is still open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    box->raise();
}

void ShowRefusal(const QString &title, const QString &text)
{
    ShowMessage(QMessageBox::Warning, title, text);
}
} // namespace

void UseSetSavePrompt(SetSavePrompt prompt)
{
    SavePrompt = std::move(prompt);
}

void UseSetOpenPrompt(SetOpenPrompt prompt)
{
    OpenPrompt = std::move(prompt);
}

QString DefaultSetFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Some systems report no documents folder; the home folder is used then.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool WriteSetFile(const QString &file, const ParameterSet &set, QString *error)
{
    // Written whole or not at all: an interrupted save leaves the old file.
    QSaveFile out(file);
    const QByteArray text = SerialiseParameterSet(set);
    // A short write counts as a failure too. Without commit the target file is not replaced, and
    // the error text comes from the save file.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        *error = Tr("Cannot write \"%1\": %2", "Impossibile scrivere \"%1\": %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

void TForm1::SaveSetClick(QObject *)
{
    const QString title = Tr("Save set", "Salva set");
    SetFromReadingResult read = ReadSetFromEncoder();
    // An encoder that cannot be read, or whose values are none of the choices, gives no set, so
    // nothing is offered for saving.
    if (!read.set) {
        ShowRefusal(title, Tr("Nothing saved: %1", "Nulla salvato: %1").arg(read.error));
        return;
    }
    const std::optional<SetSaveChoice> choice = SavePrompt ? SavePrompt(*read.set) : AskWithDialog(*read.set);
    if (!choice)
        return;
    // The set read from the encoder has its name and note from the prompt before it is written.
    read.set->name = choice->name;
    read.set->note = choice->note;
    QString error;
    if (!WriteSetFile(choice->file, *read.set, &error)) {
        ShowRefusal(title, Tr("Nothing saved: %1", "Nulla salvato: %1").arg(error));
        return;
    }
    ShowMessage(QMessageBox::Information, title, Tr("Saved to \"%1\".", "Salvato in \"%1\".").arg(choice->file),
                ShownSet(*read.set));
}

void TForm1::LoadSetClick(QObject *)
{
    const QString title = Tr("Load set", "Carica set");
    const QString file = OpenPrompt ? OpenPrompt() : AskForFileToOpen();
    if (file.isEmpty())
        return;
    // The Apply and Check buttons stay disabled unless this file parses, so they never act on an
    // earlier set.
    LoadedSet.reset();
    ButtonApplySet->setEnabled(false);
    ButtonCheckSet->setEnabled(false);
    const SetFileReadResult read = ReadParameterSetFile(file);
    if (!read.text) {
        ShowRefusal(title, read.error);
        return;
    }
    // The set is parsed for this build's ToolVariant.
    const SetParseResult parsed = ParseParameterSet(*read.text, ToolVariant);
    if (!parsed.set) {
        ShowRefusal(title, Tr("Refused \"%1\": %2", "Rifiutato \"%1\": %2").arg(file, parsed.error));
        return;
    }
    LoadedSet = parsed.set;
    ButtonApplySet->setEnabled(true);
    ButtonCheckSet->setEnabled(true);
    ShowMessage(QMessageBox::Information, title,
                Tr("Loaded \"%1\". \"Apply set\" writes it to the encoder.",
                   "Caricato \"%1\". \"Applica set\" lo scrive nell'encoder.")
                    .arg(file),
                ShownSet(*LoadedSet));
}

void TForm1::ApplySetClick(QObject *Sender)
{
    const QString title = Tr("Apply set", "Applica set");
    // The buttons are enabled only after a successful load; this guard covers calls made without
    // them.
    if (!LoadedSet)
        return;
    // The button is locked and the status line counts the steps while the
    // encoder is written; every step paints before its bus work.
    const SetApplyReport report = [this, Sender] {
        const ControlLock locked(ButtonApplySet);
        WorkInProgressNote applying(QStringLiteral("Applying the set..."), QStringLiteral("Applicazione del set..."));
        // Each step reported by the apply updates the status line with its number out of the
        // total.
        return ApplyParameterSet(*LoadedSet, Sender, [&applying](const SetApplyStep &step) {
            applying.update(QStringLiteral("Applying the set, step %1 of %2:").arg(step.step).arg(step.count),
                            QStringLiteral("Applicazione del set, passo %1 di %2:").arg(step.step).arg(step.count));
        });
    }();
    // A refusal means nothing was written, so no table is shown.
    if (report.refused) {
        ShowRefusal(title, Tr("Refused, nothing written: %1", "Rifiutato, nulla scritto: %1").arg(report.refusal));
        return;
    }
    const QString heading = report.applied
                                ? Tr("Applied: every parameter reads back as wanted.",
                                     "Applicato: ogni parametro viene riletto come voluto.")
                                : Tr("Not applied: the rows that are not \"ok\" say what the encoder holds.",
                                     "Non applicato: le righe che non dicono \"ok\" mostrano cosa contiene l'encoder.");
    ReportWindow()->showReport(title, heading, report.rows);
}

void TForm1::CheckSetClick(QObject *)
{
    const QString title = Tr("Check against set", "Verifica set");
    if (!LoadedSet)
        return;
    // The check only reads the encoder and compares; the table uses the same report shape as an
    // apply.
    const SetApplyReport report = VerifyParameterSet(*LoadedSet);
    if (report.refused) {
        ShowRefusal(title, Tr("Refused, nothing read: %1", "Rifiutato, nulla letto: %1").arg(report.refusal));
        return;
    }
    const QString heading =
        report.applied ? Tr("Matches: the encoder holds every parameter of the set. Nothing was written.",
                            "Corrisponde: l'encoder contiene ogni parametro del set. Nulla è stato scritto.")
                       : Tr("Differs: the rows that are not \"ok\" say what the encoder holds. Nothing was written.",
                            "Diverso: le righe che non dicono \"ok\" mostrano cosa contiene l'encoder. Nulla è "
                            "stato scritto.");
    ReportWindow()->showReport(title, heading, report.rows);
}

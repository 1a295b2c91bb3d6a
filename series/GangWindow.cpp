/*
 * Runs several kits at once from one window: a grid row per kit serial given at construction, each
 * row owning a GangSlot that sets up one encoder in a worker. startOrStop checks the run's
 * preconditions, writes the set to a temporary file and builds the GangJob every slot receives.
 * Each row then cycles: enterSerial accepts a serial and starts the slot, the slot's signals
 * refresh the row, slotFinished stores and counts the verdict, and the slot watches for the
 * encoder swap before the row takes another serial. showState and showRow derive all widgets from
 * running, storeBroken and each slot, then translate them.
 */
#include "series/GangWindow.h"

#include "records/ProgramRecords.h"
#include "records/RecordStore.h"
#include "series/GangTexts.h"
#include "tuning/Tuning.h"
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "window/Language.h"
#include "window/WindowBeside.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// How often the rows' elapsed times move on while workers run.
constexpr int GangElapsedRefreshMs = 200;

QLabel *GangHeader(const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The plant's rule the single-kit series keeps: no series without a name.
bool GangOperatorRequired()
{
    // Read from the settings at each start, so a changed setting holds from the next run; when the
    // key is absent it is false.
    return QSettings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"))
        .value(QStringLiteral("series/operatorRequired"), false)
        .toBool();
}
} // namespace

// Builds one row per kit serial, in the list's order. The rows are fixed for the window's life, so
// a different kit list needs a new window, which ShowGangWindow makes once the old one is hidden
// and idle.
GangWindow::GangWindow(RecordStore &store, const QStringList &kitSerials, QWidget *parent)
    : QWidget(parent), store(store)
{
    setObjectName(QStringLiteral("GangWindow"));
    // All texts are set in English; showState, called at the end, translates the window through
    // TranslateWindowTexts.
    setWindowTitle(QStringLiteral("Several kits at once"));
    chooseSetButton = new QPushButton(QStringLiteral("Choose set..."), this);
    setLabel = new QLabel(QStringLiteral("No set chosen"), this);
    operatorEdit = new QLineEdit(this);
    operatorEdit->setPlaceholderText(QStringLiteral("optional"));
    batchEdit = new QLineEdit(this);
    batchEdit->setPlaceholderText(QStringLiteral("batch or work order (optional)"));
    startButton = new QPushButton(QStringLiteral("Start series"), this);
    noticeLabel = new QLabel(this);
    noticeLabel->setWordWrap(true);
    countersLabel = new QLabel(this);
    recordsLabel = new QLabel(this);
    recordsLabel->setWordWrap(true);

    auto *form = new QGridLayout;
    form->addWidget(chooseSetButton, 0, 0);
    form->addWidget(setLabel, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Operator:"), this), 1, 0);
    form->addWidget(operatorEdit, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Batch:"), this), 2, 0);
    form->addWidget(batchEdit, 2, 1);
    form->addWidget(startButton, 3, 0);

    auto *grid = new QGridLayout;
    int column = 0;
    // The two blank headers sit over the progress bar and elapsed time columns; the fitted
    // button's column 6 has no header.
    for (const char *header : {"Kit", "Serial number:", "Step", "", "", "Verdict"})
        grid->addWidget(GangHeader(header, this), 0, column++);
    for (const QString &kit : kitSerials) {
        GangRow row;
        row.slot = new GangSlot(kit, this);
        row.kitLabel = new QLabel(kit, this);
        row.kitLabel->setProperty(KeepsItsTextProperty, true);
        row.serialEdit = new QLineEdit(this);
        row.serialEdit->setMinimumWidth(120);
        row.stepLabel = new QLabel(this);
        // Wide enough for that Italian step text plus 8 pixels, so the step column need not widen
        // when the language is switched.
        row.stepLabel->setMinimumWidth(
            row.stepLabel->fontMetrics().horizontalAdvance(QStringLiteral("Passo 7 di 7: Connessione all'encoder")) +
            8);
        // The swap's longer words take a second line rather than lose their end.
        row.stepLabel->setWordWrap(true);
        row.progressBar = new QProgressBar(this);
        row.progressBar->setTextVisible(false);
        row.progressBar->setMaximumWidth(120);
        row.elapsedLabel = new QLabel(this);
        row.verdictLabel = new QLabel(this);
        row.verdictLabel->setAlignment(Qt::AlignCenter);
        row.verdictLabel->setMinimumWidth(90);
        QFont large = row.verdictLabel->font();
        large.setPointSize(18);
        large.setBold(true);
        row.verdictLabel->setFont(large);
        row.reasonLabel = new QLabel(this);
        row.reasonLabel->setWordWrap(true);
        row.fittedButton = new QPushButton(QStringLiteral("Next encoder fitted"), this);
        // The columns stay put when a row's step comes and goes.
        for (QWidget *shown : std::initializer_list<QWidget *>{row.stepLabel, row.progressBar, row.elapsedLabel}) {
            QSizePolicy policy = shown->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            shown->setSizePolicy(policy);
        }
        const int line = static_cast<int>(rows.size()) * 2 + 1;
        grid->addWidget(row.kitLabel, line, 0);
        grid->addWidget(row.serialEdit, line, 1);
        grid->addWidget(row.stepLabel, line, 2);
        grid->addWidget(row.progressBar, line, 3);
        grid->addWidget(row.elapsedLabel, line, 4);
        grid->addWidget(row.verdictLabel, line, 5);
        grid->addWidget(row.fittedButton, line, 6);
        grid->addWidget(row.reasonLabel, line + 1, 1, 1, 5);
        // The lambdas capture the row's index rather than row, which is a local copy about to be
        // pushed. The index stays valid because rows is filled only in this loop.
        const int index = static_cast<int>(rows.size());
        connect(row.serialEdit, &QLineEdit::returnPressed, this, [this, index] { enterSerial(index); });
        connect(row.slot, &GangSlot::progressed, this,
                [this, index] { showRow(rows[static_cast<std::size_t>(index)]); });
        connect(row.slot, &GangSlot::finished, this, [this, index] { slotFinished(index); });
        connect(row.slot, &GangSlot::swapChanged, this, [this, index] { swapChanged(index); });
        // Used where the probes cannot see a swap: it stops the slot's probing, then handles the
        // click as a reported swap change.
        connect(row.fittedButton, &QPushButton::clicked, this, [this, index] {
            rows[static_cast<std::size_t>(index)].slot->stopWatching();
            swapChanged(index);
        });
        rows.push_back(row);
    }
    // The step column takes any extra width.
    grid->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(noticeLabel);
    layout->addLayout(grid);
    layout->addWidget(countersLabel);
    layout->addWidget(recordsLabel);
    layout->addStretch();

    // Progress signals may be sparse, so every 200 ms the timer redraws the rows whose slot is
    // working to move their elapsed time on. startOrStop starts the timer and stopRun stops it.
    elapsedTimer = new QTimer(this);
    elapsedTimer->setInterval(GangElapsedRefreshMs);
    connect(elapsedTimer, &QTimer::timeout, this, [this] {
        for (const GangRow &row : rows)
            if (row.slot->working())
                showRow(row);
    });
    connect(chooseSetButton, &QPushButton::clicked, this, &GangWindow::chooseSet);
    connect(startButton, &QPushButton::clicked, this, &GangWindow::startOrStop);
    showState();
}

// Deleting a child QObject removes it from its parent, so Qt's later deletion of the window's
// children does not delete these slots again.
GangWindow::~GangWindow()
{
    // The slots stop their workers. The kits go back to the main window when
    // the window is closed or stopped; deleted otherwise, the program is ending.
    for (GangRow &row : rows)
        delete row.slot;
}

// Reads the file, then parses its text for ToolVariant. The notice takes the read error when
// reading failed and the parse error otherwise. A refused file leaves the set chosen before in
// place.
bool GangWindow::loadSet(const QString &fileName)
{
    const SetFileReadResult read = ReadParameterSetFile(fileName);
    const SetParseResult parsed = read.text ? ParseParameterSet(*read.text, ToolVariant) : SetParseResult{};
    if (!parsed.set) {
        notice = read.text ? parsed.error : read.error;
        showState();
        return false;
    }
    chosenSet = parsed.set;
    setLabel->setProperty(KeepsItsTextProperty, true);
    // A set without a name is shown by its file name as given.
    setLabel->setText(parsed.set->name.isEmpty() ? fileName : parsed.set->name);
    notice.clear();
    showState();
    return true;
}

void GangWindow::chooseSet()
{
    // The dialog's title and filter are translated directly, and the dialog starts in the
    // documents folder. A cancelled dialog gives an empty name and changes nothing.
    const bool italian = ItalianSelected();
    const QString fileName = QFileDialog::getOpenFileName(
        this, TranslatedText(QStringLiteral("Choose set"), GangWindowTexts(), italian),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        TranslatedText(QStringLiteral("Parameter sets (*.json)"), GangWindowTexts(), italian));
    if (!fileName.isEmpty())
        loadSet(fileName);
}

// True while any row's worker runs. This holds back stopping the run, closing the window and
// ShowGangWindow's replacement of it.
bool GangWindow::anyWorking() const
{
    for (const GangRow &row : rows)
        if (row.slot->working())
            return true;
    return false;
}

// A linear search for the first row whose slot has that kit serial; returns -1 when no row has it.
int GangWindow::rowOf(const QString &kitSerial) const
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].slot->kitSerial() == kitSerial)
            return static_cast<int>(i);
    return -1;
}

// One button both starts and stops, and a stop waits until no worker runs. A start checks, in
// order: a set and at least one row, the caller's refusal, the operator rule, the record store and
// the set's hand-over file. The first check to fail leaves the run stopped, with its notice shown
// except in the first case.
void GangWindow::startOrStop()
{
    if (running) {
        if (anyWorking()) {
            notice = QStringLiteral("Wait until every kit has finished.");
            showState();
            return;
        }
        stopRun();
        notice.clear();
        showState();
        return;
    }
    // No notice is needed: showState keeps the button disabled in this case.
    if (!chosenSet || rows.empty())
        return;
    if (const QString refusal = startRefusal ? startRefusal() : QString(); !refusal.isEmpty()) {
        notice = refusal;
        showState();
        return;
    }
    if (GangOperatorRequired() && operatorEdit->text().trimmed().isEmpty()) {
        notice = QStringLiteral("Type the operator's name: this workstation requires it.");
        showState();
        return;
    }
    QString problem;
    // Opens the store when it is closed, then checks it can be written, so the first record is not
    // the first to find the store broken.
    if ((!store.isOpen() && !store.open(&problem)) || !store.checkWritable(&problem)) {
        notice = QStringLiteral("Records cannot be stored: %1").arg(problem);
        showState();
        return;
    }
    // The workers read the set as the tool writes it: what they apply is what is recorded.
    setFolder = std::make_unique<QTemporaryDir>();
    // Each start makes a new temporary folder. Replacing setFolder deletes the previous folder
    // with its file, since QTemporaryDir removes its folder when destroyed by default.
    const QString setFile = setFolder->filePath(QStringLiteral("set.json"));
    QFile file(setFile);
    const QByteArray text = SerialiseParameterSet(*chosenSet);
    // Creating the folder, opening the file, writing every byte and flushing must all succeed, or
    // the run does not start.
    if (!setFolder->isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        notice = QStringLiteral("The set cannot be handed to the kits: %1").arg(file.errorString());
        showState();
        return;
    }
    file.close();
    // The job is reset whole so nothing from the last run carries over; it takes its own copy of
    // the set.
    job = GangJob();
    job.set = *chosenSet;
    job.setFile = setFile;
    job.operatorName = operatorEdit->text().trimmed();
    job.batchId = batchEdit->text().trimmed();
    if (job.batchId.isEmpty())
        job.batchId =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-")) + QSysInfo::machineHostName();
    // Item 1 of the main window's family list is taken for the register family and item 0
    // otherwise. Without the main window, or with a shorter list, SetFamilyName gives the label.
    const int familyIndex = chosenSet->family == SetFamily::Register ? 1 : 0;
    const QStringList families = Form1 != nullptr ? Form1->ComboBox1->Items() : QStringList();
    job.familyLabel = familyIndex < families.size() ? families[familyIndex] : SetFamilyName(chosenSet->family);
    job.workerProgram = workerProgram;
    job.workerOptions = workerOptions;
    // beforeStart runs only after every check has passed, so the main window lets go of its kits
    // only for a run that begins.
    if (beforeStart)
        beforeStart();
    running = true;
    storeBroken = false;
    counters = {};
    notice.clear();
    // The last run's serials and reasons are cleared; a verdict stays until its row works again or
    // refuses a serial.
    for (GangRow &row : rows) {
        row.serialEdit->clear();
        row.reasonLabel->clear();
    }
    elapsedTimer->start();
    showState();
    // rows is not empty here, because the check above returns otherwise.
    rows.front().serialEdit->setFocus();
}

// Takes the serial typed in the field of row index. A refusal (empty, unacceptable characters,
// already in work on another kit, passed before, or records unreadable) is shown in that row's
// reason with its verdict cleared. An accepted serial starts the row's slot with the run's job.
void GangWindow::enterSerial(int index)
{
    GangRow &row = rows[static_cast<std::size_t>(index)];
    // The encoder that had its verdict is still on the kit until the probes see it go.
    if (!running || storeBroken || row.slot->working() || row.slot->swap() != GangSwap::Ready)
        return;
    const QString entered = row.serialEdit->text().trimmed();
    QString refusal;
    if (entered.isEmpty()) {
        refusal = QStringLiteral("Type or scan the encoder's serial number, then Enter.");
    } else if (!SerialEntryAcceptable(entered)) {
        refusal = QStringLiteral("A serial number may hold no \";\" and no control characters.");
    } else {
        // Only working rows are compared. This row is not working here, so it never matches
        // itself; with several matches, the last one names the kit.
        for (const GangRow &other : rows)
            if (other.slot->working() && other.slot->serialInWork() == entered)
                refusal = QStringLiteral("Serial %1 is being set up on kit %2.").arg(entered, other.slot->kitSerial());
    }
    if (refusal.isEmpty()) {
        QString error;
        // Unlike the single-kit series, which asks whether to set up again, a serial that passed
        // before is refused outright here.
        const std::optional<bool> passed = store.passedBefore(entered, &error);
        // Unknown is not "no": the same serial must not pass twice unnoticed.
        if (!passed)
            refusal = QStringLiteral("The records cannot be read, so whether %1 was set up before is not known; "
                                     "nothing was done to the encoder. %2")
                          .arg(entered, error);
        else if (*passed)
            refusal =
                QStringLiteral("Serial %1 was set up and passed before: set it up again in the single-kit series.")
                    .arg(entered);
    }
    if (!refusal.isEmpty()) {
        row.verdictLabel->clear();
        row.verdictLabel->setStyleSheet(QString());
        row.reasonLabel->setText(refusal);
        showState();
        return;
    }
    row.reasonLabel->clear();
    // Set before every start, so a limit changed between encoders applies to the next one.
    row.slot->timeLimitMs = workerTimeLimitMs;
    row.slot->start(job, entered);
    showState();
}

// Runs when a row's worker ends; when the slot has no record, nothing is counted or shown. A
// record the store refuses turns the verdict into FAIL and sets storeBroken, which closes every
// serial field and stops swap watching until the next start.
void GangWindow::slotFinished(int index)
{
    GangRow &row = rows[static_cast<std::size_t>(index)];
    const std::optional<ProductionRecord> &record = row.slot->lastRecord();
    if (!record)
        return;
    bool passed = record->result == QLatin1String(ResultPass);
    QString reason = record->reason;
    QString error;
    if (!store.add(*record, &error)) {
        // No PASS without its record, and no more encoders while nothing can be recorded.
        passed = false;
        reason = QStringLiteral("The record could not be stored.");
        storeBroken = true;
        recordsLabel->setText(QStringLiteral("Record NOT stored: %1").arg(error));
    } else if (const int waiting = store.hasServer() ? store.pendingCount() : 0; waiting > 0) {
        recordsLabel->setText(
            QStringLiteral("Record stored on this workstation; %1 waiting for the server.").arg(waiting));
    } else {
        recordsLabel->setText(QStringLiteral("Record stored."));
    }
    ++counters.done;
    // done grows with exactly one of passed or failed, so within a run done equals their sum. A
    // PASS whose record could not be stored counts as failed.
    ++(passed ? counters.passed : counters.failed);
    row.verdictLabel->setText(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    row.verdictLabel->setStyleSheet(passed ? QStringLiteral("color: white; background: #1b8a3a;")
                                           : QStringLiteral("color: white; background: #b3261e;"));
    // A pass shows the serial alone; a fail shows serial and reason, for example "123: The record
    // could not be stored.".
    row.reasonLabel->setText(passed ? record->serialNumber
                                    : QStringLiteral("%1: %2").arg(record->serialNumber, reason));
    row.serialEdit->clear();
    // One encoder is never counted twice: the row waits until it has gone.
    if (running && !storeBroken) {
        row.slot->swapProbePauseMs = swapProbePauseMs;
        row.slot->watchForSwap(workerProgram, workerOptions);
    }
    showState();
}

// After a swap change, a row that is ready for its next encoder gets the focus, so the operator
// can scan straight away.
void GangWindow::swapChanged(int index)
{
    GangRow &row = rows[static_cast<std::size_t>(index)];
    showRow(row);
    if (running && !storeBroken && row.slot->swap() == GangSwap::Ready)
        row.serialEdit->setFocus();
}

// Derives the row's widgets from running, storeBroken and the slot. The serial field opens only
// when a serial may start the slot. The step label also shows while a swap is awaited, to carry
// the operator's instruction. The fitted button shows only under swapConfirmedByHand, while a swap
// is awaited in a run.
void GangWindow::showRow(const GangRow &row)
{
    const bool working = row.slot->working();
    const GangSwap swap = row.slot->swap();
    row.serialEdit->setEnabled(running && !storeBroken && !working && swap == GangSwap::Ready);
    row.stepLabel->setVisible(working || swap != GangSwap::Ready);
    row.progressBar->setVisible(working);
    row.elapsedLabel->setVisible(working);
    row.fittedButton->setVisible(swapConfirmedByHand && running && !working && swap != GangSwap::Ready);
    if (!working && swap == GangSwap::WaitingForRemoval)
        row.stepLabel->setText(QStringLiteral("Remove the encoder (or switch it off) for the next one."));
    else if (!working && swap == GangSwap::WaitingForEncoder)
        row.stepLabel->setText(QStringLiteral("Connect the next encoder."));
    if (working) {
        const SeriesProgress &progress = row.slot->progress();
        row.verdictLabel->clear();
        row.verdictLabel->setStyleSheet(QString());
        // A step number of 0 shows the bare step name. Number 2 of 5 with "Reading back" gives
        // "Step 2 of 5: Reading back", with the bar at 2 of 5.
        row.stepLabel->setText(
            progress.number > 0
                ? QStringLiteral("Step %1 of %2: %3").arg(progress.number).arg(progress.count).arg(progress.step)
                : progress.step);
        row.progressBar->setRange(0, progress.count);
        row.progressBar->setValue(progress.number);
        // Milliseconds are shown as seconds with one decimal: 12340 gives "Elapsed: 12.3 s".
        row.elapsedLabel->setText(
            QStringLiteral("Elapsed: %1 s")
                .arg(QString::number(static_cast<double>(row.slot->elapsedMs()) / 1000.0, 'f', 1)));
    }
    // Translated on each refresh because the texts above are set in English every time.
    TranslateWindowTexts(this, GangWindowTexts());
}

void GangWindow::showState()
{
    startButton->setText(running ? QStringLiteral("Stop series") : QStringLiteral("Start series"));
    // While running, Stop is enabled only once no worker runs; while stopped, Start needs a set
    // and at least one kit.
    startButton->setEnabled(running ? !anyWorking() : chosenSet.has_value() && !rows.empty());
    chooseSetButton->setEnabled(!running);
    operatorEdit->setEnabled(!running);
    batchEdit->setEnabled(!running);
    QString step;
    if (rows.empty())
        step = QStringLiteral("No kit is listed: plug in the kits, then open this window again.");
    else if (running)
        step = QStringLiteral("Type or scan each encoder's serial number beside its kit, then Enter.");
    else
        step = chosenSet ? QStringLiteral("Press Start series.") : QStringLiteral("Choose a set.");
    // A notice stands in for the step hint until it is cleared; a successful load, a start and a
    // stop each clear it.
    noticeLabel->setText(notice.isEmpty() ? step : notice);
    countersLabel->setText(
        QStringLiteral("Done %1   Passed %2   Failed %3").arg(counters.done).arg(counters.passed).arg(counters.failed));
    for (const GangRow &row : rows)
        showRow(row);
    TranslateWindowTexts(this, GangWindowTexts());
}

// Rebuilds every text through showState, which translates for the language now selected.
void GangWindow::retranslate()
{
    showState();
}

void GangWindow::closeEvent(QCloseEvent *event)
{
    // A worker's encoder is never left without its verdict and record.
    if (anyWorking()) {
        notice = QStringLiteral("Wait until every kit has finished.");
        showState();
        event->ignore();
        return;
    }
    // Closing a running window with no worker stops the run first, so the probes let go and
    // afterStop hands the kits back.
    if (running) {
        stopRun();
        showState();
    }
    event->accept();
}

void GangWindow::stopRun()
{
    // The probes let go of the kits before the main window takes them back.
    for (GangRow &row : rows)
        row.slot->stopWatching();
    // running is false and the timer is stopped before afterStop runs.
    running = false;
    elapsedTimer->stop();
    if (afterStop)
        afterStop();
}

namespace {
// The program's one gang window, owned through this pointer; ShowGangWindow and CloseGangWindow
// delete it.
GangWindow *programGang = nullptr;
} // namespace

void ShowGangWindow(const QStringList &kitSerials, const std::function<void(GangWindow &)> &setUp)
{
    // A hidden window with no worker is replaced, so a new kit list takes effect. A shown or
    // working window is reused, and kitSerials is then not used.
    if (programGang != nullptr && !programGang->anyWorking() && programGang->isHidden()) {
        delete programGang;
        programGang = nullptr;
    }
    if (programGang == nullptr) {
        // Closing this window alone does not end the application.
        programGang = new GangWindow(ProgramRecordStore(), kitSerials);
        programGang->setAttribute(Qt::WA_QuitOnClose, false);
        // setUp runs before sizing, placing and translating, so the options and callbacks it sets
        // are in place for the first showState that follows.
        if (setUp)
            setUp(*programGang);
        programGang->adjustSize();
        // Placed beside the main window only when that window is visible on a screen; otherwise
        // the system places it.
        if (Form1 != nullptr && Form1->isVisible() && Form1->screen() != nullptr) {
            const QRect place = PlaceBesideTool(Form1->frameGeometry(), programGang->frameGeometry().size(),
                                                Form1->screen()->availableGeometry());
            programGang->move(place.topLeft());
        }
        programGang->retranslate();
    }
    programGang->show();
    programGang->raise();
    programGang->activateWindow();
}

GangWindow *OpenGangWindow()
{
    return programGang;
}

void CloseGangWindow()
{
    // Deletes the window whether or not workers run, unlike ShowGangWindow's replacement; with no
    // window, deleting null does nothing.
    delete programGang;
    programGang = nullptr;
}

void RetranslateGangWindow()
{
    if (programGang != nullptr)
        programGang->retranslate();
}

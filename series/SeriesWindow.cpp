/*
 * Builds the series set-up window around a SeriesRun and the program's record store, and keeps one
 * such window and one records dialog for the program. The technician chooses a parameter set file
 * and fills in operator, batch and a serial pattern with its next counter, which are kept in
 * QSettings. Start series starts the run and a timer that calls its poll. The run reports back
 * through its changed hook, which writes a certificate when one is due and then redraws everything
 * in showState. showState turns the run's state, notice, outcome and counters into enabled widgets
 * and texts, translates them and paints at once, because the set-up blocks the event loop. A
 * second timer keeps trying to open the store while another program holds its file.
 */
#include "series/SeriesWindow.h"

#include "window/BuildSettings.h"
#include "records/OutboxCourier.h"
#include "records/ProgramRecords.h"
#include "records/RecordReports.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "series/SeriesTexts.h"
#include "window/Language.h"
#include "series/SerialPattern.h"
#include "window/Form1.h"
#include "window/PaintNow.h"
#include "window/WindowBeside.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Every call opens the same organization and application scope, so the constructor's reads and
// rememberSerialSettings's writes of the keys below reach one store.
QSettings SeriesSettings()
{
    return QSettings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"));
}
const QString OperatorRequiredKey = QStringLiteral("series/operatorRequired");
const QString SerialPatternKey = QStringLiteral("series/serialPattern");
const QString NextNumberKey = QStringLiteral("series/nextSerialNumber");
} // namespace

// The run gets the same store by reference, so the window's record lines and the run's records
// concern the same file.
SeriesWindow::SeriesWindow(RecordStore &store, QWidget *parent) : QWidget(parent), run(store), store(store)
{
    setWindowTitle(QStringLiteral("Series set-up"));
    chooseSetButton = new QPushButton(QStringLiteral("Choose set..."), this);
    // Follows the language until a set is chosen; then it shows the set's
    // name or file as the user gave it (loadSet keeps it from translation).
    setLabel = new QLabel(QStringLiteral("No set chosen"), this);
    operatorEdit = new QLineEdit(this);
    operatorEdit->setPlaceholderText(QStringLiteral("optional"));
    operatorRequiredBox = new QCheckBox(QStringLiteral("required"), this);
    batchEdit = new QLineEdit(this);
    batchEdit->setPlaceholderText(QStringLiteral("batch or work order (optional)"));
    serialPatternEdit = new QLineEdit(this);
    serialPatternEdit->setPlaceholderText(QStringLiteral("e.g. RK40-##### (optional)"));
    nextNumberBox = new QSpinBox(this);
    // QSpinBox clamps to this range, so a stored counter above 999999999 comes back as 999999999.
    nextNumberBox->setRange(0, 999999999);
    {
        // Read once at construction. A workstation with nothing stored starts with required off,
        // an empty pattern and the next number 1.
        const QSettings settings = SeriesSettings();
        operatorRequiredBox->setChecked(settings.value(OperatorRequiredKey, false).toBool());
        serialPatternEdit->setText(settings.value(SerialPatternKey).toString());
        nextNumberBox->setValue(settings.value(NextNumberKey, 1).toInt());
    }
    startButton = new QPushButton(QStringLiteral("Start series"), this);
    // Stays off until showState finds a chosen set or a running series.
    startButton->setEnabled(false);
    stepLabel = new QLabel(this);
    stepLabel->setWordWrap(true);
    serialEdit = new QLineEdit(this);
    // showState enables it only while the run waits for a serial.
    serialEdit->setEnabled(false);
    repeatButton = new QPushButton(QStringLiteral("Set up again"), this);
    skipButton = new QPushButton(QStringLiteral("Skip"), this);
    powerCycledButton = new QPushButton(QStringLiteral("Done"), this);
    progressLabel = new QLabel(this);
    progressBar = new QProgressBar(this);
    progressBar->setTextVisible(false);
    elapsedLabel = new QLabel(this);
    verdictLabel = new QLabel(this);
    verdictLabel->setAlignment(Qt::AlignCenter);
    QFont large = verdictLabel->font();
    large.setPointSize(48);
    large.setBold(true);
    verdictLabel->setFont(large);
    reasonLabel = new QLabel(this);
    reasonLabel->setWordWrap(true);
    countersLabel = new QLabel(this);
    recordsLabel = new QLabel(this);
    recordsLabel->setWordWrap(true);
    recordsButton = new QPushButton(QStringLiteral("Records..."), this);
    certificateCheck = new QCheckBox(QStringLiteral("PDF certificate after each PASS"), this);
    // Certificates go to a fixed subfolder of the user's documents; writeCertificate makes the
    // folder when it writes the first one.
    certificateFolder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/encoder-certificates");
    pollTimer = new QTimer(this);
    // The timer only starts with a series and stops with it; each timeout is one poll of the run.
    pollTimer->setInterval(PollMilliseconds);

    auto *form = new QGridLayout;
    form->addWidget(chooseSetButton, 0, 0);
    form->addWidget(setLabel, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Operator:"), this), 1, 0);
    auto *operatorRow = new QHBoxLayout;
    operatorRow->addWidget(operatorEdit, 1);
    operatorRow->addWidget(operatorRequiredBox);
    form->addLayout(operatorRow, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Batch:"), this), 2, 0);
    form->addWidget(batchEdit, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Serial pattern:"), this), 3, 0);
    auto *patternRow = new QHBoxLayout;
    patternRow->addWidget(serialPatternEdit, 1);
    patternRow->addWidget(new QLabel(QStringLiteral("next:"), this));
    patternRow->addWidget(nextNumberBox);
    form->addLayout(patternRow, 3, 1);
    form->addWidget(startButton, 4, 0);
    form->addWidget(recordsButton, 4, 1, Qt::AlignRight);
    form->addWidget(new QLabel(QStringLiteral("Serial number:"), this), 5, 0);
    form->addWidget(serialEdit, 5, 1);
    auto *repeatRow = new QHBoxLayout;
    repeatRow->addWidget(repeatButton);
    repeatRow->addWidget(skipButton);
    repeatRow->addWidget(powerCycledButton);
    repeatRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(stepLabel);
    layout->addLayout(repeatRow);
    layout->addWidget(progressLabel);
    layout->addWidget(progressBar);
    layout->addWidget(elapsedLabel);
    layout->addWidget(verdictLabel);
    layout->addWidget(reasonLabel);
    layout->addWidget(countersLabel);
    layout->addWidget(recordsLabel);
    layout->addWidget(certificateCheck);
    resize(520, 520);

    // The certificate is written before the redraw so that certificateNote is already set when
    // showState adds it to a PASS.
    run.changed = [this] {
        writeCertificate();
        showState();
    };
    connect(chooseSetButton, &QPushButton::clicked, this, &SeriesWindow::chooseSet);
    connect(startButton, &QPushButton::clicked, this, &SeriesWindow::startOrStop);
    connect(serialEdit, &QLineEdit::returnPressed, this, &SeriesWindow::enterSerial);
    // Each change to the three serial settings is saved at once; the operator's name and the batch
    // are not kept.
    connect(operatorRequiredBox, &QCheckBox::toggled, this, [this] { rememberSerialSettings(); });
    connect(serialPatternEdit, &QLineEdit::editingFinished, this, [this] { rememberSerialSettings(); });
    connect(nextNumberBox, &QSpinBox::valueChanged, this, [this] { rememberSerialSettings(); });
    // Set up again and Skip answer the run's repeat question; Done tells it the technician has
    // power-cycled the encoder.
    connect(repeatButton, &QPushButton::clicked, this, [this] { run.confirmRepeat(true); });
    connect(skipButton, &QPushButton::clicked, this, [this] { run.confirmRepeat(false); });
    connect(powerCycledButton, &QPushButton::clicked, this, [this] { run.powerCycled(); });
    // exec makes the dialog modal over this window; it is a local object and goes when the lambda
    // returns.
    connect(recordsButton, &QPushButton::clicked, this, [this] {
        RecordsDialog dialog(this->store, this);
        dialog.exec();
    });
    // Sending to the server is the courier's, on its own thread: the poll
    // never waits for the server or for the records file.
    connect(pollTimer, &QTimer::timeout, this, [this] { run.poll(); });
    // The words on the records waiting for the server follow the courier's
    // count; they show only after a verdict, and in no other state may a
    // refresh touch the window (it would clear a serial being typed).
    if (OutboxCourier *courier = store.deliveringCourier())
        connect(courier, &OutboxCourier::waitingChanged, this, [this] {
            if (run.state() == SeriesState::WaitingForSwap)
                showState();
        });
    // openStore starts this timer only while the store's file is busy. It stops when the store
    // opens, on any other failure, and when a series starts.
    storeRetryTimer = new QTimer(this);
    storeRetryTimer->setInterval(StoreRetryMilliseconds);
    connect(storeRetryTimer, &QTimer::timeout, this, &SeriesWindow::openStore);
    showState();
}

// Clearing the hook first means no call from the run can reach writeCertificate or showState once
// this window is being torn down.
SeriesWindow::~SeriesWindow() { run.changed = nullptr; }

// Any read or parse error appears in the step line, and the set chosen before stays chosen. The
// set is parsed for this tool's variant. On success the label shows the set's name, or the file's
// path when the name is empty, and the property keeps that text out of translation.
bool SeriesWindow::loadSet(const QString &fileName)
{
    const SetFileReadResult read = ReadParameterSetFile(fileName);
    if (!read.text) {
        stepLabel->setText(read.error);
        return false;
    }
    const SetParseResult parsed = ParseParameterSet(*read.text, ToolVariant);
    if (!parsed.set) {
        stepLabel->setText(parsed.error);
        return false;
    }
    chosenSet = parsed.set;
    setLabel->setProperty(KeepsItsTextProperty, true);
    setLabel->setText(parsed.set->name.isEmpty() ? fileName : parsed.set->name);
    showState();
    return true;
}

// The dialog's title and filter are translated by hand before it opens. A cancelled dialog gives
// an empty name and changes nothing.
void SeriesWindow::chooseSet()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const bool italian = ItalianSelected();
    const QString fileName = QFileDialog::getOpenFileName(
        this, TranslatedText(QStringLiteral("Choose set"), SeriesWindowTexts(), italian), folder,
        TranslatedText(QStringLiteral("Parameter sets (*.json)"), SeriesWindowTexts(), italian));
    if (!fileName.isEmpty())
        loadSet(fileName);
}

// The pattern is stored trimmed, the same way enterSerial and proposeSerial read it.
void SeriesWindow::rememberSerialSettings()
{
    QSettings settings = SeriesSettings();
    settings.setValue(OperatorRequiredKey, operatorRequiredBox->isChecked());
    settings.setValue(SerialPatternKey, serialPatternEdit->text().trimmed());
    settings.setValue(NextNumberKey, nextNumberBox->value());
}

// The run sets the encoder up inside serialEntered, so a rise in done means a verdict was reached
// for this serial. A refused serial or the repeat question leaves done as it was, and the counter
// with it.
void SeriesWindow::enterSerial()
{
    const int doneBefore = run.counters().done;
    const QString entered = serialEdit->text().trimmed();
    run.serialEntered(entered);
    // A serial of the pattern that was set up moves the counter past it.
    if (run.counters().done > doneBefore) {
        // The counter only moves forward: if the serial's counter is 12 and next shows 7, next
        // becomes 13, while a counter of 3 leaves it at 7.
        const std::optional<int> counter = CounterInSerial(serialPatternEdit->text().trimmed(), entered);
        if (counter && *counter >= nextNumberBox->value())
            nextNumberBox->setValue(*counter + 1);
    }
}

// When the pattern gives no serial, the field stays as showState left it, which is cleared.
void SeriesWindow::proposeSerial()
{
    const QString proposal = SerialFromPattern(serialPatternEdit->text().trimmed(), nextNumberBox->value());
    if (proposal.isEmpty())
        return;
    // Enter takes it; a scanned or typed serial replaces it.
    serialEdit->setText(proposal);
    serialEdit->selectAll();
}

// One button both starts and stops, depending on whether the run is idle. A start needs a chosen
// set, and a name when the workstation requires one. A refused start leaves its reason in the
// run's notice.
void SeriesWindow::startOrStop()
{
    if (run.state() == SeriesState::Idle) {
        if (!chosenSet)
            return;
        if (operatorRequiredBox->isChecked() && operatorEdit->text().trimmed().isEmpty()) {
            stepLabel->setText(QStringLiteral("Type the operator's name: this workstation requires it."));
            operatorEdit->setFocus();
            return;
        }
        if (!run.start(*chosenSet, operatorEdit->text(), batchEdit->text()))
            return;
        // The run has now checked the store itself, so the retry timer is stopped. The immediate
        // poll shows the first state without waiting one timer period.
        storeRetryTimer->stop();
        pollTimer->start();
        run.poll();
    } else {
        // The timer stops before the run does, so no poll reaches a run that has just been
        // stopped.
        pollTimer->stop();
        run.stop();
    }
}

// Every widget's enabled state, visibility and text is derived from the run here, so a call in any
// state leaves the window consistent. It is called by the run's hook, by store changes and by
// retranslation.
void SeriesWindow::showState()
{
    const SeriesState state = run.state();
    const bool running = state != SeriesState::Idle;
    startButton->setText(running ? QStringLiteral("Stop series") : QStringLiteral("Start series"));
    startButton->setEnabled(running || chosenSet.has_value());
    chooseSetButton->setEnabled(!running);
    operatorEdit->setEnabled(!running);
    operatorRequiredBox->setEnabled(!running);
    batchEdit->setEnabled(!running);
    serialPatternEdit->setEnabled(!running);
    // The counter follows the serials set up; it is typed before the start.
    nextNumberBox->setEnabled(!running);
    serialEdit->setEnabled(state == SeriesState::WaitingForSerial);
    repeatButton->setVisible(state == SeriesState::ConfirmRepeat);
    skipButton->setVisible(state == SeriesState::ConfirmRepeat);
    powerCycledButton->setVisible(run.waitsForPowerCycle());

    QString step;
    switch (state) {
    case SeriesState::Idle:
        if (!run.notice().isEmpty())
            break; // why it stopped or cannot start says what to do
        step = chosenSet ? QStringLiteral("Press Start series.") : QStringLiteral("Choose a set.");
        break;
    case SeriesState::WaitingForEncoder:
        step = QStringLiteral("Connect the next encoder.");
        break;
    case SeriesState::WaitingForSerial:
        step = QStringLiteral("Type or scan the serial number, then Enter.");
        // Clearing and proposing here is why no other refresh may run in this state: each call
        // wipes whatever is being typed.
        serialEdit->clear();
        proposeSerial();
        serialEdit->setFocus();
        break;
    case SeriesState::SettingUp:
        step = QStringLiteral("Setting up %1: leave the encoder connected.").arg(run.pendingSerial());
        break;
    case SeriesState::ConfirmRepeat:
        // In this state the step line shows only the run's notice, if there is one.
        step = QString();
        break;
    case SeriesState::WaitingForSwap:
        step = QStringLiteral("Remove the encoder (or switch it off) for the next one.");
        break;
    case SeriesState::Configuring:
        step = run.waitsForPowerCycle() ? QStringLiteral("Switch the encoder off and on, then press Done.")
                                        : QStringLiteral("Configuring the interpolator...");
        break;
    case SeriesState::Calibrating:
        step = QStringLiteral("Calibrating...");
        break;
    }
    // A notice goes before the step, for example a note on a refused serial followed by the prompt
    // to type the serial again.
    if (!run.notice().isEmpty())
        step = step.isEmpty() ? run.notice() : run.notice() + QLatin1Char(' ') + step;
    stepLabel->setText(step);

    const std::optional<SeriesOutcome> &outcome = run.lastOutcome();
    // A series stopped because its record could not be stored still shows that encoder's FAIL.
    const bool stoppedWithoutRecord = outcome && state == SeriesState::Idle && !outcome->recordProblem.isEmpty();
    // The verdict shows while the encoder waits to be removed, or after a stop caused by a record
    // that was not stored. In every other state the verdict area is cleared and the records line
    // shows any store problem instead.
    if (outcome && (state == SeriesState::WaitingForSwap || stoppedWithoutRecord)) {
        verdictLabel->setText(outcome->passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
        verdictLabel->setStyleSheet(outcome->passed ? QStringLiteral("color: white; background: #1b8a3a;")
                                                    : QStringLiteral("color: white; background: #b3261e;"));
        reasonLabel->setText(outcome->passed ? outcome->serialNumber
                                             : QStringLiteral("%1: %2").arg(outcome->serialNumber, outcome->reason));
        if (!outcome->recordProblem.isEmpty())
            recordsLabel->setText(QStringLiteral("Record NOT stored: %1").arg(outcome->recordProblem));
        else if (const int waiting = store.hasServer() ? store.pendingCount() : 0; waiting > 0)
            recordsLabel->setText(
                QStringLiteral("Record stored on this workstation; %1 waiting for the server.").arg(waiting));
        else
            recordsLabel->setText(QStringLiteral("Record stored."));
        // The note is set by writeCertificate for this outcome and stays across later redraws of
        // the same outcome.
        if (outcome->passed && !certificateNote.isEmpty())
            recordsLabel->setText(recordsLabel->text() + QLatin1Char(' ') + certificateNote);
    } else {
        verdictLabel->clear();
        verdictLabel->setStyleSheet(QString());
        reasonLabel->clear();
        recordsLabel->setText(storeProblem);
    }
    const SeriesCounters counters = run.counters();
    countersLabel->setText(QStringLiteral("Done %1   Passed %2   Failed %3").arg(counters.done).arg(counters.passed).arg(counters.failed));
    // The texts above are set in English and turned into the chosen language here, in one pass
    // over the window.
    TranslateWindowTexts(this, SeriesWindowTexts());
    // After the pass: the bar repaints the window at once when it moves, so
    // every text must be in the chosen language by then.
    showProgress();
    // The set-up blocks the window: what it shows now must reach the screen first.
    PaintNow();
}

// Redrawing from the run's state also translates, because showState ends by translating the
// window.
void SeriesWindow::retranslate()
{
    showState();
}

// These widgets only show during the blocking set-up. Their texts are formatted and translated
// here, after the window's own translation pass, using the run's progress.
void SeriesWindow::showProgress()
{
    const bool settingUp = run.state() == SeriesState::SettingUp;
    progressLabel->setVisible(settingUp);
    progressBar->setVisible(settingUp);
    elapsedLabel->setVisible(settingUp);
    if (!settingUp)
        return;
    const SeriesProgress &progress = run.progress();
    const auto chosen = [](const QString &text) {
        return TranslatedText(text, SeriesWindowTexts(), ItalianSelected());
    };
    // No total until the encoder's read shows what must be written.
    progressLabel->setText(
        chosen(progress.count > 0
                   ? QStringLiteral("Step %1 of %2: %3").arg(progress.number).arg(progress.count).arg(progress.step)
                   : QStringLiteral("Step %1: %2").arg(progress.number).arg(progress.step)));
    // Seconds with the language's decimal mark ("6.9 s", "6,9 s").
    const QLocale numbers(ItalianSelected() ? QLocale::Italian : QLocale::English);
    // Milliseconds become seconds with one decimal: 6949 ms is 6.949 s, shown as 6.9 or 6,9.
    elapsedLabel->setText(chosen(QStringLiteral("Elapsed: %1 s")
                                     .arg(numbers.toString(static_cast<double>(progress.elapsedMs) / 1000.0, 'f', 1))));
    // A bar without a length says work without promising one.
    progressBar->setRange(0, progress.count);
    progressBar->setValue(progress.count > 0 ? progress.number : 0);
}

// This runs on every change from the run but acts once per outcome: the record id seen last is
// remembered, so later changes with the same outcome neither rewrite the file nor clear the note.
// Only a PASS whose record was stored, with the box ticked, gets a file. The file name joins the
// serial, made fit for a file name, and the record's UTC time in the form yyyyMMddTHHmmssZ.
void SeriesWindow::writeCertificate()
{
    const std::optional<SeriesOutcome> &outcome = run.lastOutcome();
    if (!outcome || outcome->record.recordId == certifiedRecordId)
        return;
    certifiedRecordId = outcome->record.recordId;
    certificateNote.clear();
    if (!outcome->passed || !outcome->recordProblem.isEmpty() || !certificateCheck->isChecked())
        return;
    QString error;
    const QString fileName = QStringLiteral("%1/certificate-%2-%3.pdf")
                                 .arg(certificateFolder, ReportFileNamePart(outcome->record.serialNumber),
                                      outcome->record.timeUtc.toString(QStringLiteral("yyyyMMddTHHmmssZ")));
    // mkpath also returns true when the folder already exists, so only a folder that cannot be
    // made is reported.
    if (!QDir().mkpath(certificateFolder))
        certificateNote =
            QStringLiteral("Certificate NOT written: the folder %1 cannot be made.").arg(certificateFolder);
    else if (!WriteSetUpCertificate(outcome->record, fileName, &error))
        certificateNote = QStringLiteral("Certificate NOT written: %1").arg(error);
    else
        certificateNote = QStringLiteral("Certificate: %1").arg(fileName);
}

// If the store is already open, there is nothing left to retry. A failure while the store's file
// is busy shows the store's own message. Any other failure is shown after "Records cannot be
// stored".
void SeriesWindow::openStore()
{
    if (store.isOpen()) {
        storeRetryTimer->stop();
        return;
    }
    QString error;
    if (store.open(&error)) {
        storeRetryTimer->stop();
        storeProblem.clear();
    } else {
        storeProblem = store.fileWasBusy() ? error : QStringLiteral("Records cannot be stored: %1").arg(error);
        // Another program's lock passes: keep trying. Anything else waits for Start series.
        if (store.fileWasBusy())
            storeRetryTimer->start();
        else
            storeRetryTimer->stop();
    }
    showState();
}

namespace {
// The program has one series window and one records dialog, made on first show and kept until
// CloseSeriesWindow. Each is placed beside the tool and clear of the other.
SeriesWindow *programWindow = nullptr;
RecordsDialog *programRecords = nullptr;

// A window opened from the tool goes beside it, not over its marks; the
// tool moves to the screen's edge when that makes room.
void PlaceBesideTheTool(QWidget *window, const std::vector<QRect> &taken)
{
    // Without a visible main window on a screen, the window keeps the place Qt gives it.
    if (Form1 == nullptr || !Form1->isVisible() || Form1->screen() == nullptr)
        return;
    const QRect tool = Form1->frameGeometry();
    // The frame's size minus the client size is the frame's border. It is added to the new
    // window's size so the placement allows for its frame too: an 800x600 frame around a 780x570
    // client adds 20x30.
    const QSize frameMargins = tool.size() - Form1->size();
    const PlacesBeside places =
        PlaceBesideToolMovingIt(tool, window->size() + frameMargins, Form1->screen()->availableGeometry(), taken);
    if (places.tool != tool.topLeft())
        Form1->move(places.tool);
    window->move(places.window.topLeft());
}

} // namespace

// The first call builds the window, opens the store (a busy file starts the retries), places the
// window and translates it. Later calls only bring it to the front. A server problem is shown only
// when the store did open, and it stays until the next redraw replaces the records line.
void ShowSeriesWindow()
{
    if (programWindow == nullptr) {
        RecordStore &store = ProgramRecordStore();
        programWindow = new SeriesWindow(store);
        // Closing the main window still ends the tool.
        programWindow->setAttribute(Qt::WA_QuitOnClose, false);
        programWindow->openStore();
        if (store.isOpen() && !ProgramRecordServerProblem().isEmpty())
            programWindow->recordsLabel->setText(ProgramRecordServerProblem());
        std::vector<QRect> taken;
        if (programRecords != nullptr && programRecords->isVisible())
            taken.push_back(programRecords->frameGeometry());
        PlaceBesideTheTool(programWindow, taken);
        TranslateWindowTexts(programWindow, SeriesWindowTexts());
    }
    programWindow->show();
    programWindow->raise();
    programWindow->activateWindow();
}

// The store is opened only if it is not open yet. The dialog is refreshed on every show, so it
// lists records stored since it was last open.
void ShowRecordsWindow()
{
    if (programRecords == nullptr) {
        RecordStore &store = ProgramRecordStore();
        // A store that does not open says so through the page's own read.
        QString error;
        if (!store.isOpen())
            store.open(&error);
        programRecords = new RecordsDialog(store);
        programRecords->setAttribute(Qt::WA_QuitOnClose, false);
        std::vector<QRect> taken;
        if (programWindow != nullptr && programWindow->isVisible())
            taken.push_back(programWindow->frameGeometry());
        PlaceBesideTheTool(programRecords, taken);
    }
    programRecords->refresh();
    programRecords->show();
    programRecords->raise();
    programRecords->activateWindow();
}

// Null until the first ShowSeriesWindow and again after CloseSeriesWindow.
SeriesWindow *OpenSeriesWindow()
{
    return programWindow;
}

// Null until the first ShowRecordsWindow and again after CloseSeriesWindow.
RecordsDialog *OpenRecordsWindow()
{
    return programRecords;
}

// Both pointers are cleared after deletion, so a later show builds new windows instead of using
// deleted ones.
void CloseSeriesWindow()
{
    delete programRecords;
    programRecords = nullptr;
    delete programWindow;
    programWindow = nullptr;
}

// A window made later is translated when it is built, so only an existing window needs this.
void RetranslateSeriesWindow()
{
    if (programWindow != nullptr)
        programWindow->retranslate();
}

#include "series/SeriesWindow.h"

#include "window/BuildSettings.h"
#include "records/RecordServerChoice.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "series/SeriesTexts.h"
#include "window/Language.h"
#include "series/SerialPattern.h"
#include "window/Form1.h"
#include "window/PaintNow.h"
#include "window/WindowBeside.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QSettings SeriesSettings()
{
    return QSettings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"));
}
const QString OperatorRequiredKey = QStringLiteral("series/operatorRequired");
const QString SerialPatternKey = QStringLiteral("series/serialPattern");
const QString NextNumberKey = QStringLiteral("series/nextSerialNumber");
} // namespace

SeriesWindow::SeriesWindow(RecordStore &store, QWidget *parent) : QWidget(parent), run(store), store(store)
{
    setWindowTitle(QStringLiteral("Series set-up"));
    chooseSetButton = new QPushButton(QStringLiteral("Choose set..."), this);
    setLabel = new QLabel(QStringLiteral("No set chosen"), this);
    // The set's name or file as the user gave it.
    setLabel->setProperty(KeepsItsTextProperty, true);
    operatorEdit = new QLineEdit(this);
    operatorEdit->setPlaceholderText(QStringLiteral("optional"));
    operatorRequiredBox = new QCheckBox(QStringLiteral("required"), this);
    batchEdit = new QLineEdit(this);
    batchEdit->setPlaceholderText(QStringLiteral("batch or work order (optional)"));
    serialPatternEdit = new QLineEdit(this);
    serialPatternEdit->setPlaceholderText(QStringLiteral("e.g. RK40-##### (optional)"));
    nextNumberBox = new QSpinBox(this);
    nextNumberBox->setRange(0, 999999999);
    {
        const QSettings settings = SeriesSettings();
        operatorRequiredBox->setChecked(settings.value(OperatorRequiredKey, false).toBool());
        serialPatternEdit->setText(settings.value(SerialPatternKey).toString());
        nextNumberBox->setValue(settings.value(NextNumberKey, 1).toInt());
    }
    startButton = new QPushButton(QStringLiteral("Start series"), this);
    startButton->setEnabled(false);
    stepLabel = new QLabel(this);
    stepLabel->setWordWrap(true);
    serialEdit = new QLineEdit(this);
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
    pollTimer = new QTimer(this);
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
    resize(520, 520);

    run.changed = [this] { showState(); };
    connect(chooseSetButton, &QPushButton::clicked, this, &SeriesWindow::chooseSet);
    connect(startButton, &QPushButton::clicked, this, &SeriesWindow::startOrStop);
    connect(serialEdit, &QLineEdit::returnPressed, this, &SeriesWindow::enterSerial);
    connect(operatorRequiredBox, &QCheckBox::toggled, this, [this] { rememberSerialSettings(); });
    connect(serialPatternEdit, &QLineEdit::editingFinished, this, [this] { rememberSerialSettings(); });
    connect(nextNumberBox, &QSpinBox::valueChanged, this, [this] { rememberSerialSettings(); });
    connect(repeatButton, &QPushButton::clicked, this, [this] { run.confirmRepeat(true); });
    connect(skipButton, &QPushButton::clicked, this, [this] { run.confirmRepeat(false); });
    connect(powerCycledButton, &QPushButton::clicked, this, [this] { run.powerCycled(); });
    connect(recordsButton, &QPushButton::clicked, this, [this] {
        RecordsDialog dialog(this->store, this);
        dialog.exec();
    });
    connect(pollTimer, &QTimer::timeout, this, [this] {
        run.poll();
        // Records kept while the server was away go as soon as it is back,
        // and the window stops counting them as waiting.
        if (this->store.sendPending() > 0)
            showState();
    });
    showState();
}

SeriesWindow::~SeriesWindow() { run.changed = nullptr; }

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

void SeriesWindow::rememberSerialSettings()
{
    QSettings settings = SeriesSettings();
    settings.setValue(OperatorRequiredKey, operatorRequiredBox->isChecked());
    settings.setValue(SerialPatternKey, serialPatternEdit->text().trimmed());
    settings.setValue(NextNumberKey, nextNumberBox->value());
}

void SeriesWindow::enterSerial()
{
    const int doneBefore = run.counters().done;
    const QString entered = serialEdit->text().trimmed();
    run.serialEntered(entered);
    // A serial of the pattern that was set up moves the counter past it.
    if (run.counters().done > doneBefore) {
        const std::optional<int> counter = CounterInSerial(serialPatternEdit->text().trimmed(), entered);
        if (counter && *counter >= nextNumberBox->value())
            nextNumberBox->setValue(*counter + 1);
    }
}

void SeriesWindow::proposeSerial()
{
    const QString proposal = SerialFromPattern(serialPatternEdit->text().trimmed(), nextNumberBox->value());
    if (proposal.isEmpty())
        return;
    // Enter takes it; a scanned or typed serial replaces it.
    serialEdit->setText(proposal);
    serialEdit->selectAll();
}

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
        run.start(*chosenSet, operatorEdit->text(), batchEdit->text());
        pollTimer->start();
        run.poll();
    } else {
        pollTimer->stop();
        run.stop();
    }
}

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
        step = chosenSet ? QStringLiteral("Press Start series.") : QStringLiteral("Choose a set.");
        break;
    case SeriesState::WaitingForEncoder:
        step = QStringLiteral("Connect the next encoder.");
        break;
    case SeriesState::WaitingForSerial:
        step = QStringLiteral("Type or scan the serial number, then Enter.");
        serialEdit->clear();
        proposeSerial();
        serialEdit->setFocus();
        break;
    case SeriesState::SettingUp:
        step = QStringLiteral("Setting up %1: leave the encoder connected.").arg(run.pendingSerial());
        break;
    case SeriesState::ConfirmRepeat:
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
    if (!run.notice().isEmpty())
        step = step.isEmpty() ? run.notice() : run.notice() + QLatin1Char(' ') + step;
    stepLabel->setText(step);

    const std::optional<SeriesOutcome> &outcome = run.lastOutcome();
    if (outcome && state == SeriesState::WaitingForSwap) {
        verdictLabel->setText(outcome->passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
        verdictLabel->setStyleSheet(outcome->passed ? QStringLiteral("color: white; background: #1b8a3a;")
                                                    : QStringLiteral("color: white; background: #b3261e;"));
        reasonLabel->setText(outcome->passed ? outcome->serialNumber
                                             : QStringLiteral("%1: %2").arg(outcome->serialNumber, outcome->reason));
        if (!outcome->recordProblem.isEmpty())
            recordsLabel->setText(QStringLiteral("Record NOT stored: %1").arg(outcome->recordProblem));
        else if (store.hasServer() && store.pendingCount() > 0)
            recordsLabel->setText(QStringLiteral("Record stored on this workstation; %1 waiting for the server.").arg(store.pendingCount()));
        else
            recordsLabel->setText(QStringLiteral("Record stored."));
    } else {
        verdictLabel->clear();
        verdictLabel->setStyleSheet(QString());
        reasonLabel->clear();
        recordsLabel->clear();
    }
    const SeriesCounters counters = run.counters();
    countersLabel->setText(QStringLiteral("Done %1   Passed %2   Failed %3").arg(counters.done).arg(counters.passed).arg(counters.failed));
    showProgress();
    TranslateWindowTexts(this, SeriesWindowTexts());
    // The set-up blocks the window: what it shows now must reach the screen first.
    PaintNow();
}

void SeriesWindow::retranslate()
{
    showState();
}

void SeriesWindow::showProgress()
{
    const bool settingUp = run.state() == SeriesState::SettingUp;
    progressLabel->setVisible(settingUp);
    progressBar->setVisible(settingUp);
    elapsedLabel->setVisible(settingUp);
    if (!settingUp)
        return;
    const SeriesProgress &progress = run.progress();
    progressLabel->setText(
        QStringLiteral("Step %1 of %2: %3").arg(progress.number).arg(progress.count).arg(progress.step));
    progressBar->setRange(0, progress.count);
    progressBar->setValue(progress.number);
    elapsedLabel->setText(
        QStringLiteral("Elapsed: %1 s").arg(QString::number(static_cast<double>(progress.elapsedMs) / 1000.0, 'f', 1)));
}

namespace {
std::unique_ptr<RecordStore> programStore;
QString programStoreProblem;
SeriesWindow *programWindow = nullptr;
RecordsDialog *programRecords = nullptr;

// A window opened from the tool goes beside it, not over its marks; the
// tool moves to the screen's edge when that makes room.
void PlaceBesideTheTool(QWidget *window, const std::vector<QRect> &taken)
{
    if (Form1 == nullptr || !Form1->isVisible() || Form1->screen() == nullptr)
        return;
    const QRect tool = Form1->frameGeometry();
    const QSize frameMargins = tool.size() - Form1->size();
    const PlacesBeside places = PlaceBesideToolMovingIt(tool, window->size() + frameMargins,
                                                        Form1->screen()->availableGeometry(), taken);
    if (places.tool != tool.topLeft())
        Form1->move(places.tool);
    window->move(places.window.topLeft());
}

// The store of the settings or --records, opened on first use; the series
// window and the records window share it.
RecordStore &ProgramRecordStore()
{
    if (!programStore) {
        const RecordServerChoice choice = ChooseRecordServer(RecordsCommandLineUrl());
        programStore = std::make_unique<RecordStore>(RecordStore::defaultLocalPath(), choice.server);
        QString error;
        if (!programStore->open(&error))
            programStoreProblem = error;
        else
            programStoreProblem = choice.error;
    }
    return *programStore;
}
} // namespace

void ShowSeriesWindow()
{
    if (programWindow == nullptr) {
        RecordStore &store = ProgramRecordStore();
        programWindow = new SeriesWindow(store);
        // Closing the main window still ends the tool.
        programWindow->setAttribute(Qt::WA_QuitOnClose, false);
        if (!programStoreProblem.isEmpty())
            programWindow->recordsLabel->setText(programStoreProblem);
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

void ShowRecordsWindow()
{
    if (programRecords == nullptr) {
        programRecords = new RecordsDialog(ProgramRecordStore());
        programRecords->setAttribute(Qt::WA_QuitOnClose, false);
        if (!programStoreProblem.isEmpty())
            programRecords->statusLine->setText(programStoreProblem);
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

SeriesWindow *OpenSeriesWindow()
{
    return programWindow;
}

RecordsDialog *OpenRecordsWindow()
{
    return programRecords;
}

void CloseSeriesWindow()
{
    delete programRecords;
    programRecords = nullptr;
    delete programWindow;
    programWindow = nullptr;
    programStore.reset();
    programStoreProblem.clear();
}

void RetranslateSeriesWindow()
{
    if (programWindow != nullptr)
        programWindow->retranslate();
}

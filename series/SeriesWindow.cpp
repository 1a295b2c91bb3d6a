#include "series/SeriesWindow.h"

#include "window/BuildSettings.h"
#include "records/RecordServerChoice.h"
#include "records/RecordStore.h"
#include "records/RecordsDialog.h"
#include "series/SeriesTexts.h"
#include "window/Language.h"

#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

SeriesWindow::SeriesWindow(RecordStore &store, QWidget *parent) : QWidget(parent), run(store), store(store)
{
    setWindowTitle(QStringLiteral("Series set-up"));
    chooseSetButton = new QPushButton(QStringLiteral("Choose set..."), this);
    setLabel = new QLabel(QStringLiteral("No set chosen"), this);
    // The set's name or file as the user gave it.
    setLabel->setProperty(KeepsItsTextProperty, true);
    operatorEdit = new QLineEdit(this);
    operatorEdit->setPlaceholderText(QStringLiteral("optional"));
    startButton = new QPushButton(QStringLiteral("Start series"), this);
    startButton->setEnabled(false);
    stepLabel = new QLabel(this);
    stepLabel->setWordWrap(true);
    serialEdit = new QLineEdit(this);
    serialEdit->setEnabled(false);
    repeatButton = new QPushButton(QStringLiteral("Set up again"), this);
    skipButton = new QPushButton(QStringLiteral("Skip"), this);
    powerCycledButton = new QPushButton(QStringLiteral("Done"), this);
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
    form->addWidget(operatorEdit, 1, 1);
    form->addWidget(startButton, 2, 0);
    form->addWidget(recordsButton, 2, 1, Qt::AlignRight);
    form->addWidget(new QLabel(QStringLiteral("Serial number:"), this), 3, 0);
    form->addWidget(serialEdit, 3, 1);
    auto *repeatRow = new QHBoxLayout;
    repeatRow->addWidget(repeatButton);
    repeatRow->addWidget(skipButton);
    repeatRow->addWidget(powerCycledButton);
    repeatRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(stepLabel);
    layout->addLayout(repeatRow);
    layout->addWidget(verdictLabel);
    layout->addWidget(reasonLabel);
    layout->addWidget(countersLabel);
    layout->addWidget(recordsLabel);
    resize(520, 420);

    run.changed = [this] { showState(); };
    connect(chooseSetButton, &QPushButton::clicked, this, &SeriesWindow::chooseSet);
    connect(startButton, &QPushButton::clicked, this, &SeriesWindow::startOrStop);
    connect(serialEdit, &QLineEdit::returnPressed, this, [this] { run.serialEntered(serialEdit->text()); });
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

void SeriesWindow::startOrStop()
{
    if (run.state() == SeriesState::Idle) {
        if (!chosenSet)
            return;
        run.start(*chosenSet, operatorEdit->text());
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
        serialEdit->setFocus();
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
    TranslateWindowTexts(this, SeriesWindowTexts());
}

void SeriesWindow::retranslate()
{
    showState();
}

namespace {
std::unique_ptr<RecordStore> programStore;
SeriesWindow *programWindow = nullptr;
} // namespace

void ShowSeriesWindow()
{
    if (programWindow == nullptr) {
        const RecordServerChoice choice = ChooseRecordServer(RecordsCommandLineUrl());
        programStore = std::make_unique<RecordStore>(RecordStore::defaultLocalPath(), choice.server);
        programWindow = new SeriesWindow(*programStore);
        // Closing the main window still ends the tool.
        programWindow->setAttribute(Qt::WA_QuitOnClose, false);
        QString error;
        if (!programStore->open(&error))
            programWindow->recordsLabel->setText(error);
        else if (!choice.error.isEmpty())
            programWindow->recordsLabel->setText(choice.error);
        TranslateWindowTexts(programWindow, SeriesWindowTexts());
    }
    programWindow->show();
    programWindow->raise();
}

void CloseSeriesWindow()
{
    delete programWindow;
    programWindow = nullptr;
    programStore.reset();
}

void RetranslateSeriesWindow()
{
    if (programWindow != nullptr)
        programWindow->retranslate();
}

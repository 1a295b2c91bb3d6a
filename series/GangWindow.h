#pragma once
// Several kits at once: one row per kit, each with its own serial entry,
// step in progress, elapsed time, verdict and record. Each kit's encoder is
// set up by a worker process of its own (series/GangSlot), so the kits run in
// parallel and the single-encoder handlers stay as they are.
#include "series/GangSlot.h"

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class RecordStore;

// One kit's row.
struct GangRow {
    GangSlot *slot = nullptr;
    QLabel *kitLabel = nullptr;
    QLineEdit *serialEdit = nullptr;
    QLabel *stepLabel = nullptr; // "Step 3 of 7: Index length"
    QProgressBar *progressBar = nullptr;
    QLabel *elapsedLabel = nullptr;
    QLabel *verdictLabel = nullptr;      // PASS / FAIL
    QLabel *reasonLabel = nullptr;       // why it failed, or why a serial was refused
    QPushButton *fittedButton = nullptr; // "Next encoder fitted", where the probes cannot see a swap
};

class GangWindow : public QWidget {
    Q_OBJECT
public:
    GangWindow(RecordStore &store, const QStringList &kitSerials, QWidget *parent = nullptr);
    ~GangWindow() override;

    // Loads a set file; false with the reason shown when it is refused.
    bool loadSet(const QString &fileName);
    void retranslate();
    bool anyWorking() const;
    int rowOf(const QString &kitSerial) const;

    // How a worker is started: the tool itself, with the bench's options on the bench.
    QString workerProgram;
    QStringList workerOptions;
    // How long a worker may run before its encoder fails (a slow bench needs more).
    int workerTimeLimitMs = GangSlot::DefaultTimeLimitMs;
    // Between two probes of a kit whose encoder is to be swapped.
    int swapProbePauseMs = GangSlot::DefaultSwapProbePauseMs;
    // On the bench each probe runs on a fresh bench of its own, whose kit
    // always has an encoder: the operator says the swap was made instead.
    bool swapConfirmedByHand = false;
    // Around a run: the main window lets go of its kits for the workers, and takes them back.
    std::function<void()> beforeStart;
    // Why the gang may not start now (another use of the kits), "" when it may.
    std::function<QString()> startRefusal;
    std::function<void()> afterStop;

    QPushButton *chooseSetButton;
    QLabel *setLabel;
    QLineEdit *operatorEdit;
    QLineEdit *batchEdit;
    QPushButton *startButton; // "Start series" / "Stop series"
    QLabel *noticeLabel;      // what to do now, or why not
    QLabel *countersLabel;
    QLabel *recordsLabel;
    std::vector<GangRow> rows;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void chooseSet();
    void startOrStop();
    void enterSerial(int index);
    void slotFinished(int index);
    void swapChanged(int index);
    void stopRun();
    void showState();
    void showRow(const GangRow &row);

    RecordStore &store;
    std::optional<ParameterSet> chosenSet;
    std::unique_ptr<QTemporaryDir> setFolder;
    GangJob job;
    bool running = false;
    bool storeBroken = false;
    QString notice;
    SeriesCounters counters;
    QTimer *elapsedTimer;
};

// The window of the running tool (created on first use), and its closing.
void ShowGangWindow(const QStringList &kitSerials, const std::function<void(GangWindow &)> &setUp);
GangWindow *OpenGangWindow();
void CloseGangWindow();
void RetranslateGangWindow();

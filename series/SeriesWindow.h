#pragma once
// The series window: choose a set, then encoder after encoder: serial in,
// PASS or FAIL out in large type, the batch's counters, the records page.
#include "series/SeriesRun.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class RecordStore;

class SeriesWindow : public QWidget {
    Q_OBJECT
public:
    // How often the window asks whether an encoder answers (or has gone).
    static constexpr int PollMilliseconds = 500;
    // How often the window tries again while another program holds the records file.
    static constexpr int StoreRetryMilliseconds = 1000;

    explicit SeriesWindow(RecordStore &store, QWidget *parent = nullptr);
    ~SeriesWindow() override;

    // Loads a set file; false with the reason shown when it is refused.
    bool loadSet(const QString &fileName);
    // Every text again in the main window's language.
    void retranslate();

    SeriesRun run;
    QPushButton *chooseSetButton;
    QLabel *setLabel;
    QLineEdit *operatorEdit;
    QCheckBox *operatorRequiredBox; // the plant's rule: no series without a name (remembered)
    QLineEdit *batchEdit;           // batch or work-order number, typed at the start
    QLineEdit *serialPatternEdit;   // "RK40-#####": proposes the next serial (remembered)
    QSpinBox *nextNumberBox;        // the counter of the next proposed serial (remembered)
    QPushButton *startButton;     // "Start series" / "Stop series"
    QLabel *stepLabel;            // what to do now
    QLineEdit *serialEdit;        // typed, or a barcode scanner: text then Enter
    QPushButton *repeatButton;    // "Set up again"
    QPushButton *skipButton;      // "Skip"
    QPushButton *powerCycledButton; // "Done" after the power cycle (service build)
    QLabel *progressLabel;          // "Step 3 of 8: Count direction"
    QProgressBar *progressBar;      // the same steps as a bar
    QLabel *elapsedLabel;           // "Elapsed: 4.2 s" for this encoder
    QLabel *verdictLabel;         // "PASS" / "FAIL", large
    QLabel *reasonLabel;
    QLabel *countersLabel;        // "Done 0   Passed 0   Failed 0"
    QLabel *recordsLabel;         // record stored, waiting for the server, or not stored
    QPushButton *recordsButton;
    QCheckBox *certificateCheck; // a PDF certificate after each PASS
    QString certificateFolder;   // where they go (the documents folder's "encoder-certificates")
    QTimer *pollTimer;
    QTimer *storeRetryTimer;

    // Opens the records store, saying why it cannot (and, while another
    // program holds the file, trying again on storeRetryTimer).
    void openStore();

private:
    void chooseSet();
    void startOrStop();
    void showState();
    void showProgress();
    void enterSerial();
    void proposeSerial();
    void rememberSerialSettings();

    RecordStore &store;
    std::optional<ParameterSet> chosenSet;
    QString storeProblem;    // why records cannot be stored yet; "" once the store is open
    QString certificateNote; // the last PASS's certificate: where, or why not
    QString certifiedRecordId;
    void writeCertificate();
};

// The window of the running tool (created on first use with the records
// store of the settings or --records).
void ShowSeriesWindow();
// The records window on the same store, beside the tool.
void ShowRecordsWindow();
// The windows open now (nullptr when none).
SeriesWindow *OpenSeriesWindow();
class RecordsDialog;
RecordsDialog *OpenRecordsWindow();
// Closes both and the store.
void CloseSeriesWindow();
// The open series window follows a change of language.
void RetranslateSeriesWindow();

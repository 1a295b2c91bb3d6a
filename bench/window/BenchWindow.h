#pragma once
// "Virtual bench": a window beside the tool's that shows and changes the
// emulated hardware while the tool runs — the kits, the encoder with its
// memory or registers, the shaft, faults, the traffic the encoder decoded and
// the pin trace. It works on a BenchSession and knows nothing of the tool.
//
// The live views refresh on a 200 ms timer (refresh() does it at once); in
// real time a 10 ms timer lets the virtual clock follow the wall clock.
#include "bench/window/BenchSession.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QDial;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace bench {

class BenchWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 200;
    static constexpr int kClockFollowMs = 10;

    explicit BenchWindow(BenchSession &session, QWidget *parent = nullptr);

    BenchSession &session() { return session_; }
    // Updates every live view from the bench's state now.
    void refresh();
    // Asks where to record the pin trace ("" = cancelled); a file dialog
    // unless replaced (tests).
    std::function<QString()> askTracePath;
    // A line above the controls for what the operator is asked to do
    // ("" hides it).
    void setOperatorHint(const QString &text);

    // Kit
    QCheckBox *kitPlugged;
    QSpinBox *kitCount;
    QComboBox *kitDescription;
    QLabel *kitState;
    // Encoder
    QComboBox *encoderFamily;
    QPushButton *powerCycle;
    QTableWidget *memoryTable;
    // Shaft
    QDial *shaftDial;
    QLabel *shaftAngle;
    QSpinBox *shaftRpm;
    QPushButton *shaftStop;
    // Faults of the line family
    QGroupBox *lineFaults;
    QCheckBox *staysBusy;
    QComboBox *replyFault;
    QSpinBox *spErrors;
    QSpinBox *eeErrors;
    QPushButton *setErrorWords;
    QComboBox *neverSettles;
    QSpinBox *ignoredAddress;
    QCheckBox *ignoresWrites;
    QPushButton *lineForgetsAtPowerCycle;
    // Faults of the register family
    QGroupBox *registerFaults;
    QSpinBox *icStatus;
    QSpinBox *controllerErrors;
    QSpinBox *controllerStatus;
    QPushButton *setStatusRegisters;
    QSpinBox *revertRegister;
    QPushButton *revertAfterPowerCycle;
    // Driver faults
    QComboBox *driverOperation;
    QComboBox *driverStatus;
    QSpinBox *driverFailCount;
    QPushButton *failNext;
    QPushButton *timeOutNextRead;
    // A cable pulled while the tool works: the kits leave the bus this long
    // into the tool's next action (the window cannot be clicked then).
    QSpinBox *pullDelay;
    QPushButton *pullKitsInNextAction;
    QLabel *pullState;
    // Traffic and trace
    QPlainTextEdit *transactions;
    QPushButton *recordTrace;
    QLabel *traceState;
    QLabel *operatorHint;

private:
    QWidget *buildKitGroup();
    QWidget *buildEncoderGroup();
    QWidget *buildShaftGroup();
    QWidget *buildLineFaults();
    QWidget *buildRegisterFaults();
    QWidget *buildDriverFaults();
    QWidget *buildTrafficGroup();
    void connectControls();
    void connectFaultControls();

    void encoderChanged();
    void toggleTrace();
    void refreshKitState();
    void refreshMemory();
    void refreshShaft();
    void refreshTraffic();
    void refreshTrace();

    BenchSession &session_;
    std::uint16_t writeProtectedAddress_ = 0;
    QTimer refreshTimer_;
    QTimer clockTimer_;
};

} // namespace bench

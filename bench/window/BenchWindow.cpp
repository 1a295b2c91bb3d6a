/*
 * Builds the bench window's controls, connects them to the BenchSession and keeps the displayed
 * state in step with it. The constructor places the kit, encoder, shaft and fault groups on the
 * left and the memory table and decoded traffic on the right. It then connects the controls and
 * calls encoderChanged() to set the family-dependent controls before it starts two timers. Control
 * handlers change the session first and then call refresh() or a narrower refresh, so the views
 * show the change at once rather than on the next timer tick. The refresh helpers write a widget
 * only when its text differs. They block signals when they set a control back from session state,
 * so that no handler feeds the value back into the session.
 */
#include "bench/window/BenchWindow.h"

#include "bench/window/MemoryRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace bench {

namespace {
// The descriptions a kit may carry: the kits' own, and a bare bridge's.
const QStringList kKitDescriptions{
    QStringLiteral("KIT_RM/RN40 B"),     QStringLiteral("KIT_RM/RN40 USB"), QStringLiteral("HTP40_PROG_TOOL B"),
    QStringLiteral("HTP40-PROG-TOOL SV"), QStringLiteral("QC7T A"),          QStringLiteral("Dual RS232-HS A"),
};

// Describes one kit by its serial and the first condition that applies. Unplugged wins over
// closed, and MPSSE is mentioned only for an open kit; for example, a plugged, opened kit in MPSSE
// mode gives "<serial>: open, MPSSE".
QString KitText(Bridge &kit)
{
    const QString serial = QString::fromStdString(kit.identity().serial);
    if (!kit.plugged())
        return serial + QStringLiteral(": unplugged");
    if (!kit.opened())
        return serial + QStringLiteral(": plugged in, closed");
    return serial + (kit.mpsseMode() ? QStringLiteral(": open, MPSSE") : QStringLiteral(": open"));
}

// Writes text into a table cell. On first use it creates a non-editable item, which the table
// takes over through setItem. After that it changes the item only when the text differs, so the
// periodic refresh leaves unchanged cells alone.
void SetCell(QTableWidget *table, int row, int column, const std::string &text)
{
    const QString wanted = QString::fromStdString(text);
    QTableWidgetItem *item = table->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem(wanted);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(row, column, item);
    } else if (item->text() != wanted) {
        item->setText(wanted);
    }
}
} // namespace

BenchWindow::BenchWindow(BenchSession &session, QWidget *parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("VirtualBenchWindow"));
    setWindowTitle(QStringLiteral("Virtual bench"));
    // The default prompt is a save dialog. The member can be replaced before use, and toggleTrace
    // treats an empty result as cancelled.
    askTracePath = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Record the pin trace"), QStringLiteral("bench.vcd"),
                                            QStringLiteral("Value change dump (*.vcd)"));
    };

    operatorHint = new QLabel;
    operatorHint->setWordWrap(true);
    operatorHint->setStyleSheet(QStringLiteral("background: #fff3c4; border: 1px solid #d9b400; padding: 4px;"));
    // Stays hidden until setOperatorHint is given non-empty text.
    operatorHint->setVisible(false);

    auto *faultTabs = new QTabWidget;
    auto *encoderFaults = new QWidget;
    auto *encoderFaultsLayout = new QVBoxLayout(encoderFaults);
    encoderFaultsLayout->setContentsMargins(4, 4, 4, 4);
    encoderFaultsLayout->addWidget(buildLineFaults());
    encoderFaultsLayout->addWidget(buildRegisterFaults());
    encoderFaultsLayout->addStretch();
    faultTabs->addTab(encoderFaults, QStringLiteral("Encoder faults"));
    faultTabs->addTab(buildDriverFaults(), QStringLiteral("Driver faults"));

    auto *left = new QVBoxLayout;
    left->addWidget(buildKitGroup());
    left->addWidget(buildEncoderGroup());
    left->addWidget(buildShaftGroup());
    // Stretch factor 1 gives the fault tabs the spare height of the left column.
    left->addWidget(faultTabs, 1);

    auto *right = new QVBoxLayout;
    auto *memoryGroup = new QGroupBox(QStringLiteral("Encoder memory (read-only, live)"));
    auto *memoryLayout = new QVBoxLayout(memoryGroup);
    // Four columns are filled by refreshMemory: location, name, current value and stored value.
    // The table starts with no rows and is resized on each refresh.
    memoryTable = new QTableWidget(0, 4);
    memoryTable->setHorizontalHeaderLabels(
        {QStringLiteral("Where"), QStringLiteral("What"), QStringLiteral("Value"), QStringLiteral("Stored")});
    memoryTable->verticalHeader()->setVisible(false);
    memoryTable->verticalHeader()->setDefaultSectionSize(20);
    memoryTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    memoryTable->setColumnWidth(0, 62);
    memoryTable->setColumnWidth(2, 84);
    memoryTable->setColumnWidth(3, 62);
    memoryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    memoryTable->setSelectionMode(QAbstractItemView::NoSelection);
    memoryLayout->addWidget(memoryTable);
    // The memory group gets three parts of the right column's height to the traffic group's two.
    right->addWidget(memoryGroup, 3);
    right->addWidget(buildTrafficGroup(), 2);

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 0);
    columns->addLayout(right, 1);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(operatorHint);
    outer->addLayout(columns);

    // The fault widgets built by buildLineFaults and buildRegisterFaults must exist before
    // encoderChanged runs, because it shows, hides and resets them.
    connectControls();
    connectFaultControls();
    // encoderChanged ends in refresh(), so the window shows real state before the first timer
    // tick.
    encoderChanged();

    connect(&refreshTimer_, &QTimer::timeout, this, &BenchWindow::refresh);
    refreshTimer_.start(kRefreshMs);
    // Every 10 ms the session's virtual clock is moved on to follow wall time, apart from the
    // slower 200 ms view refresh.
    connect(&clockTimer_, &QTimer::timeout, this, [this] { session_.followWallClock(); });
    clockTimer_.start(kClockFollowMs);
    resize(880, 600);
}

QWidget *BenchWindow::buildKitGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Programming kit"));
    auto *form = new QFormLayout(group);
    kitPlugged = new QCheckBox(QStringLiteral("Plugged in"));
    kitPlugged->setChecked(session_.kitsPlugged());
    kitCount = new QSpinBox;
    // The range is bounded by the session's kit limit, so setKitCount only ever receives
    // 0..kMaxKits.
    kitCount->setRange(0, static_cast<int>(BenchSession::kMaxKits));
    kitCount->setValue(static_cast<int>(session_.kitCount()));
    kitCount->setToolTip(QStringLiteral("The encoder sits on the first kit."));
    kitDescription = new QComboBox;
    // Editable so that a description outside the known list can be typed. connectControls passes
    // it to the session on activation or when editing finishes.
    kitDescription->setEditable(true);
    kitDescription->addItems(kKitDescriptions);
    kitDescription->setCurrentText(QString::fromStdString(session_.kitDescription()));
    kitState = new QLabel;
    auto *plugRow = new QHBoxLayout;
    plugRow->addWidget(kitPlugged);
    plugRow->addStretch();
    plugRow->addWidget(new QLabel(QStringLiteral("Kits:")));
    plugRow->addWidget(kitCount);
    form->addRow(plugRow);
    form->addRow(QStringLiteral("Description:"), kitDescription);
    form->addRow(QStringLiteral("State:"), kitState);
    return group;
}

QWidget *BenchWindow::buildEncoderGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Encoder"));
    auto *row = new QHBoxLayout(group);
    encoderFamily = new QComboBox;
    encoderFamily->addItems({QStringLiteral("None"), QStringLiteral("Line family (pulse-width line)"),
                             QStringLiteral("Register family (two-wire bus)")});
    // Index 2 is the register family. The combo's index order must match the EncoderFamily values,
    // because both setCurrentIndex here and the change handler cast directly between them.
    encoderFamily->setItemData(2, QStringLiteral("Reached by the programming-tool variant only"), Qt::ToolTipRole);
    encoderFamily->setCurrentIndex(static_cast<int>(session_.encoderFamily()));
    powerCycle = new QPushButton(QStringLiteral("Power cycle"));
    powerCycle->setToolTip(QStringLiteral("Switch the encoder off and on again"));
    row->addWidget(encoderFamily, 1);
    row->addWidget(powerCycle);
    return group;
}

QWidget *BenchWindow::buildShaftGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Shaft"));
    auto *row = new QHBoxLayout(group);
    shaftDial = new QDial;
    // Whole degrees 0..359 with wrapping, so turning past 359 continues at 0 instead of stopping.
    shaftDial->setRange(0, 359);
    shaftDial->setWrapping(true);
    shaftDial->setNotchesVisible(true);
    shaftDial->setNotchTarget(15);
    shaftDial->setFixedSize(84, 84);
    shaftDial->setToolTip(QStringLiteral("Turn the shaft by hand"));
    shaftAngle = new QLabel;
    shaftAngle->setMinimumWidth(56);
    shaftRpm = new QSpinBox;
    // Negative speeds are passed to setShaftRpm as they are.
    shaftRpm->setRange(-6000, 6000);
    shaftRpm->setSingleStep(10);
    shaftRpm->setSuffix(QStringLiteral(" rpm"));
    shaftStop = new QPushButton(QStringLiteral("Stop"));
    auto *speed = new QFormLayout;
    speed->addRow(QStringLiteral("Angle:"), shaftAngle);
    auto *spin = new QHBoxLayout;
    spin->addWidget(shaftRpm);
    spin->addWidget(shaftStop);
    speed->addRow(QStringLiteral("Spin at:"), spin);
    row->addWidget(shaftDial);
    row->addLayout(speed, 1);
    return group;
}

QWidget *BenchWindow::buildTrafficGroup()
{
    auto *group = new QGroupBox(QStringLiteral("What the encoder decoded (latest last)"));
    auto *layout = new QVBoxLayout(group);
    transactions = new QPlainTextEdit;
    transactions->setReadOnly(true);
    // The view keeps at most as many lines as the session keeps recent transactions, and drops the
    // oldest lines first.
    transactions->setMaximumBlockCount(static_cast<int>(BenchSession::kRecentTransactions));
    transactions->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    transactions->setFont(mono);
    recordTrace = new QPushButton;
    traceState = new QLabel;
    traceState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *traceRow = new QHBoxLayout;
    traceRow->addWidget(recordTrace);
    traceRow->addWidget(traceState, 1);
    layout->addWidget(transactions);
    layout->addLayout(traceRow);
    return group;
}

void BenchWindow::connectControls()
{
    connect(kitPlugged, &QCheckBox::toggled, this, [this](bool on) {
        session_.setKitsPlugged(on);
        refresh();
    });
    // valueChanged fires on every step, so each change of the box adds or removes kits in the
    // session straight away.
    connect(kitCount, &QSpinBox::valueChanged, this, [this](int count) {
        session_.setKitCount(static_cast<std::size_t>(count));
        refresh();
    });
    // Both signals share this handler. Picking a listed entry fires activated, while typed text is
    // applied only when the line edit finishes editing, not on each keystroke.
    auto applyDescription = [this] {
        session_.setKitDescription(kitDescription->currentText().toStdString());
        refresh();
    };
    connect(kitDescription, &QComboBox::activated, this, applyDescription);
    connect(kitDescription->lineEdit(), &QLineEdit::editingFinished, this, applyDescription);
    // The index is cast straight to EncoderFamily. encoderChanged then resets the per-encoder
    // controls for the new encoder.
    connect(encoderFamily, &QComboBox::currentIndexChanged, this, [this](int index) {
        session_.setEncoderFamily(static_cast<EncoderFamily>(index));
        encoderChanged();
    });
    connect(powerCycle, &QPushButton::clicked, this, [this] {
        session_.powerCycleEncoder();
        refresh();
    });
    // Dragging the dial turns the shaft to whole degrees. Only the shaft view is refreshed here;
    // the other views wait for the timer.
    connect(shaftDial, &QDial::valueChanged, this, [this](int degrees) {
        session_.turnShaftTo(degrees);
        refreshShaft();
    });
    connect(shaftRpm, &QSpinBox::valueChanged, this, [this](int rpm) { session_.setShaftRpm(rpm); });
    // Setting 0 goes through the spin box's valueChanged handler, so the session gets
    // setShaftRpm(0). If the box already shows 0, no signal fires.
    connect(shaftStop, &QPushButton::clicked, this, [this] { shaftRpm->setValue(0); });
    connect(recordTrace, &QPushButton::clicked, this, &BenchWindow::toggleTrace);
}

void BenchWindow::encoderChanged()
{
    const EncoderFamily family = session_.encoderFamily();
    const bool present = family != EncoderFamily::None;
    powerCycle->setEnabled(present);
    shaftDial->setEnabled(present);
    shaftRpm->setEnabled(present);
    shaftStop->setEnabled(present);
    lineFaults->setVisible(family == EncoderFamily::Line);
    registerFaults->setVisible(family == EncoderFamily::Register);
    // A fresh encoder: the fault controls start from its delivered state.
    staysBusy->setChecked(false);
    // When a value really changes, the handlers in connectFaultControls pass the reset on to the
    // new line encoder, if there is one.
    replyFault->setCurrentIndex(0);
    neverSettles->setCurrentIndex(0);
    ignoresWrites->setChecked(false);
    {
        // Blocked so that zeroing the box does not call setShaftRpm; the session is not told about
        // this reset.
        const QSignalBlocker blocker(shaftRpm);
        shaftRpm->setValue(0);
    }
    // Emptying the table makes refreshMemory create new items for the new family's layout instead
    // of reusing the old family's cells.
    memoryTable->setRowCount(0);
    refresh();
}

// Stops a running trace, or asks for a path and starts one. An empty path (cancelled, or no
// askTracePath set) starts nothing and only refreshes the trace view. On a failed start the
// message stays in traceState; later refreshes keep it because it begins with "Cannot".
void BenchWindow::toggleTrace()
{
    if (session_.tracing()) {
        session_.stopTrace();
    } else {
        const QString path = askTracePath ? askTracePath() : QString();
        if (!path.isEmpty() && !session_.startTrace(path.toStdString())) {
            traceState->setText(QStringLiteral("Cannot write %1").arg(path));
            recordTrace->setText(QStringLiteral("Record VCD…"));
            return;
        }
    }
    refreshTrace();
}

// Shows the hint for non-empty text and hides it for empty text. The label is written only when
// the text differs.
void BenchWindow::setOperatorHint(const QString &text)
{
    if (operatorHint->text() != text)
        operatorHint->setText(text);
    operatorHint->setVisible(!text.isEmpty());
}

// Runs each view's refresh in turn. It is called by the 200 ms timer and directly by handlers
// after they change the session.
void BenchWindow::refresh()
{
    refreshKitState();
    refreshMemory();
    refreshShaft();
    refreshTraffic();
    refreshTrace();
}

void BenchWindow::refreshKitState()
{
    Bench &bench = session_.bench();
    QStringList lines;
    // One line per kit on the bench, in bench order. With no kits the label shows the fixed "no
    // kit on the bus" text.
    for (std::size_t i = 0; i < bench.kitCount(); ++i)
        lines << KitText(bench.kit(i));
    const QString text = lines.isEmpty() ? QStringLiteral("no kit on the bus") : lines.join(QLatin1Char('\n'));
    if (kitState->text() != text)
        kitState->setText(text);
    // A timed pull changes the plugs without the check box.
    if (kitPlugged->isChecked() != session_.kitsPlugged()) {
        // Blocked so that bringing the box into line does not call setKitsPlugged and repeat or
        // undo the session's change.
        const QSignalBlocker quiet(kitPlugged);
        kitPlugged->setChecked(session_.kitsPlugged());
    }
    // The armed message reads the delay from the spin box at refresh time. It therefore shows the
    // box's current value, which can differ from the delay that was armed if the box has changed
    // since.
    const QString pull =
        bench.faults().timedActArmed()
            ? QStringLiteral("Armed: the kits leave the bus %1 ms into the next action.").arg(pullDelay->value())
            : QString();
    if (pullState->text() != pull)
        pullState->setText(pull);
}

void BenchWindow::refreshMemory()
{
    std::vector<MemoryRow> rows;
    // Rows come from whichever encoder the session has now. With no encoder, rows stays empty and
    // the table shrinks to zero rows.
    if (LineEncoder *line = session_.lineEncoder())
        rows = LineMemoryRows(*line, session_.now());
    else if (RegisterEncoder *reg = session_.registerEncoder())
        rows = RegisterRows(*reg);
    // The row count changes only when the list grows or shrinks, so existing items stay for
    // SetCell to update in place.
    if (memoryTable->rowCount() != static_cast<int>(rows.size()))
        memoryTable->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const MemoryRow &entry = rows[static_cast<std::size_t>(row)];
        SetCell(memoryTable, row, 0, entry.location);
        SetCell(memoryTable, row, 1, entry.name);
        SetCell(memoryTable, row, 2, entry.value);
        SetCell(memoryTable, row, 3, entry.stored);
    }
}

void BenchWindow::refreshShaft()
{
    const double angle = session_.shaftAngleDegrees();
    // One decimal place and a degree sign; for example, 123.46 becomes "123.5°".
    const QString text = QString::number(angle, 'f', 1) + QChar(0x00B0);
    if (shaftAngle->text() != text)
        shaftAngle->setText(text);
    // The dial is not moved while the user holds it, so the timer does not fight the drag.
    if (!shaftDial->isSliderDown()) {
        const QSignalBlocker blocker(shaftDial);
        // Rounded to whole degrees and wrapped; for example, 359.6 rounds to 360 and shows as 0,
        // within the dial's 0..359 range.
        shaftDial->setValue(static_cast<int>(std::lround(angle)) % 360);
    }
}

void BenchWindow::refreshTraffic()
{
    // collectTransactions reports how many entries were added since the last call, and only that
    // many of the newest are appended. min caps the count at the list size; for example, if 70
    // were added and the list holds 50, all 50 are appended.
    const std::size_t added = session_.collectTransactions();
    const auto &recent = session_.recentTransactions();
    const std::size_t shown = std::min(added, recent.size());
    for (std::size_t i = recent.size() - shown; i < recent.size(); ++i)
        transactions->appendPlainText(QString::fromStdString(recent[i]));
}

void BenchWindow::refreshTrace()
{
    // A failure is handed out only once, so the message is printed and the trace stopped a single
    // time.
    const std::string failure = session_.takeTraceFailureToReport();
    if (!failure.empty()) {
        // Once, here and on stderr; nothing more can be written to it.
        const QString text = QStringLiteral("Cannot write the pin trace to %1: %2")
                                 .arg(QString::fromStdString(session_.tracePath()), QString::fromStdString(failure));
        // told is true only if both the write and the flush to stderr succeed; otherwise the
        // tooltip says so.
        const bool told = std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()) >= 0 && std::fflush(stderr) == 0;
        session_.stopTrace();
        traceState->setText(text);
        traceState->setToolTip(told ? QString() : QStringLiteral("Standard error could not be written either."));
    }
    const bool on = session_.tracing();
    const QString button = on ? QStringLiteral("Stop recording") : QStringLiteral("Record VCD…");
    if (recordTrace->text() != button)
        recordTrace->setText(button);
    // While tracing, the label always shows the path. When not tracing, a "Cannot…" message from a
    // failed start or write stays until a new trace replaces it.
    if (on)
        traceState->setText(QStringLiteral("Recording to %1").arg(QString::fromStdString(session_.tracePath())));
    else if (!traceState->text().startsWith(QStringLiteral("Cannot")))
        traceState->setText(QStringLiteral("Pin trace not recorded"));
}

} // namespace bench

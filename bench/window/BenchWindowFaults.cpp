// The fault controls of the bench window: what the encoder of either family
// and the USB driver can be made to do wrong.
#include "bench/window/BenchWindow.h"

#include "bench/DriverCallLog.h"
#include "bench/UsbStatus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace bench {

namespace {
// Hexadecimal with all its digits, as the encoder's words are written.
class HexSpinBox : public QSpinBox {
public:
    // The range follows the digit count: 4 digits give 0..0xFFFF and 2 digits give 0..0xFF. The
    // minimum width grows by 10 pixels per digit.
    explicit HexSpinBox(int digits) : digits_(digits)
    {
        setDisplayIntegerBase(16);
        setPrefix(QStringLiteral("0x"));
        setRange(0, (1 << (4 * digits)) - 1);
        setMinimumWidth(44 + 10 * digits);
    }

protected:
    // Pads to the full digit count in upper case, so 0x1A in a 4-digit box shows as 001A after the
    // 0x prefix.
    QString textFromValue(int value) const override
    {
        return QString::number(value, 16).toUpper().rightJustified(digits_, QLatin1Char('0'));
    }

private:
    int digits_;
};

QSpinBox *HexBox(int digits)
{
    return new HexSpinBox(digits);
}

// Tooltip shared by both families' "Forgets at power cycle" buttons.
const QString kForgetsTip = QStringLiteral(
    "After every power cycle the register reads its present value again, whatever was stored (until the encoder is replaced)");

// Label and status pairs offered for a failed driver call. Their order is the combo's order, and
// each status is stored as the item's data.
const std::pair<const char *, UsbStatus> kDriverStatuses[] = {
    {"IO error (4)", usb::IoError},
    {"device not found (2)", usb::DeviceNotFound},
    {"invalid handle (1)", usb::InvalidHandle},
    {"device not opened (3)", usb::DeviceNotOpened},
    {"insufficient resources (5)", usb::InsufficientResources},
    {"invalid parameter (6)", usb::InvalidParameter},
    {"other error (18)", usb::OtherError},
};
} // namespace

QWidget *BenchWindow::buildLineFaults()
{
    lineFaults = new QGroupBox(QStringLiteral("Line-family encoder"));
    auto *form = new QFormLayout(lineFaults);
    staysBusy = new QCheckBox(QStringLiteral("Microcontroller stays busy"));
    replyFault = new QComboBox;
    // The index order must stay in step with ReplyFault, because the change handler casts the
    // index straight to it. Index 0 is the state that encoderChanged resets to.
    replyFault->addItems({QStringLiteral("on time"), QStringLiteral("late"), QStringLiteral("distorted"),
                          QStringLiteral("missing")});
    spErrors = HexBox(4);
    eeErrors = HexBox(4);
    setErrorWords = new QPushButton(QStringLiteral("Set"));
    auto *errors = new QHBoxLayout;
    errors->addWidget(new QLabel(QStringLiteral("SP")));
    errors->addWidget(spErrors);
    errors->addWidget(new QLabel(QStringLiteral("EE")));
    errors->addWidget(eeErrors);
    errors->addWidget(setErrorWords);
    neverSettles = new QComboBox;
    // Index 0 means none; index i+1 selects calibration result i, because the handler marks result
    // index - 1. The labels follow the same order as the calibration names in the memory rows.
    neverSettles->addItems({QStringLiteral("all settle"), QStringLiteral("DGAIN never settles"),
                            QStringLiteral("DOFFS never settles"), QStringLiteral("DOFFC never settles"),
                            QStringLiteral("DPH never settles"), QStringLiteral("AGAIN never settles"),
                            QStringLiteral("AOFFS never settles"), QStringLiteral("AOFFC never settles")});
    ignoredAddress = HexBox(4);
    // setRange replaces the 0..0xFFFF range that HexBox set, keeping the address between the
    // register window's start and 0x8067.
    ignoredAddress->setRange(line_address::kRegisterWindow, 0x8067);
    ignoresWrites = new QCheckBox(QStringLiteral("ignores writes"));
    lineForgetsAtPowerCycle = new QPushButton(QStringLiteral("Forgets at power cycle"));
    lineForgetsAtPowerCycle->setToolTip(kForgetsTip);
    auto *hold = new QHBoxLayout;
    hold->addWidget(ignoredAddress);
    hold->addWidget(ignoresWrites);
    hold->addWidget(lineForgetsAtPowerCycle);
    hold->addStretch();
    form->addRow(staysBusy);
    form->addRow(QStringLiteral("Replies:"), replyFault);
    form->addRow(QStringLiteral("Error words:"), errors);
    form->addRow(QStringLiteral("Calibration:"), neverSettles);
    form->addRow(QStringLiteral("Register:"), hold);
    return lineFaults;
}

QWidget *BenchWindow::buildRegisterFaults()
{
    registerFaults = new QGroupBox(QStringLiteral("Register-family encoder"));
    auto *form = new QFormLayout(registerFaults);
    icStatus = HexBox(2);
    // Starts at 0x01, while the other two boxes start at 0. The values reach the encoder only when
    // Set is clicked.
    icStatus->setValue(0x01);
    controllerErrors = HexBox(2);
    controllerStatus = HexBox(2);
    setStatusRegisters = new QPushButton(QStringLiteral("Set"));
    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("18")));
    status->addWidget(icStatus);
    status->addWidget(new QLabel(QStringLiteral("23")));
    status->addWidget(controllerErrors);
    status->addWidget(new QLabel(QStringLiteral("24")));
    status->addWidget(controllerStatus);
    status->addWidget(setStatusRegisters);
    revertRegister = new QSpinBox;
    // 0..17 are the registers that RegisterName calls configuration registers.
    revertRegister->setRange(0, 17);
    revertAfterPowerCycle = new QPushButton(QStringLiteral("Forgets at power cycle"));
    revertAfterPowerCycle->setToolTip(kForgetsTip);
    auto *revert = new QHBoxLayout;
    revert->addWidget(revertRegister);
    revert->addWidget(revertAfterPowerCycle);
    revert->addStretch();
    form->addRow(QStringLiteral("Status registers:"), status);
    form->addRow(QStringLiteral("Register:"), revert);
    return registerFaults;
}

QWidget *BenchWindow::buildDriverFaults()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    driverOperation = new QComboBox;
    // One entry per driver operation, labelled with an FT_ prefix and carrying the operation's
    // number as item data for failNext.
    for (std::size_t op = 0; op < kDriverOpCount; ++op) {
        const auto name = QString::fromLatin1(DriverOpName(static_cast<DriverOp>(op)));
        driverOperation->addItem(QStringLiteral("FT_") + name, static_cast<int>(op));
    }
    // The cast uses the item index as the DriverOp value. This holds because items are added in
    // operation order from 0.
    driverOperation->setCurrentIndex(static_cast<int>(DriverOp::Write));
    driverStatus = new QComboBox;
    for (const auto &[text, status] : kDriverStatuses)
        driverStatus->addItem(QString::fromLatin1(text), static_cast<uint>(status));
    driverFailCount = new QSpinBox;
    // Each click fails at least one call.
    driverFailCount->setRange(1, 100);
    driverFailCount->setSuffix(QStringLiteral(" call(s)"));
    failNext = new QPushButton(QStringLiteral("Fail the next"));
    auto *fail = new QHBoxLayout;
    fail->addWidget(failNext);
    fail->addWidget(driverFailCount);
    fail->addStretch();
    timeOutNextRead = new QPushButton(QStringLiteral("Time out the next read"));
    form->addRow(QStringLiteral("Operation:"), driverOperation);
    form->addRow(QStringLiteral("Answer:"), driverStatus);
    form->addRow(fail);
    form->addRow(timeOutNextRead);
    pullDelay = new QSpinBox;
    pullDelay->setRange(0, 60000);
    pullDelay->setSingleStep(100);
    // Read only when the pull button is clicked and when the armed message is refreshed.
    pullDelay->setValue(2000);
    pullDelay->setSuffix(QStringLiteral(" ms"));
    pullKitsInNextAction = new QPushButton(QStringLiteral("Pull the kits"));
    pullKitsInNextAction->setToolTip(QStringLiteral(
        "The kits leave the USB bus this long into the tool's next action, as a cable pulled while it works"));
    pullState = new QLabel;
    auto *pull = new QHBoxLayout;
    pull->addWidget(pullKitsInNextAction);
    pull->addWidget(pullDelay);
    pull->addWidget(new QLabel(QStringLiteral("into the next action")));
    pull->addStretch();
    form->addRow(pull);
    form->addRow(pullState);
    return page;
}

void BenchWindow::connectFaultControls()
{
    // Each line-fault handler acts only while the current encoder is a line-family one; otherwise
    // the control's new state is not applied anywhere.
    connect(staysBusy, &QCheckBox::toggled, this, [this](bool on) {
        if (LineEncoder *line = session_.lineEncoder())
            line->setStaysBusy(on);
    });
    connect(replyFault, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (LineEncoder *line = session_.lineEncoder())
            line->setReplyFault(static_cast<ReplyFault>(index));
    });
    // The error words are written only on Set, not as the boxes change. refresh() then shows them
    // in the memory table.
    connect(setErrorWords, &QPushButton::clicked, this, [this] {
        if (LineEncoder *line = session_.lineEncoder())
            line->setErrorWords(static_cast<std::uint16_t>(spErrors->value()),
                                static_cast<std::uint16_t>(eeErrors->value()));
        refresh();
    });
    connect(neverSettles, &QComboBox::currentIndexChanged, this, [this](int index) {
        LineEncoder *line = session_.lineEncoder();
        if (line == nullptr)
            return;
        // Marks exactly one result as never settling, or none. Index 0 clears all; index 3 (DOFFC)
        // marks only result 2.
        for (int i = 0; i < InterpolatorCalibration::kResults; ++i)
            line->calibration().setNeverSettles(i, i == index - 1);
    });
    connect(ignoresWrites, &QCheckBox::toggled, this, [this](bool on) {
        LineEncoder *line = session_.lineEncoder();
        if (line == nullptr)
            return;
        // The address is captured when the fault is switched on and reused when it is switched
        // off. Protection is therefore lifted from the address it was put on, even if the box now
        // shows another.
        if (on)
            writeProtectedAddress_ = static_cast<std::uint16_t>(ignoredAddress->value());
        line->setWriteProtected(writeProtectedAddress_, on);
    });
    // Another address: the fault is taken off the one it was on.
    connect(ignoredAddress, &QSpinBox::valueChanged, this, [this] {
        // Unchecking runs the toggled handler above, which clears protection at the stored old
        // address.
        if (ignoresWrites->isChecked())
            ignoresWrites->setChecked(false);
    });

    connect(lineForgetsAtPowerCycle, &QPushButton::clicked, this, [this] {
        if (LineEncoder *line = session_.lineEncoder()) {
            const auto address = static_cast<std::uint16_t>(ignoredAddress->value());
            // Records the address's present value as the one restored at each power cycle. It uses
            // the same address box as the write fault.
            line->setRevertOnPowerCycle(address, line->peek(address));
        }
    });

    connect(setStatusRegisters, &QPushButton::clicked, this, [this] {
        if (RegisterEncoder *reg = session_.registerEncoder()) {
            reg->poke(wire_register::kStatus, static_cast<std::uint8_t>(icStatus->value()));
            reg->poke(wire_register::kControllerErrors, static_cast<std::uint8_t>(controllerErrors->value()));
            // All three status registers are written together from the boxes, then refresh shows
            // them in the memory table.
            reg->poke(wire_register::kControllerStatus, static_cast<std::uint8_t>(controllerStatus->value()));
        }
        refresh();
    });
    connect(revertAfterPowerCycle, &QPushButton::clicked, this, [this] {
        if (RegisterEncoder *reg = session_.registerEncoder()) {
            const auto number = static_cast<std::uint8_t>(revertRegister->value());
            // Captures the chosen register's present value, to be restored after power cycles.
            reg->setRevertOnPowerCycle(number, reg->peek(number));
        }
    });

    connect(failNext, &QPushButton::clicked, this, [this] {
        // Operation and status are read from the items' data rather than their indexes. The status
        // goes as the unsigned value stored in buildDriverFaults.
        session_.bench().faults().failNext(static_cast<DriverOp>(driverOperation->currentData().toInt()),
                                           driverStatus->currentData().toUInt(),
                                           static_cast<std::uint32_t>(driverFailCount->value()));
    });
    // Each click arms a single read timeout.
    connect(timeOutNextRead, &QPushButton::clicked, this, [this] { session_.bench().faults().timeOutReads(1); });
    connect(pullKitsInNextAction, &QPushButton::clicked, this, [this] {
        // Converts the box's milliseconds to nanoseconds, for example 2000 ms to 2000 *
        // kNanosPerMilli. The refresh then shows the armed message.
        session_.pullKitsIntoNextAction(static_cast<Nanos>(pullDelay->value()) * kNanosPerMilli);
        refresh();
    });
}

} // namespace bench

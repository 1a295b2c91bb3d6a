#include "series/SeriesRun.h"

#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "kit/Kit.h"
#include "kit/KitReturn.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Handshake.h"
#include "link/Line.h"
#include "link/Wire.h"
#include "params/Params.h"
#include "records/RecordStore.h"
#include "sets/SetApply.h"
#include "tuning/Tuning.h"
#include "window/StatusLine.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>
#include <QSysInfo>

#include <cstring>

namespace {
const char *const NoKitNotice = "No kit connected.";
const char *const KitLeftReason = "No kit connected: the kit left the USB bus during the set-up.";

QString ActiveKitSerial()
{
    if (!KitConnected || ActiveKitIndex < 0 || ActiveKitIndex >= KitInfoListSize)
        return QString();
    const FtDeviceListInfoNode &node = KitInfoList[ActiveKitIndex];
    return QString::fromLatin1(node.SerialNumber, static_cast<qsizetype>(strnlen(node.SerialNumber, sizeof node.SerialNumber)));
}

// Why the series cannot start, and what to do about it.
QString StoreRefusalText(const RecordStore &store, const QString &problem)
{
    return store.fileWasBusy()
               ? QStringLiteral("The series cannot start yet: %1 Press Start series again once the other program has "
                                "let go.")
                     .arg(problem)
               : QStringLiteral("The series cannot start: records cannot be stored. %1 Make the records file's folder "
                                "writable (and the disk not full), then press Start series again.")
                     .arg(problem);
}
} // namespace

bool EncoderAnswersNow()
{
    if (!KitConnected)
        return false;
    if (Form1->ComboBox1->ItemIndex() == 1) {
        return RegisterEncoderAnswers();
    }
    return Form1->ComboBox1->ItemIndex() == 0 && LineRead(ReadWord, SpStatusAddress);
}

QString ParameterSetHash(const ParameterSet &set)
{
    return QString::fromLatin1(QCryptographicHash::hash(SerialiseParameterSet(set), QCryptographicHash::Sha256).toHex());
}

SeriesRun::SeriesRun(RecordStore &store) : store(store) {}

void SeriesRun::setState(SeriesState state)
{
    currentState = state;
    if (changed)
        changed();
}

bool SeriesRun::start(const ParameterSet &chosen, const QString &name, const QString &batchNumber)
{
    set = chosen;
    operatorName = name.trimmed();
    if (!store.isOpen() && !store.open(&currentNotice)) {
        set.reset();
        currentNotice = StoreRefusalText(store, currentNotice);
        setState(SeriesState::Idle);
        return false;
    }
    QString problem;
    if (!store.checkWritable(&problem)) {
        set.reset();
        currentNotice = StoreRefusalText(store, problem);
        setState(SeriesState::Idle);
        return false;
    }
    batch = batchNumber.trimmed();
    if (batch.isEmpty())
        batch =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-")) + QSysInfo::machineHostName();
    totals = {};
    outcome.reset();
    serial.clear();
    currentNotice.clear();
    noKit = false;
    currentProgress = {};
    setState(SeriesState::WaitingForEncoder);
    return true;
}

void SeriesRun::stop()
{
    set.reset();
    setState(SeriesState::Idle);
}

bool SeriesRun::kitReady()
{
    if (ConnectReturnedKit()) {
        if (noKit) {
            noKit = false;
            currentNotice.clear();
            if (changed)
                changed();
        }
        return true;
    }
    if (!noKit || currentNotice.isEmpty()) {
        noKit = true;
        currentNotice = QString::fromLatin1(NoKitNotice);
        if (changed)
            changed();
    }
    return false;
}

void SeriesRun::poll()
{
    if (currentState == SeriesState::WaitingForSerial) {
        // No bus work runs while the serial is typed: the device list tells
        // whether the kit is still there.
        if (KitInHand() && !ActiveKitIsListed())
            ShowKitLost();
        if (!kitReady()) {
            // The encoder is asked for again once the kit is back; nothing was counted.
            serial.clear();
            setState(SeriesState::WaitingForEncoder);
        }
        return;
    }
    if (currentState == SeriesState::WaitingForEncoder) {
        if (!kitReady())
            return;
        if (EncoderAnswersNow()) {
            currentNotice.clear();
            serial.clear();
            setState(SeriesState::WaitingForSerial);
        } else if (!KitInHand()) {
            kitReady(); // the read found the kit gone: said at once
        }
    } else if (currentState == SeriesState::Configuring) {
        pollConfiguration();
    } else if (currentState == SeriesState::Calibrating) {
        pollCalibration();
    } else if (currentState == SeriesState::WaitingForSwap) {
        // The next encoder is a new one only once this one has gone; a kit
        // that is away says nothing about the encoder, which is still in hand.
        if (!kitReady())
            return;
        if (!EncoderAnswersNow()) {
            if (KitInHand())
                setState(SeriesState::WaitingForEncoder);
            else
                kitReady();
        }
    }
}

void SeriesRun::serialEntered(const QString &text)
{
    if (currentState != SeriesState::WaitingForSerial)
        return;
    const QString entered = text.trimmed();
    if (entered.isEmpty()) {
        currentNotice = QStringLiteral("Type or scan the encoder's serial number, then Enter.");
        if (changed)
            changed();
        return;
    }
    if (!SerialEntryAcceptable(entered)) {
        // The calibration log and the CSV export keep one field per serial.
        currentNotice = QStringLiteral("A serial number may hold no \";\" and no control characters.");
        if (changed)
            changed();
        return;
    }
    if (!KitInHand()) {
        currentNotice = QString::fromLatin1(NoKitNotice);
        noKit = true;
        if (changed)
            changed();
        return;
    }
    QString error;
    const std::optional<bool> passed = store.passedBefore(entered, &error);
    if (!passed) {
        // Unknown is not "no": the same serial must not pass twice unnoticed.
        currentNotice = QStringLiteral("The records cannot be read, so whether %1 was set up before is not known; "
                                       "nothing was done to the encoder. %2")
                            .arg(entered, error);
        if (changed)
            changed();
        return;
    }
    serial = entered;
    if (*passed) {
        currentNotice = QStringLiteral("Serial %1 was set up and passed before. Set it up again?").arg(serial);
        setState(SeriesState::ConfirmRepeat);
        return;
    }
    currentNotice.clear();
    setUpEncoder();
}

void SeriesRun::confirmRepeat(bool setUpAgain)
{
    if (currentState != SeriesState::ConfirmRepeat)
        return;
    currentNotice.clear();
    if (setUpAgain) {
        setUpEncoder();
        return;
    }
    serial.clear();
    setState(SeriesState::WaitingForSerial);
}

void SeriesRun::setUpEncoder()
{
    ProductionRecord record = NewProductionRecord();
    record.kitSerial = ActiveKitSerial();
    record.operatorName = operatorName;
    record.batchId = batch;
    record.encoderFamily = Form1->ComboBox1->currentText();
    record.encoderFamilyCode =
        QString::fromLatin1(Form1->ComboBox1->ItemIndex() == 1 ? FamilyCodeRegister : FamilyCodeLine);
    record.serialNumber = serial;
    record.setName = set->name;
    record.setHash = ParameterSetHash(*set);

    // The same connection the encoder's "Connect" makes (family, answer,
    // read-back) is the first step shown, without a total: how many steps
    // follow is known only once the encoder has been read.
    setUpStartMs = ToolClockMilliseconds();
    currentProgress = {QStringLiteral("Connecting to the encoder"), 1, 0, 0};
    setState(SeriesState::SettingUp);
    Form1->Button2Click(Form1->Button2);
    if (!EncoderAnswered) {
        finish(false, kitOrEncoderReason(QStringLiteral("The encoder does not answer.")), record);
        return;
    }
    // The interpolator sits behind the line family's microcontroller only.
    if (!ServiceMode || !FamilyLineRotary) {
        applySet(record);
        return;
    }
    // The configuration writes a fixed register image that covers the
    // parameters' addresses, so it runs first and the set goes on after the
    // calibration: the encoder ends up holding the set.
    inProgress = record;
    serialHandedOver = false;
    calibrationPolls = 0;
    Form1->CheckBox1->setChecked(true);
    Form1->Button12Click(Form1->Button12);
    setState(SeriesState::Configuring);
}

void SeriesRun::showProgress(const QString &step, int number, int count)
{
    currentProgress.step = step;
    currentProgress.number = number;
    currentProgress.count = count;
    currentProgress.elapsedMs = ToolClockMilliseconds() - setUpStartMs;
    if (changed)
        changed();
}

QString SeriesRun::kitOrEncoderReason(const QString &encoderReason) const
{
    // Only an answer from the kit in use can put the blame on the encoder.
    return KitInHand() ? encoderReason : QString::fromLatin1(KitLeftReason);
}

void SeriesRun::applySet(ProductionRecord record)
{
    if (currentState != SeriesState::SettingUp)
        setState(SeriesState::SettingUp);
    // After the connection's step: one step per parameter, then the read-back.
    const SetApplyReport report = ApplyParameterSet(*set, Form1->Button2, [this](const SetApplyStep &step) {
        showProgress(step.parameter ? SetParameterTitle(*step.parameter) : QStringLiteral("Reading back"),
                     step.step + 1, step.count + 1);
    });
    for (const SetTableRow &row : report.rows) {
        ParameterOutcome parameter;
        parameter.name = SetParameterTitle(row.parameter);
        parameter.wanted = row.wanted;
        if (row.readOk)
            parameter.readBack = row.readBack;
        parameter.result = row.result;
        record.parameters << parameter;
    }
    if (report.refused) {
        finish(false, report.refusal, record);
        return;
    }
    if (!report.applied) {
        const QString failed = RowsNotOkText(report.rows);
        finish(false, kitOrEncoderReason(failed.isEmpty() ? QStringLiteral("The set was not applied.") : failed),
               record);
        return;
    }
    finish(true, QString(), record);
}

bool SeriesRun::waitsForPowerCycle() const
{
    return currentState == SeriesState::Configuring && IsShown(Form1->Panel4);
}

void SeriesRun::powerCycled()
{
    if (!waitsForPowerCycle())
        return;
    Form1->Button16Click(Form1->Button16);
    if (changed)
        changed();
}

void SeriesRun::pollConfiguration()
{
    if (Form1->Timer3->Enabled()) {
        if (changed)
            changed();   // the power-cycle prompt may have come up
        return;
    }
    if (SecondPassMismatch) {
        finish(false, QStringLiteral("The interpolator's registers do not hold their values after the power cycle."),
               inProgress);
        return;
    }
    if (!Form1->Timer2->Enabled()) {
        finish(false, QStringLiteral("The calibration did not start."), inProgress);
        return;
    }
    setState(SeriesState::Calibrating);
}

void SeriesRun::pollCalibration()
{
    if (Form1->Timer2->Enabled()) {
        if (IsShown(Form1->Panel7) && !serialHandedOver) {
            // The calibration asks for the serial the technician already gave.
            Form1->Edit5->setText(serial);
            CalibrationRecordSaved = false;
            Form1->Button17Click(Form1->Button17);
            serialHandedOver = !IsShown(Form1->Panel7);
            if (!serialHandedOver) {
                Form1->Button13Click(Form1->Button13);   // ends the run without a log line
                finish(false, QStringLiteral("The calibration log refuses this serial number."), inProgress);
            }
            return;
        }
        // One limit for the whole step, the record after the serial included:
        // an encoder that stops answering then keeps the record waiting.
        if (++calibrationPolls > CalibrationPollLimit) {
            Form1->Button13Click(Form1->Button13);
            finish(false,
                   serialHandedOver
                       ? QStringLiteral("The calibration's values could not be read for its record within %1 s.")
                             .arg(CalibrationPollLimit / 2)
                       : QStringLiteral("The calibration did not settle within %1 s.").arg(CalibrationPollLimit / 2),
                   inProgress);
        }
        return;
    }
    if (!serialHandedOver) {
        finish(false, QStringLiteral("The calibration was stopped."), inProgress);
        return;
    }
    CalibrationValues values{};
    for (int track = 0; track < CalibrationTrackCount; ++track)
        values[static_cast<std::size_t>(track)] = CalibrationTracks[track].lastValue;
    inProgress.calibration = values;
    // The calibration log is the service's own record: no PASS without its line.
    if (!CalibrationRecordSaved) {
        finish(false,
               QStringLiteral("The calibration's line was not saved in %1 (see the configuration page's log).")
                   .arg(QString::fromLatin1(CalibrationLogFileName)),
               inProgress);
        return;
    }
    applySet(inProgress);
}

void SeriesRun::finish(bool passed, const QString &reason, ProductionRecord record)
{
    record.result = QString::fromLatin1(passed ? ResultPass : ResultFail);
    record.reason = reason;
    SeriesOutcome result;
    result.serialNumber = serial;
    result.passed = passed;
    result.reason = reason;
    result.record = record;
    QString error;
    if (!store.add(record, &error)) {
        // No PASS without its record, and no more encoders while nothing can be recorded.
        result.passed = false;
        result.reason = QStringLiteral("The record could not be stored.");
        result.recordProblem = error;
        ++totals.done;
        ++totals.failed;
        outcome = result;
        serial.clear();
        set.reset();
        currentNotice = QStringLiteral("The series has stopped: records cannot be stored (%1). Mend this, then press "
                                       "Start series.")
                            .arg(error);
        setState(SeriesState::Idle);
        return;
    }
    ++totals.done;
    ++(passed ? totals.passed : totals.failed);
    outcome = result;
    serial.clear();
    if (!KitInHand()) {
        noKit = true;
        currentNotice = QString::fromLatin1(NoKitNotice);
    }
    setState(SeriesState::WaitingForSwap);
}

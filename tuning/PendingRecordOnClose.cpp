// Closing the window while a concluded run still waits for its serial number
// would lose the run's values without a word: the technician is asked first.
#include "tuning/Tuning.h"

#include "window/Form1.h"

#include <QMessageBox>

bool CalibrationRecordPending()
{
    // Concluded and not yet written: waiting for the serial, or entered and
    // waiting for the tick that writes it.
    return Form1 != nullptr && Form1->Timer2->Enabled() && (CalibrationDone || SerialEntered);
}

bool MayCloseWithPendingRecord(QWidget *parent)
{
    if (!CalibrationRecordPending())
        return true;
    // With the serial entered the record still waits for the tick that reads
    // the values it holds.
    const QString what = SerialEntered
                             ? QStringLiteral("il numero di serie \u00E8 inserito ma il record non \u00E8 ancora scritto")
                             : QStringLiteral("il numero di serie non \u00E8 stato inserito");
    // The question's own event loop would let the writing tick run meanwhile
    // and save what a "Yes" then claims was discarded: the tick waits.
    Form1->Timer2->SetEnabled(false);
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, QStringLiteral("Taratura non registrata"),
        QStringLiteral("La taratura \u00E8 conclusa ma %1: chiudendo ora i suoi valori non vengono salvati.\n"
                       "Chiudere comunque?")
            .arg(what),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        return true;
    Form1->Timer2->SetEnabled(true);
    return false;
}

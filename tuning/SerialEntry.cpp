// The serial number typed on Panel7 once a calibration run has concluded.
#include "tuning/Tuning.h"

#include "window/Form1.h"

bool SerialEntryAcceptable(const QString &entry)
{
    // The record separates its fields with ';' and ends at the line break.
    for (const QChar character : entry) {
        if (character == QLatin1Char(';') || !character.isPrint())
            return false;
    }
    return true;
}

std::string SerialFromEntry(const QString &entry)
{
    if (entry.isEmpty())
        return "0";
    std::string narrow = entry.toLocal8Bit().toStdString();
    // Eight-digit serials are recorded with the leading 1 of the full number.
    if (entry.length() == 8)
        return "1" + narrow;
    return narrow;
}

void TForm1::Button17Click(QObject *)
{
    const QString entry = Edit5->text();
    if (!SerialEntryAcceptable(entry)) {
        // Nothing is recorded until a usable serial number is entered.
        Memo3->Append(QStringLiteral("Numero di serie rifiutato: non deve contenere ';' n\u00E9 caratteri di controllo"));
        Memo3->GoToTextEnd();
        Panel7->setVisible(true);
        Edit5->setFocus();
        return;
    }
    Panel7->setVisible(false);
    SerialNumber = SerialFromEntry(entry);
    // The next Timer2 tick writes the record; the file is touched there alone.
    SerialEntered = true;
}

void TForm1::Edit5KeyDown(QObject *Sender, std::uint16_t &Key, QChar &, Qt::KeyboardModifiers)
{
    if (Key == EnterKeyCode)
        Button17Click(Sender);
}

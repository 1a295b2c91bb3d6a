/*
 * Holds the series window's English and Italian texts as pairs in one table that is built on the
 * first call and handed out by reference. The English side of each pair is the text as the code
 * that shows it writes it: the window's labels, prompts and formats with their %1 and %2 places.
 * The series window passes this table to its translation calls, both for its whole widget tree and
 * for the single texts it formats itself.
 */
#include "series/SeriesTexts.h"

// The table is a function-local static, so it is built once, on the first call, and every later
// call gets the same object without copying it.
const TextPairs &SeriesWindowTexts()
{
    // "PASS" and "FAIL" are the verdicts as recorded and stay as they are.
    static const TextPairs pairs = {
        {"Series set-up", "Configurazione in serie"},
        {"Choose set...", "Scegli set..."},
        {"Choose set", "Scegli set"},
        {"No set chosen", "Nessun set scelto"},
        {"optional", "facoltativo"},
        {"Start series", "Avvia serie"},
        {"Stop series", "Ferma serie"},
        {"Set up again", "Configura di nuovo"},
        {"Skip", "Salta"},
        {"Done", "Fatto"},
        {"Records...", "Registrazioni..."},
        {"Operator:", "Operatore:"},
        {"Serial number:", "Numero di serie:"},
        {"Parameter sets (*.json)", "Set di parametri (*.json)"},
        {"Press Start series.", "Premere Avvia serie."},
        {"Choose a set.", "Scegliere un set."},
        {"Connect the next encoder.", "Collegare il prossimo encoder."},
        {"Type or scan the serial number, then Enter.", "Digitare o leggere il numero di serie, poi Invio."},
        {"Type or scan the encoder's serial number, then Enter.",
         "Digitare o leggere il numero di serie dell'encoder, poi Invio."},
        {"Remove the encoder (or switch it off) for the next one.",
         "Togliere l'encoder (o spegnerlo) per il prossimo."},
        {"Switch the encoder off and on, then press Done.", "Spegnere e riaccendere l'encoder, poi premere Fatto."},
        {"Configuring the interpolator...", "Configurazione dell'interpolatore..."},
        {"Calibrating...", "Taratura..."},
        {"Record NOT stored: %1", "Registrazione NON salvata: %1"},
        {"Record stored on this workstation; %1 waiting for the server.",
         "Registrazione salvata su questa postazione; %1 in attesa del server."},
        {"Record stored.", "Registrazione salvata."},
        {"Done %1   Passed %2   Failed %3", "Eseguiti %1   Superati %2   Falliti %3"},
        {"No kit connected.", "Nessun kit collegato."},
        {"Serial %1 was set up and passed before. Set it up again?",
         "Il numero di serie %1 è già stato configurato con esito positivo. Configurarlo di nuovo?"},
        {"The calibration did not settle within %1 s.", "La taratura non si è stabilizzata entro %1 s."},
        {"The calibration did not start.", "La taratura non è partita."},
        {"The calibration log refuses this serial number.", "Il registro di taratura rifiuta questo numero di serie."},
        {"The calibration was stopped.", "La taratura è stata fermata."},
        {"The calibration's values could not be read for its record within %1 s.",
         "I valori della taratura non sono stati letti per la registrazione entro %1 s."},
        {"The encoder does not answer.", "L'encoder non risponde."},
        {"The interpolator's registers do not hold their values after the power cycle.",
         "I registri dell'interpolatore non mantengono i valori dopo lo spegnimento e la riaccensione."},
        {"The set was not applied.", "Il set non è stato applicato."},
        // A verdict's reason after the serial ("A17: The encoder does not answer."); last, as it fits any "a: b".
        {"%1: %2", "%1: %2"},
    };
    // The reference stays valid for the whole program because the table is static; callers may
    // keep it rather than ask again.
    return pairs;
}

/*
 * Builds once, and then keeps, the English and Italian text pairs the gang window is translated
 * with. The gang window's own pairs come first, followed by a copy of every pair in the series
 * window's table, so a text both windows show is translated alike.
 */
#include "series/GangTexts.h"

#include "series/SeriesTexts.h"

// Returns a reference to a function-local static that lives until the program ends, so callers may
// keep it. Only the first call builds the table and calls SeriesWindowTexts.
const TextPairs &GangWindowTexts()
{
    // The lambda runs once: C++ guarantees this even when two threads make the first call
    // together, and later calls skip it.
    static const TextPairs pairs = [] {
        TextPairs gang = {
            {"Several kits at once", "Più kit insieme"},
            {"Kit", "Kit"},
            {"Step", "Passo"},
            {"Verdict", "Esito"},
            {"Starting", "Avvio"},
            {"Next encoder fitted", "Prossimo encoder montato"},
            {"No kit is listed: plug in the kits, then open this window again.",
             "Nessun kit elencato: collegare i kit, poi aprire di nuovo questa finestra."},
            {"Type or scan each encoder's serial number beside its kit, then Enter.",
             "Digitare o leggere il numero di serie di ogni encoder accanto al suo kit, poi Invio."},
            {"Wait until every kit has finished.", "Attendere che ogni kit abbia finito."},
            {"The single-kit series is running on the kit: stop it first.",
             "La serie con un kit è in corso sul kit: fermarla prima."},
            {"Serial %1 is being set up on kit %2.", "Il numero di serie %1 è in configurazione sul kit %2."},
            {"Serial %1 was set up and passed before: set it up again in the single-kit series.",
             "Il numero di serie %1 è già stato configurato con esito positivo: configurarlo di nuovo nella serie "
             "con un kit."},
            {"The set-up on kit %1 did not finish within %2 s and was stopped.",
             "La configurazione sul kit %1 non è finita entro %2 s ed è stata fermata."},
            {"The set-up process for kit %1 could not be started.",
             "Il processo di configurazione per il kit %1 non è stato avviato."},
            {"The set-up process on kit %1 stopped unexpectedly.",
             "Il processo di configurazione sul kit %1 si è fermato inaspettatamente."},
            {"The set-up process on kit %1 reported nothing readable: whether the encoder holds the set is not known.",
             "Il processo di configurazione sul kit %1 non ha riferito nulla di leggibile: non si sa se l'encoder "
             "contiene il set."},
            {"The set-up process on kit %1 ended with exit code %2.",
             "Il processo di configurazione sul kit %1 è terminato con il codice di uscita %2."},
            {"No encoder answers on kit %1.", "Nessun encoder risponde sul kit %1."},
            {"No kit has the serial \"%1\"; kits: %2.", "Nessun kit ha il numero di serie \"%1\"; kit: %2."},
            {"No kit found, or the kit cannot be opened.", "Nessun kit trovato, o il kit non può essere aperto."},
            {"The set cannot be handed to the kits: %1", "Il set non può essere passato ai kit: %1"},
        };
        // The series table is copied, not referred to, so one list holds both windows' pairs, with
        // every gang pair ahead of every series pair.
        const TextPairs &series = SeriesWindowTexts();
        // The series' catch-all "%1: %2" stays last.
        gang.insert(gang.end(), series.begin(), series.end());
        return gang;
    }();
    return pairs;
}

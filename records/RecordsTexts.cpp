/*
 * Gives the records page's English texts, each paired with its Italian one, as a table built once
 * on the first call and returned by reference on every call after.
 */
#include "records/RecordsTexts.h"

// The table is a function-local static, so C++ builds it once, even when first calls race, and the
// returned reference stays valid for the rest of the program; the %1 and %2 placeholders appear in
// both texts of a pair so .arg() fills either one.
const TextPairs &RecordsDialogTexts()
{
    // "PASS" and "FAIL" are the records' own values and stay as they are.
    static const TextPairs pairs = {
        {"Production records", "Registrazioni di produzione"},
        {"any serial", "qualsiasi numero di serie"},
        {"any batch", "qualsiasi lotto"},
        {"All", "Tutti"},
        {"Serial:", "Numero di serie:"},
        {"Result:", "Esito:"},
        {"Batch:", "Lotto:"},
        {"Export CSV...", "Esporta CSV..."},
        {"Export from:", "Esporta dal:"},
        {"to", "al"},
        {"Time (UTC)", "Ora (UTC)"},
        {"Serial", "Numero di serie"},
        {"Result", "Esito"},
        {"Reason", "Motivo"},
        {"Set", "Set"},
        {"Operator", "Operatore"},
        {"Workstation", "Postazione"},
        {"Batch", "Lotto"},
        {"This workstation's records.", "Registrazioni di questa postazione."},
        {"All workstations' records on %1.", "Registrazioni di tutte le postazioni su %1."},
        {"%1 waiting for the server.", "%1 in attesa del server."},
        {"Exported to %1.", "Esportato in %1."},
        {"%1 cannot be written: %2", "Impossibile scrivere %1: %2"},
        {"Export records", "Esporta registrazioni"},
        {"CSV files (*.csv)", "File CSV (*.csv)"},
    };
    return pairs;
}

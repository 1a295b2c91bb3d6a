/*
 * Keeps the kit state, encoder state, refused-open advice, a change-not-made note and a stack of
 * work notes as file-level state, and turns them into the status line and the marks' tooltips.
 * Each setter stores its part and calls RefreshStatusLine, which rebuilds every text from that
 * state. ShowKitState also resets the encoder state and the change note, and ShowEncoderState
 * drops the change note. While any work note lives, its words replace the whole line. Marks keep
 * their words in both languages as properties, so a language change needs only a refresh.
 */
#include "window/StatusLine.h"

#include "window/Form1.h"
#include "window/Language.h"
#include "window/PaintNow.h"

#include <vector>

#include <QVariant>

namespace {
// The properties a mark keeps its words in, one per language.
constexpr const char *MarkWordsEnglish = "markWordsEnglish";
constexpr const char *MarkWordsItalian = "markWordsItalian";

// NotTried has no words, so the kit part of the line stays empty until the first connection
// report.
KitState kitState = KitState::NotTried;
EncoderState encoderState = EncoderState::NotConnected;
// Kept only for OpenRefused and ChosenKitMissing (see ShowKitState); empty in every other state.
QString kitAdvice;
// The change note, one per language; it is shown only after a connected kit's words.
QString changeNotMadeEnglish;
QString changeNotMadeItalian;
struct WorkWords {
    QString english;
    QString italian;
};
// One entry per live WorkInProgressNote, in order of construction; a note's depth is its index
// here.
std::vector<WorkWords> workNotes;

// The driver's advice comes in English and at length (it stays whole in the
// tooltip); the line says what it is about in a few words.
QString RefusedOpenText(const QString &advice, bool italian)
{
    // Tested in this order, so advice that mentions both a missing permission and ftdi_sio gets
    // the permission words.
    if (advice.contains(QLatin1String("no permission")))
        return italian ? QStringLiteral("Il kit non si apre: manca il permesso. Installare la regola udev (README), "
                                        "poi scollegare e ricollegare il kit.")
                       : QStringLiteral("The kit cannot be opened: no permission. Install the udev rule (README), "
                                        "then unplug and replug the kit.");
    if (advice.contains(QLatin1String("ftdi_sio")))
        return italian ? QStringLiteral("Il kit non si apre: lo tiene il driver ftdi_sio o un altro programma. "
                                        "Installare la regola udev (README), poi ricollegare il kit.")
                       : QStringLiteral("The kit cannot be opened: the ftdi_sio driver or another program holds it. "
                                        "Install the udev rule (README), then replug the kit.");
    if (advice.contains(QLatin1String("another program")))
        return italian ? QStringLiteral("Il kit non si apre: lo usa un altro programma. Chiuderlo, poi premere "
                                        "Connetti.")
                       : QStringLiteral("The kit cannot be opened: another program holds it. Close that program, "
                                        "then press Connect.");
    // Any other advice, an empty one included, gets the general words.
    return italian ? QStringLiteral("Il kit non si apre. Chiudere ogni programma che lo usa, ricollegarlo e premere "
                                    "Connetti.")
                   : QStringLiteral("The kit cannot be opened. Close any program that uses it, replug it and press "
                                    "Connect.");
}

QString KitText(KitState kit, const QString &advice, bool italian)
{
    switch (kit) {
    case KitState::NotTried:
        return QString();
    case KitState::Connected:
        return italian ? QStringLiteral("Kit connesso.") : QStringLiteral("Kit connected.");
    case KitState::NoKitFound:
        // The window's watch takes up a kit that appears: no Connect needed.
        return italian ? QStringLiteral("Nessun kit trovato: collegare il kit (viene preso da solo), verificare la "
                                        "regola udev (README) o avviare con --bench.")
                       : QStringLiteral("No kit found: plug the kit in (it is taken up by itself), check the udev rule "
                                        "(README) or start with --bench.");
    case KitState::OpenRefused:
        return RefusedOpenText(advice, italian);
    case KitState::NotResponding:
        return italian ? QStringLiteral("Il kit si apre ma non risponde: scollegarlo e ricollegarlo, poi premere "
                                        "Connetti.")
                       : QStringLiteral("The kit opens but does not respond: unplug and replug it, then press "
                                        "Connect.");
    // Here the advice is the chosen kit's serial, put in for %1.
    case KitState::ChosenKitMissing:
        return italian ? QStringLiteral("Il kit scelto %1 non \u00E8 collegato: collegarlo o sceglierne un altro "
                                        "(clic destro sulla finestra).")
                             .arg(advice)
                       : QStringLiteral("The chosen kit %1 is not plugged in: plug it in or choose another kit "
                                        "(right-click the window).")
                             .arg(advice);
    case KitState::InUseByGang:
        return italian ? QStringLiteral("I kit sono in uso dalla configurazione di più kit insieme.")
                       : QStringLiteral("The kits are in use by the several-kits set-up.");
    case KitState::Lost:
        return italian ? QStringLiteral("Kit perso: non è più collegato. Ricollegarlo: viene ripreso da solo.")
                       : QStringLiteral("Kit lost: it is no longer plugged in. Plug it in again: it is taken up by "
                                        "itself.");
    }
    // Reached only for a value outside the named cases.
    return QString();
}

QString EncoderText(EncoderState encoder, bool italian)
{
    switch (encoder) {
    case EncoderState::NotConnected:
        return italian ? QStringLiteral("Premere Connetti accanto a Encoder per leggere l'encoder.")
                       : QStringLiteral("Press Connect beside Encoder to read the encoder.");
    case EncoderState::Connected:
        return italian ? QStringLiteral("Encoder connesso.") : QStringLiteral("Encoder connected.");
    case EncoderState::NotAnswering:
        return italian ? QStringLiteral("L'encoder non risponde: verificarne cavo e alimentazione, poi premere "
                                        "Connetti.")
                       : QStringLiteral("The encoder does not answer: check its cable and supply, then press "
                                        "Connect.");
    }
    return QString();
}

} // namespace

QString StatusLineText(KitState kit, const QString &advice, EncoderState encoder, bool italian)
{
    QString kitText = KitText(kit, advice, italian);
    // Encoder words follow only a connected kit: a lost kit, for example, shows just its own
    // sentence.
    if (kit != KitState::Connected)
        return kitText;
    return kitText + QLatin1Char(' ') + EncoderText(encoder, italian);
}

void RefreshStatusLine()
{
    // Nothing to write into before the main form exists; the state is kept and appears at the next
    // refresh.
    if (Form1 == nullptr)
        return;
    const bool italian = ItalianSelected();
    QString text = StatusLineText(kitState, kitAdvice, encoderState, italian);
    const QString &notMade = italian ? changeNotMadeItalian : changeNotMadeEnglish;
    // The change note is appended only for a connected kit, after the kit and encoder words.
    if (kitState == KitState::Connected && !notMade.isEmpty())
        text += QLatin1Char(' ') + notMade;
    const QString work = WorkInProgressText(italian);
    // Work in progress replaces everything built so far, so the states stay hidden until the last
    // note ends.
    if (!work.isEmpty())
        text = work;
    Form1->StatusLine->setText(text);
    // Only a refused open puts a tooltip on the line: the driver's whole advice, which the line
    // itself shortens.
    Form1->StatusLine->setToolTip(kitState == KitState::OpenRefused ? kitAdvice : QString());
    // A refused open keeps the driver's advice on the kit mark; a connected
    // kit needs no words there.
    if (kitState != KitState::OpenRefused)
        Form1->Image7->setToolTip(kitState == KitState::Connected ? QString() : KitText(kitState, kitAdvice, italian));
    // The encoder mark shows the encoder's words for a connected kit, the loss text for a lost
    // kit, and nothing otherwise.
    QString encoderTip;
    if (kitState == KitState::Connected)
        encoderTip = EncoderText(encoderState, italian);
    else if (kitState == KitState::Lost)
        encoderTip = KitText(kitState, kitAdvice, italian);
    Form1->Image8->setToolTip(encoderTip);
    // Each mark given words through ShowMarkWords is retitled in the current language; a mark with
    // no words stored for that language keeps the tooltip it has.
    for (TImage *mark : Form1->findChildren<TImage *>()) {
        const QVariant words = mark->property(italian ? MarkWordsItalian : MarkWordsEnglish);
        if (words.isValid())
            mark->setToolTip(words.toString());
    }
}

void ShowMarkWords(TImage *mark, const QString &english, const QString &italian)
{
    // An empty text is stored as no property, so later refreshes leave that language's tooltip
    // alone; the tooltip set just below may then be empty.
    mark->setProperty(MarkWordsEnglish, english.isEmpty() ? QVariant() : QVariant(english));
    mark->setProperty(MarkWordsItalian, italian.isEmpty() ? QVariant() : QVariant(italian));
    mark->setToolTip(ItalianSelected() ? italian : english);
}

void ShowKitState(KitState state, const QString &advice)
{
    kitState = state;
    // Advice is kept only where the words use it; NoKitFound passed with advice, for example,
    // drops it.
    kitAdvice = state == KitState::OpenRefused || state == KitState::ChosenKitMissing ? advice : QString();
    // Each kit report starts the encoder over as not connected and drops the change note.
    encoderState = EncoderState::NotConnected;
    changeNotMadeEnglish.clear();
    changeNotMadeItalian.clear();
    RefreshStatusLine();
}

void ShowEncoderState(EncoderState state)
{
    encoderState = state;
    // An encoder report takes back the change note too.
    changeNotMadeEnglish.clear();
    changeNotMadeItalian.clear();
    RefreshStatusLine();
}

void ShowChangeNotMade(const QString &english, const QString &italian)
{
    changeNotMadeEnglish = english;
    changeNotMadeItalian = italian;
    RefreshStatusLine();
}

KitState CurrentKitState() { return kitState; }
EncoderState CurrentEncoderState() { return encoderState; }

void ShowKitLost()
{
    // Only a connected kit can be lost; once the state is Lost, further reports do nothing.
    if (Form1 == nullptr || kitState != KitState::Connected)
        return;
    kitState = KitState::Lost;
    // What was connected is no longer: no mark goes on showing a tick.
    Form1->Image7->AssignBitmapOf(Form1->Image3);
    // The encoder mark changes only while it shows Image2's picture; any other picture it shows
    // stays.
    if (Form1->Image8->BitmapSource() == Form1->Image2)
        Form1->Image8->AssignBitmapOf(Form1->Image3);
    RefreshStatusLine();
}

QString WorkInProgressText(bool italian)
{
    if (workNotes.empty())
        return QString();
    const auto words = [italian](const WorkWords &note) { return italian ? note.italian : note.english; };
    // One note shows alone; with more, only the outermost and innermost show: notes A, B and C
    // give "A C".
    if (workNotes.size() == 1)
        return words(workNotes.front());
    return words(workNotes.front()) + QLatin1Char(' ') + words(workNotes.back());
}

// The depth is taken before the push, so the first note has depth 0 and a note inside it depth 1.
WorkInProgressNote::WorkInProgressNote(const QString &english, const QString &italian)
    : depth(static_cast<int>(workNotes.size()))
{
    workNotes.push_back({english, italian});
    RefreshStatusLine();
    // The new text is painted before the constructor returns, ahead of the caller's next step.
    PaintNow();
}

// Resizing to this note's depth also drops any later notes still listed: a note at depth 1 leaves
// only index 0.
WorkInProgressNote::~WorkInProgressNote()
{
    // Notes end in the reverse order of their start (they live on the stack).
    workNotes.resize(static_cast<std::size_t>(depth));
    RefreshStatusLine();
}

void WorkInProgressNote::update(const QString &english, const QString &italian)
{
    // If an outer note has already ended and cut the list short, this index is gone; the words are
    // dropped but the line still refreshes.
    if (static_cast<std::size_t>(depth) < workNotes.size())
        workNotes[static_cast<std::size_t>(depth)] = {english, italian};
    RefreshStatusLine();
    PaintNow();
}

#pragma once
// The kit's and the encoder's state in words, in the current language: the
// status line at the bottom of the window, and the tooltip of the encoder
// mark. The kit and encoder connections report what they found; a bus step
// that fails on a kit that has left the USB bus turns the kit "lost", and the
// marks then stop showing ticks.
#include <QString>

enum class KitState {
    NotTried,         // before the first connection attempt
    Connected,        // open and set up
    NoKitFound,       // no device with a kit's description
    OpenRefused,      // a kit is listed but the driver cannot open it
    NotResponding,    // opened, but its engine did not set up
    Lost,             // was connected, then left the bus
    ChosenKitMissing, // the kit chosen by serial is not listed (the advice is its serial)
    InUseByGang,      // let go for the several-kits set-up's workers while it runs
};

enum class EncoderState {
    NotConnected,  // no connection made since the kit's
    Connected,     // answered the connection check
    NotAnswering,  // did not answer it
};

// The words for a state; advice is the driver's English advice for a refused
// open (may be empty). Pure, for the status line and its tests.
QString StatusLineText(KitState kit, const QString &advice, EncoderState encoder, bool italian);

// Reported by the kit's connection at its end; clears the encoder's state.
void ShowKitState(KitState state, const QString &advice = QString());
// Reported by the encoder's connection at its end.
void ShowEncoderState(EncoderState state);
KitState CurrentKitState();
EncoderState CurrentEncoderState();
// A parameter change that did not happen, in words for the status line after
// the kit's and the encoder's (English, Italian); empty texts take them back,
// and so does the encoder's next connection.
void ShowChangeNotMade(const QString &english, const QString &italian);
// Puts the words into the window again (after a change of language).
void RefreshStatusLine();
// A mark's tooltip in both languages: shown in the current one now and in the
// other after a change of language; empty texts take it away.
class TImage;
void ShowMarkWords(TImage *mark, const QString &english, const QString &italian);
// The connected kit has left the bus (the kit's connection decides, from a
// failed driver step): its marks stop showing ticks.
void ShowKitLost();

// What the tool is doing now, in words for the status line (English,
// Italian), shown in place of the states for as long as the note lives and
// painted before the bus work that follows blocks the window. Notes nest: the
// line shows the outermost (the whole task) and the innermost (its step).
class WorkInProgressNote {
public:
    WorkInProgressNote(const QString &english, const QString &italian);
    ~WorkInProgressNote();
    WorkInProgressNote(const WorkInProgressNote &) = delete;
    WorkInProgressNote &operator=(const WorkInProgressNote &) = delete;
    // Changes this note's words (a task moving on to its next step).
    void update(const QString &english, const QString &italian);

private:
    int depth;
};
// The words the status line shows for the work running now; empty when none.
QString WorkInProgressText(bool italian);

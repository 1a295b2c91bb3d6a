#pragma once
// The windows beside the main one (series, records, reports) in the language
// the main window shows: each names its texts as English and Italian pairs,
// and one pass puts every text of the window into the chosen language, from
// either language, so a later change of flag carries them over too.
#include <QString>

#include <utility>
#include <vector>

class QWidget;

// English and Italian, UTF-8. "%1" to "%9" stand for a piece that is carried
// over (itself translated when it is one of the texts).
using TextPairs = std::vector<std::pair<const char *, const char *>>;

// One text in the language asked for; a text made of several sentences is
// translated sentence by sentence; texts of no pair pass unchanged.
QString TranslatedText(const QString &text, const TextPairs &pairs, bool italian);

// Labels, buttons, check boxes, group boxes, list items, table headers,
// placeholders and the window's title, into the main window's language.
// What the user typed and the table's cells stay as they are.
// A label with the property KeepsItsTextProperty set to true is left alone.
void TranslateWindowTexts(QWidget *window, const TextPairs &pairs);
inline const char *const KeepsItsTextProperty = "keepsItsText";

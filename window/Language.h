#pragma once
// The two languages of the window: the translation tables and the pass that
// carries every text of the window from one table to the other.
#include <QString>
#include <QStringList>

// Rows "key=translation" in table order.
QStringList EnglishTableRows();
QStringList ItalianTableRows();

// One text through a language change: back to its key through the rows in
// force until now (the first row whose translation equals it), then forward
// through the new rows. Texts without a matching row pass unchanged.
QString TranslateText(const QString &text, const QStringList &rowsInForce, const QStringList &newRows);

// The lower-case ISO 639 code of the system's language ("en" when there is none).
QString SystemLanguageCode();

// Whether the window shows Italian (false before the window exists).
bool ItalianSelected();
// The text in the language the window shows, for texts that are not the
// window's own controls (dialogs, reports, messages); UTF-8.
QString InChosenLanguage(const char *english, const char *italian);

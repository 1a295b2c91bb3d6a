#include "window/WindowTexts.h"

#include "window/Language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QHash>
#include <QRegularExpression>
#include <QTableWidget>

#include <map>
#include <optional>

namespace {
// A pair's form in one language as a pattern: its literal pieces escaped,
// each "%n" a captured piece. The literal pieces before the first and after
// the last capture let most texts be turned away without the pattern: a
// window's every text is tried against every pair each time it shows a state.
struct TextForm {
    QRegularExpression pattern;
    QList<int> placeholders; // the n of each capture, in order
    QString head, tail;      // the literal start and end (the whole text when nothing is captured)
    // Whether the pattern can match at all; the pattern still decides. Its
    // "$" also matches before a line break that ends the text (one or two
    // characters), so up to two characters may follow the tail.
    bool mayMatch(const QString &text) const
    {
        if (!text.startsWith(head))
            return false;
        if (placeholders.isEmpty())
            return text.size() - head.size() <= 2;
        const QStringView whole(text);
        for (qsizetype after = 0; after <= 2 && after <= whole.size(); ++after)
            if (whole.chopped(after).endsWith(tail))
                return true;
        return false;
    }
};

TextForm FormOf(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    TextForm form;
    QString pattern = QStringLiteral("^");
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text)) {
        const QString literal = text.mid(at, match.capturedStart() - at);
        if (form.placeholders.isEmpty())
            form.head = literal;
        pattern += QRegularExpression::escape(literal) + QStringLiteral("(.+?)");
        form.placeholders << match.captured(1).toInt();
        at = match.capturedEnd();
    }
    if (form.placeholders.isEmpty())
        form.head = text;
    else
        form.tail = text.mid(at);
    pattern += QRegularExpression::escape(text.mid(at)) + QStringLiteral("$");
    form.pattern = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
    return form;
}

// The patterns of a table, made once per table.
const QList<std::pair<TextForm, TextForm>> &FormsOf(const TextPairs &pairs)
{
    static std::map<const TextPairs *, QList<std::pair<TextForm, TextForm>>> made;
    auto found = made.find(&pairs);
    if (found == made.end()) {
        QList<std::pair<TextForm, TextForm>> forms;
        for (const auto &[english, italian] : pairs)
            forms.append({FormOf(QString::fromUtf8(english)), FormOf(QString::fromUtf8(italian))});
        found = made.emplace(&pairs, forms).first;
    }
    return found->second;
}

std::optional<QString> WholeText(const QString &text, const TextPairs &pairs, bool italian)
{
    const QList<std::pair<TextForm, TextForm>> &forms = FormsOf(pairs);
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const TextForm &from = italian ? forms[i].first : forms[i].second;
        if (!from.mayMatch(text))
            continue;
        const QRegularExpressionMatch match = from.pattern.match(text);
        if (!match.hasMatch())
            continue;
        QString result = QString::fromUtf8(italian ? pairs[std::size_t(i)].second : pairs[std::size_t(i)].first);
        for (qsizetype capture = 0; capture < from.placeholders.size(); ++capture)
            result.replace(QStringLiteral("%%1").arg(from.placeholders[capture]),
                           TranslatedText(match.captured(int(capture) + 1), pairs, italian));
        return result;
    }
    return std::nullopt;
}

QString TranslationThroughPatterns(const QString &text, const TextPairs &pairs, bool italian)
{
    if (const std::optional<QString> whole = WholeText(text, pairs, italian))
        return *whole;
    // Sentences put together ("No kit connected. Connect the next encoder.").
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.?!]) +"));
    const QStringList sentences = text.split(sentenceEnd);
    if (sentences.size() < 2)
        return text;
    QStringList translated;
    for (const QString &sentence : sentences)
        translated << WholeText(sentence, pairs, italian).value_or(sentence);
    return translated.join(QLatin1Char(' '));
}
} // namespace

QString TranslatedText(const QString &text, const TextPairs &pairs, bool italian)
{
    if (text.isEmpty())
        return text;
    // A window translates all its texts each time it shows a state, nearly
    // always the same ones: each table keeps what it gave, a few thousand at
    // most (serial numbers and counts make new texts as the series goes on).
    constexpr qsizetype KeptTranslations = 4096;
    static std::map<std::pair<const TextPairs *, bool>, QHash<QString, QString>> kept;
    QHash<QString, QString> &given = kept[{&pairs, italian}];
    if (const auto found = given.constFind(text); found != given.constEnd())
        return *found;
    if (given.size() >= KeptTranslations)
        given.clear();
    QString translation = TranslationThroughPatterns(text, pairs, italian);
    given.insert(text, translation);
    return translation;
}

void TranslateWindowTexts(QWidget *window, const TextPairs &pairs)
{
    if (window == nullptr)
        return;
    const bool italian = ItalianSelected();
    const auto translate = [&](const QString &text) { return TranslatedText(text, pairs, italian); };
    window->setWindowTitle(translate(window->windowTitle()));
    // A label that shows the user's own words (a set's name) keeps them. The
    // property is asked only when the text would change: looking it up walks
    // every property of the class, for each label at every state shown.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        const QString text = label->text();
        const QString translation = translate(text);
        if (translation != text && !label->property(KeepsItsTextProperty).toBool())
            label->setText(translation);
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        button->setText(translate(button->text()));
    for (QGroupBox *group : window->findChildren<QGroupBox *>())
        group->setTitle(translate(group->title()));
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        edit->setPlaceholderText(translate(edit->placeholderText()));
    for (QComboBox *list : window->findChildren<QComboBox *>())
        for (int item = 0; item < list->count(); ++item)
            list->setItemText(item, translate(list->itemText(item)));
    for (QTableWidget *table : window->findChildren<QTableWidget *>())
        for (int column = 0; column < table->columnCount(); ++column)
            if (QTableWidgetItem *header = table->horizontalHeaderItem(column))
                header->setText(translate(header->text()));
}

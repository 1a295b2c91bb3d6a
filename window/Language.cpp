// The translation component: per-language tables and the pass over the window's
// texts. The pass works on each control's current text, so texts that handlers
// copied from the hidden text stores follow a later change of language too.
#include "window/Language.h"

#include "window/Form1.h"

#include "window/forms/Controls.h"
#include "window/forms/TLang.h"

#include <QHash>
#include <QLocale>

namespace {
// A row splits at its first '=': keys never contain one, translations may.
QString RowKey(const QString &row) { return row.section(QLatin1Char('='), 0, 0); }
QString RowTranslation(const QString &row) { return row.section(QLatin1Char('='), 1); }

const QStringList *FindTable(const std::map<QString, QStringList> &tables, const QString &name, QString *found)
{
    for (const auto &[tableName, rows] : tables) {
        if (tableName.compare(name, Qt::CaseInsensitive) == 0) {
            *found = tableName;
            return &rows;
        }
    }
    return nullptr;
}

// One table looked up both ways, the first row winning where keys or
// translations repeat. The pass looks up every text of the window; row by
// row that was about a tenth of the window's creation.
class RowIndex {
public:
    explicit RowIndex(const QStringList &rows)
    {
        keyOfTranslation_.reserve(rows.size());
        translationOfKey_.reserve(rows.size());
        for (const QString &row : rows) {
            const QString key = RowKey(row);
            const QString translation = RowTranslation(row);
            if (!keyOfTranslation_.contains(translation))
                keyOfTranslation_.insert(translation, key);
            if (!translationOfKey_.contains(key))
                translationOfKey_.insert(key, translation);
        }
    }
    // Back to the key: the first row whose translation is the text (the text itself if none).
    QString KeyOf(const QString &text) const { return keyOfTranslation_.value(text, text); }
    // Forward: the first row with that key (the key itself if none).
    QString TranslationOf(const QString &key) const { return translationOfKey_.value(key, key); }

private:
    QHash<QString, QString> keyOfTranslation_;
    QHash<QString, QString> translationOfKey_;
};
} // namespace

QString TranslateText(const QString &text, const QStringList &rowsInForce, const QStringList &newRows)
{
    return RowIndex(newRows).TranslationOf(RowIndex(rowsInForce).KeyOf(text));
}

QString SystemLanguageCode()
{
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
    return code.isEmpty() ? QStringLiteral("en") : code.toLower();
}

TLang::TLang(const QString &name, QWidget *owner) : QObject(owner), owner_(owner), lang_(QStringLiteral("it"))
{
    setObjectName(name);
    Tables[QStringLiteral("EN")] = EnglishTableRows();
    Tables[QStringLiteral("IT")] = ItalianTableRows();
}

void TLang::SetLang(const QString &code)
{
    lang_ = code;
    QString newTableName;
    const QStringList *newRows = FindTable(Tables, code, &newTableName);
    if (newRows == nullptr)
        return;
    static const QStringList noRows;
    QString ignored;
    const QStringList *rowsInForce = tableInForce_.isEmpty() ? &noRows : FindTable(Tables, tableInForce_, &ignored);
    if (rowsInForce == nullptr)
        rowsInForce = &noRows;
    const RowIndex back(*rowsInForce);
    const RowIndex forward(*newRows);
    auto translate = [&](const QString &text) { return forward.TranslationOf(back.KeyOf(text)); };
    // Only changed texts are set, so an edit being typed in keeps its cursor.
    auto retext = [&](auto *control) {
        const QString text = translate(control->text());
        if (text != control->text())
            control->setText(text);
    };

    // Hidden controls too: the text stores on the picture holder are hidden.
    for (TLabel *label : owner_->findChildren<TLabel *>())
        retext(label);
    for (TButton *button : owner_->findChildren<TButton *>())
        retext(button);
    for (TCheckBox *checkBox : owner_->findChildren<TCheckBox *>())
        retext(checkBox);
    for (TEdit *edit : owner_->findChildren<TEdit *>())
        retext(edit);
    // List items change without a change event and keep their selection.
    for (TComboBox *comboBox : owner_->findChildren<TComboBox *>()) {
        for (int i = 0; i < comboBox->count(); ++i)
            comboBox->SetItemText(i, translate(comboBox->itemText(i)));
    }
    tableInForce_ = newTableName;
}

void TLang::Loaded()
{
    SetLang(SystemLanguageCode());
}

bool ItalianSelected()
{
    return Form1 != nullptr && Form1->Lang1->Lang().compare(QLatin1String("IT"), Qt::CaseInsensitive) == 0;
}

QString InChosenLanguage(const char *english, const char *italian)
{
    return QString::fromUtf8(ItalianSelected() ? italian : english);
}

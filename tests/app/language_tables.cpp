// The translation of single texts through the tables, without a window.
#include "window/Language.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {
struct TextCase {
    const char *text;     // the current text
    const char *from;     // table in force: "", "EN" or "IT"
    const char *to;       // newly selected table
    const char *expected;

    // Shown in the test list and in failures instead of the struct's raw bytes.
    friend void PrintTo(const TextCase &c, std::ostream *out)
    {
        *out << '"' << c.text << "\" " << (*c.from ? c.from : "none") << " -> " << c.to;
    }
};

QStringList Rows(const char *table)
{
    const QString name = QString::fromUtf8(table);
    if (name == QLatin1String("EN"))
        return EnglishTableRows();
    if (name == QLatin1String("IT"))
        return ItalianTableRows();
    return {};
}

class TranslateTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TranslateTextTest, GoesBackThroughTheOldTableAndForwardThroughTheNew)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(TranslateText(QString::fromUtf8(c.text), Rows(c.from), Rows(c.to)).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TranslateTextTest,
    ::testing::Values(
        // Design texts the first time a table is applied.
        TextCase{"Advance diagnostic status", "", "EN", "Advanced diagnostics"},
        TextCase{"Advance diagnostic status", "", "IT", "Dettagli diagnostica "},
        TextCase{"1_No_error", "", "IT", "No errori"},
        TextCase{"best performance RM40", "", "EN", "best performance setting      rpm vs. accuracy"},
        TextCase{"Interpolation:", "", "IT", "Risoluzione [µm]:"},
        // Between the languages.
        TextCase{"Advanced diagnostics", "EN", "IT", "Dettagli diagnostica "},
        TextCase{"Dettagli diagnostica ", "IT", "EN", "Advanced diagnostics"},
        TextCase{"Leggi attuale config", "IT", "EN", "Read actual config"},
        TextCase{"Read actual config", "EN", "IT", "Leggi attuale config"},
        TextCase{"start calibration", "EN", "IT", "start taratura"},
        TextCase{"90°el (gated A, B)", "EN", "IT", "90°el (sincroniz. A, B)"},
        TextCase{"ottimizzazione prestazioni (m/s /distanza fronti)", "IT", "EN",
                 "best performance setting m/s / edge distance filter"},
        // Two keys share "No error": the first row wins on the way back.
        TextCase{"No errori", "IT", "EN", "No error"},
        TextCase{"No error", "EN", "IT", "No errore"},
        // Two keys share "Registro interno pos.:": the first row wins as well.
        TextCase{"Registro interno pos.:", "IT", "EN", "Internal pos. register:"},
        // "Source" has an Italian row only.
        TextCase{"Source", "", "IT", "Registro interno pos.:"},
        TextCase{"Source", "", "EN", "Source"},
        // Whole text, letter case and spaces included.
        TextCase{"Dettagli diagnostica", "IT", "EN", "Dettagli diagnostica"},
        TextCase{"read", "", "IT", "read"},
        TextCase{"Start taratura", "IT", "EN", "Start taratura"},
        // Same table again: nothing moves.
        TextCase{"Risolvi", "IT", "IT", "Risolvi"},
        TextCase{"No error", "EN", "EN", "No error"}));

TEST(LanguageTables, HaveTheSameKeysInTheSameOrderExceptSource)
{
    QStringList englishKeys, italianKeys;
    for (const QString &row : EnglishTableRows())
        englishKeys << row.section(QLatin1Char('='), 0, 0);
    for (const QString &row : ItalianTableRows())
        italianKeys << row.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(englishKeys.size(), 42);
    EXPECT_EQ(italianKeys.last(), QStringLiteral("Source"));
    italianKeys.removeLast();
    EXPECT_EQ(englishKeys, italianKeys);
}

TEST(LanguageTables, KeepTheSpacesOfTheirTexts)
{
    EXPECT_TRUE(EnglishTableRows().contains(
        QStringLiteral("best performance RM40=best performance setting") + QString(6, QLatin1Char(' ')) +
        QStringLiteral("rpm vs. accuracy")));
    EXPECT_TRUE(ItalianTableRows().contains(QStringLiteral("Advance diagnostic status=Dettagli diagnostica ")));
}
} // namespace

// The texts of the windows beside the main one, through their pairs of
// English and Italian, without a window.
#include "window/WindowTexts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const TextPairs &SideWindowPairs()
{
    static const TextPairs pairs = {
        {"Start series", "Avvia serie"},
        {"Done %1   Passed %2   Failed %3", "Eseguiti %1   Superati %2   Falliti %3"},
        {"Record NOT stored: %1", "Record NON salvato: %1"},
        {"The encoder does not answer.", "L'encoder non risponde."},
        {"%1 waiting", "%1 in attesa"},
        {"Start", "Avvio"},
    };
    return pairs;
}

struct WindowTextCase {
    const char *text;
    bool italian; // the language asked for
    const char *expected;

    friend void PrintTo(const WindowTextCase &c, std::ostream *out)
    {
        *out << '"' << c.text << "\" -> " << (c.italian ? "IT" : "EN");
    }
};

class WindowTextTest : public ::testing::TestWithParam<WindowTextCase> {};

TEST_P(WindowTextTest, TranslatesWholeTextsTheirPiecesAndSentences)
{
    const WindowTextCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(TranslatedText(text, SideWindowPairs(), c.italian).toStdString(), std::string(c.expected));
    // Asked again, the same answer.
    EXPECT_EQ(TranslatedText(text, SideWindowPairs(), c.italian).toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, WindowTextTest,
    ::testing::Values(
        WindowTextCase{"Start series", true, "Avvia serie"}, WindowTextCase{"Avvia serie", false, "Start series"},
        // Already in the language asked for, or in no pair: unchanged.
        WindowTextCase{"Start series", false, "Start series"}, WindowTextCase{"Start seriesX", true, "Start seriesX"},
        WindowTextCase{"Start serie", true, "Start serie"}, WindowTextCase{"", true, ""},
        // Pieces carried over, translated themselves when they are a text.
        WindowTextCase{"Done 3   Passed 2   Failed 1", true, "Eseguiti 3   Superati 2   Falliti 1"},
        WindowTextCase{"Eseguiti 3   Superati 2   Falliti 1", false, "Done 3   Passed 2   Failed 1"},
        WindowTextCase{"Record NOT stored: Start series", true, "Record NON salvato: Avvia serie"},
        WindowTextCase{"Record NOT stored: disk full", true, "Record NON salvato: disk full"},
        WindowTextCase{"Record NOT stored: ", true, "Record NOT stored: "},
        WindowTextCase{"Start waiting", true, "Avvio in attesa"},
        // Sentences put together, each translated.
        WindowTextCase{"The encoder does not answer. Start series", true, "L'encoder non risponde. Avvia serie"},
        // A line break that ends the text: the pair still matches, as its pattern's end does.
        WindowTextCase{"Start series\n", true, "Avvia serie"},
        WindowTextCase{"Done 1   Passed 1   Failed 0\n", true, "Eseguiti 1   Superati 1   Falliti 0"}));

} // namespace

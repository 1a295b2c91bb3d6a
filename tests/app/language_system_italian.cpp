// The window on a system whose language is Italian: while it is built, the
// translation component takes the system's language and applies its table;
// the start-up's English flag then turns it to English.
#include "window/Form1.h"
#include "window/Language.h"

#include <gtest/gtest.h>

namespace {
class ItalianSystemTest : public ::testing::Test {
protected:
    ~ItalianSystemTest() override { DestroyForm1(); }
};

TEST_F(ItalianSystemTest, TheWindowIsBuiltInItalian)
{
    ASSERT_EQ(SystemLanguageCode(), QStringLiteral("it"));
    Form1 = new TForm1;
    EXPECT_EQ(Form1->Lang1->Lang(), QStringLiteral("it"));
    EXPECT_EQ(Form1->Button10->text(), QStringLiteral("Leggi attuale config"));
    EXPECT_EQ(Form1->Button7->text(), QStringLiteral("Torna alla pagina principale"));
    EXPECT_EQ(Form1->Label12->text(), QStringLiteral("No errori"));
    EXPECT_EQ(Form1->Label18->text(), QStringLiteral("Programmazione encoder"));
}

TEST_F(ItalianSystemTest, TheEnglishFlagThenTurnsItToEnglish)
{
    Form1 = new TForm1;
    Form1->Image1Click(Form1->Image1);
    EXPECT_EQ(Form1->Lang1->Lang(), QStringLiteral("EN"));
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Encoder set up"));
    EXPECT_EQ(Form1->Label12->text(), QStringLiteral("No error"));
    EXPECT_EQ(Form1->Button6->text(), QStringLiteral("Advanced diagnostics"));
}
} // namespace

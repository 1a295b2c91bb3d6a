// Switching the window between English and Italian with the two flags.
#include "window/Form1.h"
#include "window/Language.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// Each test gets a freshly built global Form1 and ends by destroying it, so no language or text
// set by one test carries into the next.
class LanguageSwitchTest : public ::testing::Test {
protected:
    LanguageSwitchTest()
    {
        Form1 = new TForm1;
        // Clicking the English flag at once puts every test on the English table, whatever system
        // language the window picked up while it was built.
        Form1->Image1Click(Form1->Image1);
    }
    ~LanguageSwitchTest() override { DestroyForm1(); }

    // Every text the translation reaches, by control (and item) name.
    static std::map<QString, QString> AllTexts()
    {
        // Keys are object names, so two snapshots compare control by control; each combo item gets
        // a "name.index" key and is compared separately.
        std::map<QString, QString> texts;
        for (const TLabel *label : Form1->findChildren<TLabel *>())
            texts[label->objectName()] = label->text();
        for (const TButton *button : Form1->findChildren<TButton *>())
            texts[button->objectName()] = button->text();
        for (const TCheckBox *checkBox : Form1->findChildren<TCheckBox *>())
            texts[checkBox->objectName()] = checkBox->text();
        // Edit contents are included, so a switch that rewrote a typed value would show up as a
        // difference.
        for (const TEdit *edit : Form1->findChildren<TEdit *>())
            texts[edit->objectName()] = edit->text();
        for (const TComboBox *comboBox : Form1->findChildren<TComboBox *>())
            for (int i = 0; i < comboBox->count(); ++i)
                texts[comboBox->objectName() + QLatin1Char('.') + QString::number(i)] = comboBox->itemText(i);
        return texts;
    }

    static void English() { Form1->Image1Click(Form1->Image1); }
    static void Italian() { Form1->Image15Click(Form1->Image15); }
};

// One control's text with its expected English and Italian; read is a lambda so the text is read
// again after each switch.
struct ShownText {
    const char *what;
    std::function<QString()> read;
    const char *english;
    const char *italian;
};

TEST_F(LanguageSwitchTest, ShowsEachTextInTheChosenLanguage)
{
    // The last two cases match no table row, so their text stays the same in both languages;
    // Button6's Italian keeps the trailing space its table row gives.
    const ShownText cases[] = {
        {"Button10", [] { return Form1->Button10->text(); }, "Read actual config", "Leggi attuale config"},
        {"Button13", [] { return Form1->Button13->text(); }, "start calibration", "start taratura"},
        {"Button6", [] { return Form1->Button6->text(); }, "Advanced diagnostics", "Dettagli diagnostica "},
        {"Button7", [] { return Form1->Button7->text(); }, "Back to main page", "Torna alla pagina principale"},
        {"Button2", [] { return Form1->Button2->text(); }, "Connect", "Connetti"},
        {"Label2", [] { return Form1->Label2->text(); }, "Internal pos. register:", "Registro interno pos.:"},
        {"Label20", [] { return Form1->Label20->text(); }, "best performance", "ottimizzazione"},
        {"Label13", [] { return Form1->Label13->text(); },
         "If you are unable to restore normal operation, use these codes requesting technical support.",
         "Se non si riesce a ripristinare il normale funzionamento, utilizzare questi codici durante la richiesta "
         "di assistenza."},
        {"Label21", [] { return Form1->Label21->text(); }, "best performance setting      rpm vs. accuracy",
         "ottimizzazione prestazioni (rpm/precisione)"},
        {"ComboBox5 item 1", [] { return Form1->ComboBox5->itemText(1); }, "5-30V (PP/LD universal)",
         "5-30V (PP/LD universale)"},
        {"caption", [] { return Form1->windowTitle(); }, "Encoder set up", "Programmazione encoder"},
        {"ButtonSaveSet", [] { return Form1->ButtonSaveSet->text(); }, "Save set...", "Salva set..."},
        {"ButtonLoadSet", [] { return Form1->ButtonLoadSet->text(); }, "Load set...", "Carica set..."},
        {"ButtonApplySet", [] { return Form1->ButtonApplySet->text(); }, "Apply set", "Applica set"},
        {"Button12 (no row)", [] { return Form1->Button12->text(); }, "Configura i registri ic-TW8",
         "Configura i registri ic-TW8"},
        {"CheckBox1 (no row)", [] { return Form1->CheckBox1->text(); }, "Avvia taratura dopo la configurazione",
         "Avvia taratura dopo la configurazione"},
    };
    // Every case goes to Italian and back to English, checking both directions and the upper-case
    // code each flag sets.
    for (const ShownText &c : cases) {
        Italian();
        EXPECT_EQ(c.read().toStdString(), c.italian) << c.what;
        EXPECT_EQ(Form1->Lang1->Lang(), QStringLiteral("IT"));
        English();
        EXPECT_EQ(c.read().toStdString(), c.english) << c.what;
        EXPECT_EQ(Form1->Lang1->Lang(), QStringLiteral("EN"));
    }
}

TEST_F(LanguageSwitchTest, TranslatesListItemsWithoutChangingTheSelection)
{
    // Counts OnChange calls: translating the items must fire none and must leave item 1 selected.
    int changes = 0;
    Form1->ComboBox4->SetItemIndex(1);
    Form1->ComboBox4->OnChange = [&changes] { ++changes; };

    Italian();
    EXPECT_EQ(Form1->ComboBox4->Items(),
              (QStringList{QStringLiteral("90°el (sincroniz. A, B)"), QStringLiteral("180°el (sincroniz. A)")}));
    EXPECT_EQ(Form1->ComboBox4->ItemIndex(), 1);
    English();
    EXPECT_EQ(Form1->ComboBox4->Items(),
              (QStringList{QStringLiteral("90°el (gated A, B)"), QStringLiteral("180°el (gated A)")}));
    EXPECT_EQ(Form1->ComboBox4->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox4->currentText(), QStringLiteral("180°el (gated A)"));
    EXPECT_EQ(changes, 0);
}

TEST_F(LanguageSwitchTest, ClickingTheFlagInForceChangesNothing)
{
    // For each language, the first call switches to it and the second clicks the flag already in
    // force, which must leave every text and the caption as they were.
    for (auto choose : {&LanguageSwitchTest::English, &LanguageSwitchTest::Italian}) {
        choose();
        const auto before = AllTexts();
        const QString caption = Form1->windowTitle();
        choose();
        EXPECT_EQ(AllTexts(), before);
        EXPECT_EQ(Form1->windowTitle(), caption);
    }
}

TEST_F(LanguageSwitchTest, ItalianToEnglishAndBackRestoresTheItalianTextsButOneTextStore)
{
    Form1->Label12->setText(QStringLiteral("1_No_error"));  // as designed, before any table
    Form1->Lang1->SetLang(QStringLiteral("fr"));             // no table: nothing is translated
    EXPECT_EQ(Form1->Label12->text(), QStringLiteral("1_No_error"));
    Italian();
    EXPECT_EQ(Form1->Label12->text(), QStringLiteral("No errori"));
    // This snapshot holds the first Italian texts, taken from the design keys.
    auto italian = AllTexts();

    English();
    EXPECT_EQ(Form1->Label12->text(), QStringLiteral("No error"));
    // Label9 also reads "No error", which ties it to the same shared text as Label12.
    EXPECT_EQ(Form1->Label9->text(), QStringLiteral("No error"));
    Italian();

    // "No error" goes back to the first of its two keys, "No_error".
    EXPECT_EQ(Form1->Label12->text(), QStringLiteral("No errore"));
    // Only Label12 differs from the first Italian snapshot; every other text returns exactly as it
    // was.
    italian[QStringLiteral("Label12")] = QStringLiteral("No errore");
    EXPECT_EQ(AllTexts(), italian);
}

// Copies made while English is in force are translated by their text, not by the control that
// holds them: Label7 takes Label34's "Resolution:" and becomes "Risoluzione:".
TEST_F(LanguageSwitchTest, CopiedCaptionsFollowTheLanguage)
{
    // As the encoder connection does, while English is in force.
    Form1->Label7->setText(Form1->Label34->text());
    // Label20 now holds Label21's long text, so it follows Label21's translation instead of its
    // own "ottimizzazione".
    Form1->Label20->setText(Form1->Label21->text());
    // Label9 takes "No error", which on the way back to Italian resolves to the "No errore" row.
    Form1->Label9->setText(Form1->Label12->text());

    Italian();
    EXPECT_EQ(Form1->Label7->text(), QStringLiteral("Risoluzione:"));
    EXPECT_EQ(Form1->Label20->text(), QStringLiteral("ottimizzazione prestazioni (rpm/precisione)"));
    EXPECT_EQ(Form1->Label9->text(), QStringLiteral("No errore"));
    English();
    EXPECT_EQ(Form1->Label7->text(), QStringLiteral("Resolution:"));
    EXPECT_EQ(Form1->Label20->text(), QStringLiteral("best performance setting      rpm vs. accuracy"));
}

TEST_F(LanguageSwitchTest, LeavesTextsSetAtRunTimeAlone)
{
    // "Start taratura" differs in letter case from the table's "start taratura", so no row matches
    // and the switch leaves it alone.
    Form1->Button13->setText(QStringLiteral("Start taratura"));
    Form1->Edit2->setText(QStringLiteral("1024"));
    // The memo's lines are not among the translated texts, even though "No error" is a table text.
    Form1->Memo3->Append(QStringLiteral("No error using SPI_ReadBytes"));
    for (auto choose : {&LanguageSwitchTest::Italian, &LanguageSwitchTest::English, &LanguageSwitchTest::Italian}) {
        choose();
        EXPECT_EQ(Form1->Button13->text(), QStringLiteral("Start taratura"));
        EXPECT_EQ(Form1->Edit2->text(), QStringLiteral("1024"));
        EXPECT_EQ(Form1->Memo3->Lines(), QStringList{QStringLiteral("No error using SPI_ReadBytes")});
    }
}

TEST_F(LanguageSwitchTest, ATableIsChosenRegardlessOfLetterCase)
{
    // Lang reports the code exactly as given, in lower case, while the table is still chosen
    // regardless of letter case: Button5 turns to "Risolvi", and "en" turns it back to "Clear
    // error".
    Form1->Lang1->SetLang(QStringLiteral("it"));
    EXPECT_EQ(Form1->Lang1->Lang(), QStringLiteral("it"));
    EXPECT_EQ(Form1->Button5->text(), QStringLiteral("Risolvi"));
    Form1->Lang1->SetLang(QStringLiteral("en"));
    EXPECT_EQ(Form1->Button5->text(), QStringLiteral("Clear error"));
}
} // namespace

namespace {
TEST(LanguageOnBuild, TheDesignCodeGivesWayToTheSystemLanguage)
{
    // No flag is clicked here, so the code is whatever the window chose while it was built: it
    // must equal the system's code, be lower case and not be empty.
    Form1 = new TForm1;
    const QString code = Form1->Lang1->Lang();
    EXPECT_EQ(code, SystemLanguageCode());
    EXPECT_EQ(code, code.toLower());
    EXPECT_FALSE(code.isEmpty());
    DestroyForm1();
}
} // namespace

// Every text of the window fits its control in both languages, including the
// captions the encoder connection copies from the text stores.
#include "layout_fixture.h"

#include <QFontMetrics>

namespace {
// Room a control keeps for itself beside its text.
constexpr int ButtonPadding = 16;
// Width a check box keeps for its tick square, taken off before its text is measured.
constexpr int CheckBoxIndicator = 24;
// Width a combo box keeps for its drop-down arrow.
constexpr int ComboBoxArrow = 28;

// Measures the text on one line in the control's own font against the room left after padding, so
// a 100-wide button gives its text 100 - 16 = 84 pixels.
bool FitsOneLine(const QWidget *control, const QString &text, int room)
{
    return QFontMetrics(control->font()).horizontalAdvance(text) <= room;
}

bool FitsWrapped(const QLabel *label, const QString &text)
{
    // The 10000-pixel height lets the text wrap freely at the label's width; the wrapped block
    // then has to fit the label's real height too, so text that wraps taller than the label fails.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, text);
    return needed.width() <= label->width() && needed.height() <= label->height();
}

// Walks up through every ancestor, so a control nested at any depth under CalloutPanel1 counts.
bool OnPictureHolder(const QWidget *control)
{
    for (const QWidget *parent = control->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (parent == Form1->CalloutPanel1)
            return true;
    return false;
}

// Each test runs once per parameter, and SetUp switches the language before anything is measured.
class TextFitTest : public LayoutTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        // Image15 is the IT choice; every other parameter clicks Image1, so the EN run also goes
        // through a language switch instead of measuring the texts as constructed.
        if (QString::fromLatin1(GetParam()) == QLatin1String("IT"))
            Form1->Image15Click(Form1->Image15);
        else
            Form1->Image1Click(Form1->Image1);
    }
};

TEST_P(TextFitTest, LabelsButtonsAndTheCheckBoxShowTheirWholeText)
{
    // Labels under the picture holder are skipped; wrapped labels are measured as a block and the
    // rest on one line.
    for (const TLabel *label : Form1->findChildren<TLabel *>()) {
        if (OnPictureHolder(label))
            continue;
        const bool fits = label->wordWrap() ? FitsWrapped(label, label->text())
                                            : FitsOneLine(label, label->text(), label->width());
        EXPECT_TRUE(fits) << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
    // Every button in the window is checked, not only those that have backgrounds.
    for (const TButton *button : Form1->findChildren<TButton *>())
        EXPECT_TRUE(FitsOneLine(button, button->text(), button->width() - ButtonPadding))
            << button->objectName().toStdString() << ": " << button->text().toStdString();
    EXPECT_TRUE(FitsOneLine(Form1->CheckBox1, Form1->CheckBox1->text(), Form1->CheckBox1->width() - CheckBoxIndicator));
}

TEST_P(TextFitTest, ListItemsShowTheirWholeText)
{
    // These three lists are measured item by item as loaded; the other lists get their entries at
    // run time, so those entries are written out below.
    for (const TComboBox *list : {Form1->ComboBox3, Form1->ComboBox4, Form1->ComboBox5})
        for (const QString &item : list->Items())
            EXPECT_TRUE(FitsOneLine(list, item, list->width() - ComboBoxArrow))
                << list->objectName().toStdString() << ": " << item.toStdString();
    // Entries that start-up and the speed lists put there.
    for (const char *entry : {"GVE40/HTP40 PROG TOOL", "KIT RM/RN40"})
        EXPECT_TRUE(FitsOneLine(Form1->ComboBox2, QString::fromLatin1(entry), Form1->ComboBox2->width() - ComboBoxArrow));
    for (const char *entry : {"HTP40-...-PROG-...", "GVE40-...-PROG-...", "RK40, RK41"})
        EXPECT_TRUE(FitsOneLine(Form1->ComboBox1, QString::fromLatin1(entry), Form1->ComboBox1->width() - ComboBoxArrow));
    for (const char *entry : {"12000rpm (204KHz)", "10000rpm (500KHz)", "5859rpm (100KHz)"})
        EXPECT_TRUE(FitsOneLine(Form1->ComboBox6, QString::fromLatin1(entry), Form1->ComboBox6->width() - ComboBoxArrow));
}

// Each store label's text is measured in its target's font and size, so a caption that would
// overflow fails before any connection copies it.
TEST_P(TextFitTest, CaptionsCopiedAtConnectionFitWhereTheyGo)
{
    struct Copy {
        const TLabel *store;
        const TLabel *target;
    };
    // Label20 and Label9 each take a caption from two stores, so both possible texts must fit.
    const Copy copies[] = {
        {Form1->Label34, Form1->Label4},  {Form1->Label36, Form1->Label6}, {Form1->Label38, Form1->Label17},
        {Form1->Label21, Form1->Label20}, {Form1->Label22, Form1->Label20}, {Form1->Label12, Form1->Label9},
        {Form1->Label14, Form1->Label9},
    };
    for (const Copy &copy : copies) {
        const QString text = copy.store->text();
        const bool fits = copy.target->wordWrap() ? FitsWrapped(copy.target, text)
                                                  : FitsOneLine(copy.target, text, copy.target->width());
        EXPECT_TRUE(fits) << copy.target->objectName().toStdString() << ": " << text.toStdString();
    }
}

// gtest appends each value to the test names, so a failure shows which language it came from.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TextFitTest, ::testing::Values("EN", "IT"));

// A plain LayoutTest, so it runs once rather than once per language.
TEST_F(LayoutTest, ShowsTheStatusListInLargeType)
{
    // The size is checked in pixels, so the font has to be set in pixels; a font sized in points
    // reports -1 here.
    EXPECT_EQ(Form1->Memo1->font().pixelSize(), 16);
    EXPECT_EQ(Form1->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}
} // namespace

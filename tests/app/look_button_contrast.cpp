// Button text read against the fill behind it (WCAG 2 contrast ratio), and
// disabled buttons that look disabled: in the dark kit look.
#include "layout_fixture.h"

#include "app/Layout.h"

#include <cmath>

namespace {

// Turns a 0-255 sRGB channel into linear light: up to 0.04045 of full scale it divides by 12.92,
// above that it follows the 2.4 power curve; 255 gives 1.0 and 0 gives 0.
double ChannelLight(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Weights the linear channels by how bright each looks; white gives 0.2126 + 0.7152 + 0.0722 =
// 1.0.
double RelativeLuminance(const QColor &colour)
{
    return 0.2126 * ChannelLight(colour.red()) + 0.7152 * ChannelLight(colour.green()) +
           0.0722 * ChannelLight(colour.blue());
}

// The order of the two colours does not matter; white against black gives (1.0 + 0.05) / (0 +
// 0.05) = 21.
double ContrastRatio(const QColor &a, const QColor &b)
{
    const double lighter = std::max(RelativeLuminance(a), RelativeLuminance(b));
    const double darker = std::min(RelativeLuminance(a), RelativeLuminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// Equal red, green and blue, so black and white count as grey too.
bool Grey(const QColor &colour)
{
    return colour.red() == colour.green() && colour.green() == colour.blue();
}

struct FilledButton {
    const char *rectangle;
    const char *button;
};

// Besides the fixture's backgrounds, this list covers Button11 and the four set buttons.
constexpr FilledButton kFilledButtons[] = {
    {"Rectangle2", "Button1"},   {"Rectangle3", "Button2"},   {"Rectangle4", "Button3"},
    {"Rectangle5", "Button4"},   {"Rectangle6", "Button5"},   {"Rectangle7", "Button6"},
    {"Rectangle8", "Button8"},   {"Rectangle9", "Button7"},   {"Rectangle10", "Button14"},
    {"Rectangle16", "Button11"}, {"RectangleSaveSet", "ButtonSaveSet"}, {"RectangleLoadSet", "ButtonLoadSet"},
    {"RectangleApplySet", "ButtonApplySet"}, {"RectangleCheckSet", "ButtonCheckSet"},
};

class ButtonContrastTest : public LayoutTest {};

TEST(ContrastRatioTest, MatchesTheKnownFigures)
{
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 0.01);
    // White on the brand's green, the buttons' former fill.
    EXPECT_NEAR(ContrastRatio(Qt::white, QColor(0x00, 0xB0, 0x8B)), 2.77, 0.01);
}

// Each button is enabled first, so even a button that starts disabled is checked in the colours it
// shows once enabled; 4.5 to 1 is the WCAG 2 level for normal text.
TEST_F(ButtonContrastTest, EveryEnabledButtonsTextReadsAtFourAndAHalfToOneOnItsFill)
{
    for (const FilledButton &pair : kFilledButtons) {
        auto *button = Find<TButton>(pair.button);
        auto *rectangle = Find<TRectangle>(pair.rectangle);
        // Stops at the first missing control; Find has already reported its name.
        ASSERT_TRUE(button && rectangle);
        button->setEnabled(true);
        const double ratio = ContrastRatio(TextColourOf(button), rectangle->FillColor());
        EXPECT_GE(ratio, 4.5) << pair.button << " " << TextColourOf(button).name().toStdString() << " on "
                              << rectangle->FillColor().name().toStdString();
    }
}

TEST_F(ButtonContrastTest, ADisabledButtonIsGreyAndTakesItsColourBackWhenEnabled)
{
    for (const FilledButton &pair : kFilledButtons) {
        auto *button = Find<TButton>(pair.button);
        auto *rectangle = Find<TRectangle>(pair.rectangle);
        ASSERT_TRUE(button && rectangle);
        button->setEnabled(true);
        // The enabled fill is kept so the test can show that disabling and re-enabling restores it
        // exactly.
        const QColor enabledFill = rectangle->FillColor();
        button->setEnabled(false);
        EXPECT_TRUE(Grey(rectangle->FillColor())) << pair.button << " " << rectangle->FillColor().name().toStdString();
        // Read from the palette's Disabled group, then required to differ from the colour
        // TextColourOf reports.
        const QColor disabledText = button->palette().color(QPalette::Disabled, QPalette::ButtonText);
        EXPECT_TRUE(Grey(disabledText)) << pair.button << " " << disabledText.name().toStdString();
        EXPECT_NE(disabledText, TextColourOf(button)) << pair.button;
        button->setEnabled(true);
        EXPECT_EQ(rectangle->FillColor(), enabledFill) << pair.button;
    }
    // "Apply set" and "Check against set" wait for a set: grey from the start.
    Form1->ButtonApplySet->setEnabled(false);
    EXPECT_TRUE(Grey(Find<TRectangle>("RectangleApplySet")->FillColor()));
}

} // namespace

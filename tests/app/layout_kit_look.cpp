// The layout of the delivered kit variant: dark window, green buttons.
#include "layout_fixture.h"

namespace {
// The fixture has already built the window and run the layout after shifting every button
// background by (3,3), so each geometry checked here is one the layout itself set.
TEST_F(LayoutTest, SizesTheWindowAndPlacesTheFlagsAtTheBannerEnd)
{
    EXPECT_EQ(Form1->size(), QSize(600, 600));
    EXPECT_EQ(Geometry(Form1->Rectangle1), QRect(0, 0, 600, 70));
    // The flags sit side by side at the banner's right end: 555 + 40 = 595 leaves 5 pixels to the
    // 600-wide edge, and 510 + 40 = 550 leaves a 5-pixel gap before the other flag.
    EXPECT_EQ(Geometry(Form1->Image1), QRect(555, 35, 40, 20));
    EXPECT_EQ(Geometry(Form1->Image15), QRect(510, 35, 40, 20));
}

TEST_F(LayoutTest, PutsThePagesUnderTheUpperBandAllHidden)
{
    // The pages start at y 200 and take the remaining 400 of the 600-high window; Panel3 lies at x
    // 600, past the right edge, so only a wider window brings it into view.
    EXPECT_EQ(Geometry(Form1->Panel1), QRect(0, 200, 600, 400));
    EXPECT_EQ(Geometry(Form1->Panel2), QRect(0, 200, 600, 400));
    EXPECT_EQ(Geometry(Form1->Panel3), QRect(600, 200, 600, 400));
    // The layout alone shows no page; each failure names the page that was shown.
    for (const QWidget *page : {static_cast<QWidget *>(Form1->Panel1), static_cast<QWidget *>(Form1->Panel2),
                                static_cast<QWidget *>(Form1->Panel3)})
        EXPECT_FALSE(IsShown(page)) << page->objectName().toStdString();
}

TEST_F(LayoutTest, PutsEachButtonBackgroundUnderItsButton)
{
    // The fixture moved every rectangle but the banner, so a background the layout skips keeps its
    // (3,3) offset and fails here.
    for (const Background &pair : kBackgrounds) {
        const auto *rectangle = Find<TRectangle>(pair.rectangle);
        const auto *button = Find<TButton>(pair.button);
        EXPECT_EQ(rectangle->parentWidget(), button->parentWidget()) << pair.rectangle;
        // Same x as the button, one pixel lower.
        EXPECT_EQ(rectangle->pos(), button->pos() + QPoint(0, 1)) << pair.rectangle;
    }
}

TEST_F(LayoutTest, PaintsTheDarkLook)
{
    // The window colour is only painted if the window fills its own background.
    EXPECT_TRUE(Form1->autoFillBackground());
    EXPECT_EQ(Form1->palette().color(QPalette::Window), QColor(0xFF3D3935));

    for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8",
                             "Label9", "Label10", "Label16", "Label17", "Label19", "Label20"})
        EXPECT_EQ(TextColourOf(Find<TLabel>(name)), QColor(Qt::white)) << name;
    for (const char *name : {"Button1", "Button2", "Button5", "Button6", "Button7", "Button8", "Button11", "Button14"})
        EXPECT_EQ(TextColourOf(Find<TButton>(name)), QColor(Qt::white)) << name;
    // These two keep black text, matching the white fills that Rectangle4 and Rectangle5 are
    // checked for below.
    for (const char *name : {"Button3", "Button4"})
        EXPECT_EQ(TextColourOf(Find<TButton>(name)), QColor(Qt::black)) << name;

    // The buttons' green, darkened for their white text; grey under a disabled button.
    for (const auto &[name, button] : {std::pair{"Rectangle2", "Button1"}, std::pair{"Rectangle3", "Button2"},
                                       std::pair{"Rectangle6", "Button5"}, std::pair{"Rectangle7", "Button6"},
                                       std::pair{"Rectangle8", "Button8"}, std::pair{"Rectangle9", "Button7"},
                                       std::pair{"Rectangle10", "Button14"}, std::pair{"Rectangle16", "Button11"}}) {
        // Rectangle16 under Button11 is checked for its fill here but is not in kBackgrounds, so
        // the placement tests leave it out.
        const auto *rectangle = Find<TRectangle>(name);
        EXPECT_TRUE(rectangle->HasFill()) << name;
        // The expected colour follows the button's state as the layout left it, so the test holds
        // whichever buttons start disabled.
        EXPECT_EQ(rectangle->FillColor(), Find<TButton>(button)->isEnabled() ? QColor(0xFF00796B) : QColor(0xFF6B6B6B))
            << name;
    }
    for (const char *name : {"Rectangle4", "Rectangle5"})
        EXPECT_EQ(Find<TRectangle>(name)->FillColor(), QColor(Qt::white)) << name;

    // Each backdrop covers its page from the page's origin at the page's full size.
    EXPECT_TRUE(IsShown(Form1->Rectangle21));
    EXPECT_TRUE(IsShown(Form1->Rectangle22));
    EXPECT_EQ(Geometry(Form1->Rectangle21), QRect(QPoint(0, 0), Form1->Panel1->size()));
    EXPECT_EQ(Geometry(Form1->Rectangle22), QRect(QPoint(0, 0), Form1->Panel2->size()));
}

TEST_F(LayoutTest, LetsTheBackgroundShowThroughTheButtons)
{
    for (const Background &pair : kBackgrounds) {
        const auto *button = Find<TButton>(pair.button);
        // A flat button with no filled background and a transparent style-sheet background lets
        // the rectangle under it show.
        EXPECT_TRUE(button->isFlat()) << pair.button;
        EXPECT_FALSE(button->autoFillBackground()) << pair.button;
        EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("background: transparent"))) << pair.button;
        // The background ends with its button: it shows under the whole text.
        const QRect background = Find<TRectangle>(pair.rectangle)->geometry();
        // With the rectangle one pixel lower but ending on the same bottom row, it is one pixel
        // shorter than its button and exactly as wide.
        EXPECT_EQ(background.bottom(), button->geometry().bottom()) << pair.button;
        EXPECT_EQ(background.width(), button->width()) << pair.button;
    }
}
} // namespace

// The layout of the programming-tool variant: the light look.
#include "layout_fixture.h"

namespace {
// Same window size and flag x positions as the kit look, but both flags sit 5 pixels higher, at y
// 30.
TEST_F(LayoutTest, RaisesTheFlagsForTheToolBanner)
{
    EXPECT_EQ(Form1->size(), QSize(600, 600));
    EXPECT_EQ(Geometry(Form1->Image1), QRect(555, 30, 40, 20));
    EXPECT_EQ(Geometry(Form1->Image15), QRect(510, 30, 40, 20));
}

// The fixture's (3,3) shift of the backgrounds means only the layout's own placement passes these
// checks.
TEST_F(LayoutTest, PlacesPagesAndBackgroundsAsTheKitLookDoes)
{
    EXPECT_EQ(Geometry(Form1->Panel1), QRect(0, 200, 600, 400));
    EXPECT_EQ(Geometry(Form1->Panel2), QRect(0, 200, 600, 400));
    EXPECT_EQ(Geometry(Form1->Panel3), QRect(600, 200, 600, 400));
    for (const Background &pair : kBackgrounds)
        EXPECT_EQ(Find<TRectangle>(pair.rectangle)->pos(), Find<TButton>(pair.button)->pos() + QPoint(0, 1))
            << pair.rectangle;
}

TEST_F(LayoutTest, PaintsTheLightLook)
{
    // In this look the window does not fill its own background.
    EXPECT_FALSE(Form1->autoFillBackground());
    for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8",
                             "Label9", "Label10", "Label16", "Label17", "Label19", "Label20"})
        EXPECT_EQ(TextColourOf(Find<TLabel>(name)), QColor(0xFF000000)) << name;
    // Unlike the kit look, Button3 and Button4 share the black text of all the others.
    for (const char *name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8",
                             "Button11", "Button14"})
        EXPECT_EQ(TextColourOf(Find<TButton>(name)), QColor(0xFF000000)) << name;
    // White, grey under a disabled button.
    for (const auto &[name, button] : {std::pair{"Rectangle2", "Button1"}, std::pair{"Rectangle3", "Button2"},
                                       std::pair{"Rectangle4", "Button3"}, std::pair{"Rectangle5", "Button4"},
                                       std::pair{"Rectangle6", "Button5"}, std::pair{"Rectangle7", "Button6"},
                                       std::pair{"Rectangle8", "Button8"}, std::pair{"Rectangle9", "Button7"},
                                       std::pair{"Rectangle10", "Button14"}, std::pair{"Rectangle16", "Button11"}})
        EXPECT_EQ(Find<TRectangle>(name)->FillColor(),
                  Find<TButton>(button)->isEnabled() ? QColor(0xFFFFFFFF) : QColor(0xFF6B6B6B))
            << name;
    // The page backdrops stay hidden in this look.
    EXPECT_FALSE(IsShown(Form1->Rectangle21));
    EXPECT_FALSE(IsShown(Form1->Rectangle22));
}
} // namespace

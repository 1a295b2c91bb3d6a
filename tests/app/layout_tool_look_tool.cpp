// The layout of the programming-tool variant: the light look.
#include "layout_fixture.h"

namespace {
TEST_F(LayoutTest, RaisesTheFlagsForTheToolBanner)
{
    EXPECT_EQ(Form1->size(), QSize(600, 600));
    EXPECT_EQ(Geometry(Form1->Image1), QRect(555, 30, 40, 20));
    EXPECT_EQ(Geometry(Form1->Image15), QRect(510, 30, 40, 20));
}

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
    EXPECT_FALSE(Form1->autoFillBackground());
    for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8",
                             "Label9", "Label10", "Label16", "Label17", "Label19", "Label20"})
        EXPECT_EQ(TextColourOf(Find<TLabel>(name)), QColor(0xFF000000)) << name;
    for (const char *name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8",
                             "Button11", "Button14"})
        EXPECT_EQ(TextColourOf(Find<TButton>(name)), QColor(0xFF000000)) << name;
    for (const char *name : {"Rectangle2", "Rectangle3", "Rectangle4", "Rectangle5", "Rectangle6", "Rectangle7",
                             "Rectangle8", "Rectangle9", "Rectangle10", "Rectangle16"})
        EXPECT_EQ(Find<TRectangle>(name)->FillColor(), QColor(0xFFFFFFFF)) << name;
    EXPECT_FALSE(IsShown(Form1->Rectangle21));
    EXPECT_FALSE(IsShown(Form1->Rectangle22));
}
} // namespace

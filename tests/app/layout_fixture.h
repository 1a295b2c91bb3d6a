#pragma once
// A window built but not started, its layout run the way start-up runs it. The
// button backgrounds are moved away first, so the layout has to put them back.
#include "window/Form1.h"
#include "app/Layout.h"

#include <gtest/gtest.h>

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest()
    {
        Form1 = new TForm1;
        for (TRectangle *rectangle : Form1->findChildren<TRectangle *>())
            if (rectangle != Form1->Rectangle1)
                rectangle->move(3, 3);
        LayoutWindow();
    }
    ~LayoutTest() override { DestroyForm1(); }

    struct Background {
        const char *rectangle;
        const char *button;
    };
    // Each button's rounded background.
    static constexpr Background kBackgrounds[] = {
        {"Rectangle2", "Button1"}, {"Rectangle3", "Button2"}, {"Rectangle4", "Button3"},
        {"Rectangle5", "Button4"}, {"Rectangle6", "Button5"}, {"Rectangle7", "Button6"},
        {"Rectangle8", "Button8"}, {"Rectangle9", "Button7"}, {"Rectangle10", "Button14"},
    };

    template <typename Control>
    static Control *Find(const char *name)
    {
        auto *control = Form1->findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    static QRect Geometry(const QWidget *control) { return control->geometry(); }
};

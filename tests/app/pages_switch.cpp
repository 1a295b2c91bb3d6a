// The diagnostics page and back, in the delivered configuration.
#include "window/Form1.h"
#include "app/Layout.h"
#include "params/Params.h"

#include <gtest/gtest.h>

namespace {
// Each test gets a new TForm1 in Form1, laid out, with Panel1 shown as the starting page. The
// destructor calls DestroyForm1, so no test sees a form left by another.
class PageSwitchTest : public ::testing::Test {
protected:
    PageSwitchTest()
    {
        Form1 = new TForm1;
        LayoutWindow();
        Form1->Panel1->setVisible(true);  // the main page, as a connection leaves it
    }
    ~PageSwitchTest() override { DestroyForm1(); }
};

// Button6 leaves Panel1 for Panel2 and Button7 goes back. After the round trip the window is
// expected at 600 by 600.
TEST_F(PageSwitchTest, TheDiagnosticsButtonAndTheBackButtonAlternateThePages)
{
    Form1->Button6->click();
    EXPECT_FALSE(IsShown(Form1->Panel1));
    EXPECT_TRUE(IsShown(Form1->Panel2));

    Form1->Button7->click();
    EXPECT_TRUE(IsShown(Form1->Panel1));
    EXPECT_FALSE(IsShown(Form1->Panel2));
    EXPECT_EQ(Form1->size(), QSize(600, 600));
}

// With no page shown, Button6 still opens Panel2, and a second press returns to Panel1. The switch
// turns on Panel2's state alone.
TEST_F(PageSwitchTest, TheSwitchDependsOnlyOnTheDiagnosticsPage)
{
    Form1->Panel1->setVisible(false);  // no page shown, as after a failed start-up
    Form1->Button6->click();
    EXPECT_TRUE(IsShown(Form1->Panel2));
    EXPECT_FALSE(IsShown(Form1->Panel1));
    Form1->Button6->click();
    EXPECT_TRUE(IsShown(Form1->Panel1));
    EXPECT_FALSE(IsShown(Form1->Panel2));
}

// Each mark first gets Image2's bitmap and is shown, so a pass means the switch hid it rather than
// finding it hidden. The object name in the failure message names the mark that stayed.
TEST_F(PageSwitchTest, HidesTheParameterMarks)
{
    const std::vector<TImage *> marks = {Form1->Image10, Form1->Image11, Form1->Image12, Form1->Image13,
                                         Form1->Image17, Form1->Image18};
    for (TImage *mark : marks) {
        mark->AssignBitmapOf(Form1->Image2);
        mark->setVisible(true);
    }
    Form1->Button6->click();
    for (const TImage *mark : marks)
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
}
} // namespace

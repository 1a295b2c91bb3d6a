// The configuration page of the service build: it opens to the right of the
// page shown and closes back to the main page.
#include "window/Form1.h"
#include "app/Layout.h"
#include "tuning/Tuning.h"

#include <QScreen>

#include <gtest/gtest.h>

namespace {
// Builds the window without the bench and sets what a connected start-up leaves behind: layout
// run, main page and configuration button shown.
class ConfigurationPageTest : public ::testing::Test {
protected:
    ConfigurationPageTest()
    {
        Form1 = new TForm1;
        LayoutWindow();
        Form1->Panel1->setVisible(true);
        Form1->Button11->setVisible(true);
    }
    ~ConfigurationPageTest() override { DestroyForm1(); }

    // Opening the configuration page must hide every one of these pictures.
    static std::vector<TImage *> CalibrationMarks()
    {
        return {Form1->Image26, Form1->Image16, Form1->Image19, Form1->Image20,
                Form1->Image21, Form1->Image22, Form1->Image23, Form1->Image24};
    }
};

TEST_F(ConfigurationPageTest, OpensOnTheRightWithTheMainPageStillOnTheLeft)
{
    // Widening from 600 to 1200 brings Panel3 at x 600 into view beside Panel1 at x 0.
    Form1->Button11->click();
    EXPECT_EQ(Form1->size(), QSize(1200, 600));
    EXPECT_TRUE(IsShown(Form1->Panel3));
    EXPECT_EQ(Form1->Panel3->geometry(), QRect(600, 200, 600, 400));
    EXPECT_TRUE(IsShown(Form1->Panel1));
    EXPECT_EQ(Form1->Panel1->geometry(), QRect(0, 200, 600, 400));
    EXPECT_FALSE(IsShown(Form1->Panel2));
}

TEST_F(ConfigurationPageTest, OpensWithAFreshCalibrationAndNoPrompt)
{
    // Leftover state is set up first, with both flags set, Panel4 shown and each mark given
    // Image2's picture and shown, so the test can see opening clear every piece.
    SerialEntered = true;
    CalibrationDone = true;
    Form1->Panel4->setVisible(true);
    for (TImage *mark : CalibrationMarks()) {
        mark->AssignBitmapOf(Form1->Image2);
        mark->setVisible(true);
    }
    Form1->Button11->click();
    EXPECT_FALSE(SerialEntered);
    EXPECT_FALSE(CalibrationDone);
    EXPECT_FALSE(IsShown(Form1->Panel4));
    for (const TImage *mark : CalibrationMarks())
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
}

TEST_F(ConfigurationPageTest, BringsThePageToTheFront)
{
    Form1->Button11->click();
    // Raising a widget moves it to the end of its parent's child list, so the last panel found
    // from the back is the one on top.
    const QObjectList &siblings = Form1->children();
    const auto pages = std::find_if(siblings.rbegin(), siblings.rend(),
                                    [](QObject *child) { return qobject_cast<TPanel *>(child) != nullptr; });
    ASSERT_NE(pages, siblings.rend());
    EXPECT_EQ(*pages, Form1->Panel3);
}

TEST_F(ConfigurationPageTest, BackWithNoEncoderShowsTheMainPage)
{
    Form1->Panel1->setVisible(false);  // no encoder: start-up left no page shown
    Form1->Button11->click();
    // The window returns to 600 wide and the main page shows, although no page was shown before
    // opening.
    Form1->Button15->click();
    EXPECT_EQ(Form1->size(), QSize(600, 600));
    EXPECT_TRUE(IsShown(Form1->Panel1));
    EXPECT_FALSE(IsShown(Form1->Panel3));
}

TEST_F(ConfigurationPageTest, BackFromTheDiagnosticsPageLeavesItAsItIs)
{
    Form1->Button6->click();
    Form1->Button11->click();
    EXPECT_TRUE(IsShown(Form1->Panel2));
    // Closing shows Panel1 without hiding Panel2, so the diagnostics page opened earlier stays
    // shown.
    Form1->Button15->click();
    EXPECT_TRUE(IsShown(Form1->Panel1));
    EXPECT_TRUE(IsShown(Form1->Panel2));
    EXPECT_FALSE(IsShown(Form1->Panel3));
}

TEST_F(ConfigurationPageTest, BackWhileThePageIsClosedOpensIt)
{
    // Without an open, Button15 still shows Panel3 and hides Panel1, and the window keeps its 600
    // width.
    Form1->Button15->click();
    EXPECT_FALSE(IsShown(Form1->Panel1));
    EXPECT_TRUE(IsShown(Form1->Panel3));
    EXPECT_EQ(Form1->size(), QSize(600, 600));
}
} // namespace

namespace {
TEST_F(ConfigurationPageTest, TheWideWindowIsPulledBackOntoTheScreen)
{
    const QRect area = Form1->screen()->availableGeometry();
    // The window starts 150 pixels into the available area, so widening to 1200 can push its right
    // edge off screen.
    Form1->move(area.left() + 150, area.top() + 20);
    Form1->Button11->click();
    const QRect frame = Form1->frameGeometry();
    EXPECT_GE(frame.left(), area.left());
    // The frame has moved left from where it started.
    EXPECT_LT(frame.left(), area.left() + 150);
    // Either the whole frame fits on screen, or, when it is wider than the area, it sits at the
    // left edge; its top must not move.
    EXPECT_TRUE(frame.right() <= area.right() || frame.left() == area.left());
    EXPECT_EQ(frame.top(), area.top() + 20);
}
} // namespace

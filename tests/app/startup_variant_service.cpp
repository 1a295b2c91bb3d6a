// Start-up of the build with service functions.
#include "tests/app/startup_test_support.h"
#include "tests/support/ToolFixture.h"
#include "tuning/Tuning.h"

#include <QAction>

class ServiceStartupTest : public ToolFixture {};

// Both flags are set before start-up so the test can show that start-up clears them. The prompt
// panels go to fixed positions, and Rectangle18 and Rectangle20 each fill their panel from its
// origin.
TEST_F(ServiceStartupTest, ShowsTheServiceEntryAndPlacesThePromptPanels)
{
    SerialEntered = true;
    CalibrationDone = true;
    TForm1 &form = startTool();

    EXPECT_TRUE(IsShown(form.Button11));
    EXPECT_TRUE(IsShown(form.Rectangle16));
    EXPECT_TRUE(IsShown(form.Label28));
    EXPECT_TRUE(IsShown(form.Label29));
    EXPECT_EQ(form.Panel4->pos(), QPoint(140, 90));
    EXPECT_EQ(form.Panel7->pos(), QPoint(230, 90));
    EXPECT_EQ(form.Rectangle18->geometry(), QRect(QPoint(0, 0), form.Panel4->size()));
    EXPECT_EQ(form.Rectangle20->geometry(), QRect(QPoint(0, 0), form.Panel7->size()));
    EXPECT_FALSE(SerialEntered);
    EXPECT_FALSE(CalibrationDone);
    EXPECT_FALSE(IsShown(form.Panel3));
}

// The menu entries are found through the object names of the window's actions, so the test relies
// on the names ShowSeries and ShowGang.
TEST_F(ServiceStartupTest, OffersTheSeriesButNoGangWhoseWorkersWouldNotCalibrate)
{
    TForm1 &form = startTool();

    QStringList entries;
    for (const QAction *action : form.actions())
        entries << action->objectName();
    EXPECT_TRUE(entries.contains(QStringLiteral("ShowSeries")));
    EXPECT_FALSE(entries.contains(QStringLiteral("ShowGang")));
}

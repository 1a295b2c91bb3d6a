// In the service build the status line shares the bottom edge with the
// service entry: the longest words still fit, in both languages.
#include "window/StatusLine.h"
#include "tests/support/ToolFixture.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

class ServiceStatusLineTest : public ToolFixture {
protected:
    static bool fits(const TLabel *line)
    {
        const QRect needed = QFontMetrics(line->font())
                                 .boundingRect(QRect(0, 0, line->width(), 10000), Qt::TextWordWrap, line->text());
        return needed.height() <= line->height() && needed.width() <= line->width();
    }
};

TEST_F(ServiceStatusLineTest, TheLongestWordsFitLeftOfTheServiceEntry)
{
    TForm1 &form = startTool();  // no encoder: the kit connects, the encoder then does not answer
    form.Button2->click();
    ASSERT_TRUE(IsShown(form.Button11));
    EXPECT_LE(form.StatusLine->geometry().right(), form.Button11->x());

    for (bool italian : {false, true}) {
        if (italian)
            form.Image15->OnClick();
        for (KitState state : {KitState::NoKitFound, KitState::OpenRefused, KitState::NotResponding, KitState::Lost}) {
            ShowKitState(state, QStringLiteral("Hint: the kernel driver ftdi_sio holds the kit's interface."));
            EXPECT_TRUE(fits(form.StatusLine)) << form.StatusLine->text().toStdString();
        }
        ShowKitState(KitState::Connected);
        ShowEncoderState(EncoderState::NotAnswering);
        EXPECT_TRUE(fits(form.StatusLine)) << form.StatusLine->text().toStdString();
    }
}

#pragma once
// Details of either look that the eye needs: the check box's tick, the
// keyboard focus on every button, the banner's title and width, and pictures
// drawn for a screen of twice the pixel density. Included by one test file
// per look.
#include "layout_fixture.h"

#include <QApplication>
#include <QImage>

namespace look {
// Pixels that differ between two renderings of the same size.
inline int DifferingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

inline QImage Rendered(QWidget *control)
{
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace look

class LookTest : public LayoutTest {};

TEST_F(LookTest, TheCheckBoxsTickShows)
{
    TCheckBox *box = Form1->CheckBox1;
    box->setChecked(false);
    const QImage unticked = look::Rendered(box);
    box->setChecked(true);
    const QImage ticked = look::Rendered(box);
    // The tick's strokes, not a pixel or two of changed shading.
    EXPECT_GT(look::DifferingPixels(unticked, ticked), 12);
}

TEST_F(LookTest, KeyboardFocusShowsOnEveryButton)
{
    Form1->show();
    Form1->Panel1->show();
    Form1->Panel2->show();
    Form1->Panel3->show();
    QApplication::setActiveWindow(Form1);
    for (TButton *button : Form1->findChildren<TButton *>()) {
        // A disabled button takes no focus; each is checked as the user meets it enabled.
        button->setEnabled(true);
        Form1->setFocus();
        const QImage plain = look::Rendered(button);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << button->objectName().toStdString();
        const QImage focused = look::Rendered(button);
        EXPECT_GT(look::DifferingPixels(plain, focused), 2 * button->width())
            << button->objectName().toStdString() << " looks the same with the focus";
    }
}

TEST_F(LookTest, TheBannersTitleFollowsTheLanguage)
{
    Form1->Image15Click(Form1->Image15);
    EXPECT_EQ(Form1->BannerTitle->text(), QStringLiteral("Programmazione encoder"));
    Form1->Image1Click(Form1->Image1);
    EXPECT_EQ(Form1->BannerTitle->text(), QStringLiteral("Encoder set up"));
    EXPECT_EQ(Form1->BannerTitle->parentWidget(), Form1->Rectangle1);
}

TEST_F(LookTest, TheBannerSpansTheWindowWhenItWidens)
{
    EXPECT_EQ(Form1->Rectangle1->geometry(), QRect(0, 0, 600, 70));
    Form1->SetClientSize(1200, 600);
    EXPECT_EQ(Form1->Rectangle1->geometry(), QRect(0, 0, 1200, 70));
    Form1->SetClientSize(600, 600);
    EXPECT_EQ(Form1->Rectangle1->width(), 600);
}

// At a device pixel ratio of 2 a picture needs twice the pixels it shows at.
TEST_F(LookTest, PicturesHaveThePixelsForADoubleDensityScreen)
{
    for (TImage *image : Form1->findChildren<TImage *>()) {
        if (image->pixmap().isNull())
            continue;
        const QSize shown = image->size();
        const QSize pixels = image->pixmap().deviceIndependentSize().toSize() * image->pixmap().devicePixelRatio();
        EXPECT_GE(pixels.width(), 2 * shown.width()) << image->objectName().toStdString();
        EXPECT_GE(pixels.height(), 2 * shown.height()) << image->objectName().toStdString();
    }
}

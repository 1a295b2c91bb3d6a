#pragma once
// No control of the main page sits on another one or under the status line,
// so every text and button stays readable and clickable. Included by one test
// file per build, as the rows and the status line's width differ.
#include "layout_fixture.h"
#include "params/ConnectionLayout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace apart {
// Shown in this build: hidden neither itself nor by a parent below the page.
inline bool ShownOnPage(const QWidget *control, const QWidget *page)
{
    for (const QWidget *widget = control; widget != nullptr && widget != page; widget = widget->parentWidget())
        if (widget->isHidden())
            return false;
    return true;
}

// What the technician reads or clicks; background rectangles and the
// heading are drawn under or beside them on purpose.
inline bool ReadOrClicked(const QWidget *control)
{
    if (qobject_cast<const QPushButton *>(control) != nullptr || qobject_cast<const QComboBox *>(control) != nullptr
        || qobject_cast<const QLineEdit *>(control) != nullptr)
        return true;
    const auto *label = qobject_cast<const QLabel *>(control);
    return label != nullptr && !label->text().isEmpty();
}

inline QRect OnWindow(const QWidget *control)
{
    return QRect(control->mapTo(Form1, QPoint(0, 0)), control->size());
}
} // namespace apart

class ControlsApartTest : public LayoutTest, public ::testing::WithParamInterface<MainPageLayout> {};

TEST_P(ControlsApartTest, MainPageControlsDoNotOverlapEachOtherNorTheStatusLine)
{
    LayOutMainPageFor(Form1, GetParam());
    Form1->StatusLine->setText(QStringLiteral("Kit connected. Encoder connected."));
    QList<const QWidget *> controls{Form1->StatusLine};
    for (const QWidget *control : Form1->Panel1->findChildren<QWidget *>())
        if (apart::ShownOnPage(control, Form1->Panel1) && apart::ReadOrClicked(control))
            controls.append(control);
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(apart::OnWindow(controls[i]).intersects(apart::OnWindow(controls[j])))
                << controls[i]->objectName().toStdString() << " overlaps " << controls[j]->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachFamily, ControlsApartTest,
                         ::testing::Values(MainPageLayout::LineRotary, MainPageLayout::Register));

// Moving between the main page, the diagnostics page and the configuration
// page. Leaving a page re-reads the encoder so the main page is current.
#include "window/Form1.h"
#include "params/Params.h"
#include "tuning/Tuning.h"

#include <QScreen>

#include <algorithm>

namespace {
void RefreshMainPage(QObject *Sender)
{
    if (FamilyLineRotary)
        ReadLineConfiguration(Sender);
    else if (FamilyRegister)
        ReadRegisterConfiguration(Sender);
}

// The wide window opens to the right; on a small screen it is pulled back
// left so the configuration page is not cut off.
void KeepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const int overhang = window->frameGeometry().right() - area.right();
    if (overhang > 0)
        window->move(std::max(area.left(), window->x() - overhang), window->y());
}
} // namespace

void TForm1::Button6Click(QObject *Sender)
{
    HideParameterMarks();
    RefreshMainPage(Sender);
    const bool toMainPage = IsShown(Panel2);
    Panel1->setVisible(toMainPage);
    Panel2->setVisible(!toMainPage);
}

void TForm1::Button11Click(QObject *)
{
    SetClientSize(1200, 600);
    KeepOnScreen(this);
    SerialEntered = false;
    CalibrationDone = false;
    Panel4->setVisible(false);
    Panel3->setVisible(true);
    Panel3->raise();
    for (TImage *mark : {Image26, Image16, Image19, Image20, Image21, Image22, Image23, Image24})
        mark->setVisible(false);
}

void TForm1::Button15Click(QObject *Sender)
{
    SetClientSize(600, 600);
    HideParameterMarks();
    RefreshMainPage(Sender);
    const bool closing = IsShown(Panel3);
    Panel1->setVisible(closing);
    Panel3->setVisible(!closing);
}

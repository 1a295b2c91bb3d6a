// Start-up and shutdown of the window.
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "app/Layout.h"
#include "app/WindowFirst.h"
#include "window/StatusLine.h"
#include "kit/Kit.h"
#include "tuning/Tuning.h"

#include <optional>

void TForm1::FormCreate(QObject *Sender)
{
    Rectangle1->CopyFillOf(ToolVariant ? Rectangle12 : Rectangle11);

    // The window first: the connection's bus time then passes under the
    // wait cursor (this handler's) with the status line saying so.
    std::optional<WorkInProgressNote> connecting;
    if (WindowFirstWanted()) {
        connecting.emplace(QStringLiteral("Connecting to the kit and the encoder..."),
                           QStringLiteral("Connessione al kit e all'encoder..."));
        ShowWindowForStartUp(this);
    }

    // Emptying the list raises the change event with no selection, selecting the
    // entry raises it again: both run the kit (and encoder) connection.
    ComboBox1->Clear();
    if (ToolVariant) {
        ComboBox1->AddItem(QStringLiteral("GVE40-...-PROG-..."));
        ComboBox1->AddItem(QStringLiteral("HTP40-...-PROG-..."));
        ComboBox1->SetItemIndex(1);
    } else {
        ComboBox1->AddItem(QStringLiteral("RK40, RK41"));
        ComboBox1->SetItemIndex(0);
    }

    Button11->setVisible(ServiceMode);
    Rectangle16->setVisible(ServiceMode);
    Label28->setVisible(ServiceMode);
    Label29->setVisible(ServiceMode);
    if (ServiceMode) {
        Panel4->move(140, 90);
        Panel7->move(230, 90);
        Rectangle18->setGeometry(0, 0, Panel4->width(), Panel4->height());
        Rectangle20->setGeometry(0, 0, Panel7->width(), Panel7->height());
        SerialEntered = false;
        CalibrationDone = false;
    }

    setWindowTitle(Label18->text());

    ComboBox2->Clear();
    ComboBox2->AddItem(ToolVariant ? QStringLiteral("GVE40/HTP40 PROG TOOL") : QStringLiteral("KIT RM/RN40"));
    ComboBox2->SetItemIndex(0);

    LayoutWindow();
    Button1Click(Sender);
    Image1Click(Sender);
}

void TForm1::FormDestroy(QObject *)
{
    CloseAllKitDevices();
}

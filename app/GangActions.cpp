#include "app/GangActions.h"

#include "app/BenchMode.h"
#include "kit/Kit.h"
#include "params/Params.h"
#include "series/GangWindow.h"
#include "window/Form1.h"
#include "window/StatusLine.h"

#include <QCoreApplication>

void LetMainWindowGoOfKits()
{
    Form1->Timer1->SetEnabled(false);
    CloseAllKitDevices();
    KitConnected = false;
    EncoderAnswered = false;
    ShowKitState(KitState::NotTried);
    // No tick for a kit and an encoder this window no longer holds, as before a connection.
    Form1->Image7->setVisible(false);
    Form1->Image8->setVisible(false);
}

void TakeMainWindowKitsBack()
{
    if (Form1 != nullptr)
        RunEventHandler([] { Form1->Button1Click(Form1->Button1); }, EventSource::Timer);
}

void OpenGangWindowForListedKits()
{
    QStringList kits;
    for (const ListedKit &kit : ListPluggedKits())
        if (IsKitDescription(kit.description.c_str()))
            kits << QString::fromStdString(kit.serial);
    ShowGangWindow(kits, [](GangWindow &window) {
        window.workerProgram = QCoreApplication::applicationFilePath();
        window.workerOptions = VirtualBenchArguments();
        // A bench slower than real time stretches the workers' waits alike.
        if (VirtualBenchSpeed() < 1.0)
            window.workerTimeLimitMs =
                static_cast<int>(static_cast<double>(GangSlot::DefaultTimeLimitMs) / VirtualBenchSpeed());
        window.beforeStart = LetMainWindowGoOfKits;
        window.afterStop = TakeMainWindowKitsBack;
    });
}

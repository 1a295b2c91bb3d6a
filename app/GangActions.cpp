#include "app/GangActions.h"

#include "app/BenchMode.h"
#include "kit/Kit.h"
#include "params/Params.h"
#include "series/GangWindow.h"
#include "window/Form1.h"
#include "window/StatusLine.h"

#include <QCoreApplication>

namespace {
void LetGoOfKits()
{
    Form1->Timer1->SetEnabled(false);
    CloseAllKitDevices();
    KitConnected = false;
    EncoderAnswered = false;
    // Not "lost": the return watch leaves a kit alone that was let go on purpose.
    ShowKitState(KitState::NotTried);
}

void TakeKitsBack()
{
    if (Form1 != nullptr)
        RunEventHandler([] { Form1->Button1Click(Form1->Button1); }, EventSource::Timer);
}
} // namespace

void OpenGangWindowForListedKits()
{
    QStringList kits;
    for (const ListedKit &kit : ListPluggedKits())
        if (IsKitDescription(kit.description.c_str()))
            kits << QString::fromStdString(kit.serial);
    ShowGangWindow(kits, [](GangWindow &window) {
        window.workerProgram = QCoreApplication::applicationFilePath();
        window.workerOptions = VirtualBenchArguments();
        window.beforeStart = LetGoOfKits;
        window.afterStop = TakeKitsBack;
    });
}

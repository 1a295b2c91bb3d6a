#include "app/GangActions.h"

#include "app/BenchMode.h"
#include "kit/Kit.h"
#include "params/Params.h"
#include "series/GangWindow.h"
#include "window/Form1.h"
#include "window/StatusLine.h"

#include "series/SeriesWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

#include <utility>
#include <vector>

namespace {
// What the gang's run locked, with whether each was disabled already.
std::vector<std::pair<QPointer<QWidget>, bool>> gangLockedWidgets;
std::vector<std::pair<QPointer<QAction>, bool>> gangLockedActions;

// Everything in the main window that would reach for a kit: connections,
// reads, parameter changes, sets, the service pages and the series.
std::vector<QWidget *> MainWindowBusControls(TForm1 *form)
{
    std::vector<QWidget *> controls{
        form->ComboBox2,     form->Button1,        form->ComboBox1,     form->Button2,   form->Image9,  form->Image28,
        form->Button11,      form->Edit2,          form->ComboBox3,     form->ComboBox4, form->Button3, form->ComboBox5,
        form->ComboBox6,     form->Button4,        form->Button5,       form->Button6,   form->Button8, form->Button14,
        form->Button12,      form->Button13,       form->Button10,      form->Button16,  form->Edit5,   form->Button17,
        form->ButtonLoadSet, form->ButtonApplySet, form->ButtonCheckSet};
    if (QWidget *series = OpenSeriesWindow())
        controls.push_back(series);
    return controls;
}

void LockMainWindowBusControls(TForm1 *form)
{
    gangLockedWidgets.clear();
    gangLockedActions.clear();
    for (QWidget *control : MainWindowBusControls(form)) {
        gangLockedWidgets.emplace_back(control, control->testAttribute(Qt::WA_ForceDisabled));
        control->setEnabled(false);
    }
    for (const char *name : {"ShowSeries", "ChooseKit"})
        if (auto *action = form->findChild<QAction *>(QString::fromLatin1(name))) {
            gangLockedActions.emplace_back(action, !action->isEnabled());
            action->setEnabled(false);
        }
}

void UnlockMainWindowBusControls(TForm1 *form)
{
    for (const auto &[control, wasDisabled] : gangLockedWidgets)
        if (control != nullptr)
            control->setEnabled(!wasDisabled);
    for (const auto &[action, wasDisabled] : gangLockedActions)
        if (action != nullptr)
            action->setEnabled(!wasDisabled);
    gangLockedWidgets.clear();
    gangLockedActions.clear();
    // The position display waits for the encoder's next connection.
    form->Image9->setEnabled(false);
    form->Image28->setEnabled(false);
}
} // namespace

void LetMainWindowGoOfKits()
{
    Form1->Timer1->SetEnabled(false);
    CloseAllKitDevices();
    KitConnected = false;
    EncoderAnswered = false;
    LockMainWindowBusControls(Form1);
    ShowKitState(KitState::InUseByGang);
    // No tick for a kit and an encoder this window no longer holds, as before
    // a connection; nor the status read's and the parameters' marks, which
    // describe an encoder that may be on its way off the kit.
    for (QWidget *mark : std::initializer_list<QWidget *>{Form1->Image7, Form1->Image8, Form1->Image14, Form1->Label9,
                                                          Form1->Image10, Form1->Image11, Form1->Image12,
                                                          Form1->Image13, Form1->Image17, Form1->Image18})
        mark->setVisible(false);
}

QString GangRefusedWhileSeriesRuns()
{
    // Its encoder in hand would fail for a kit taken from under it.
    const SeriesWindow *series = OpenSeriesWindow();
    if (series == nullptr || series->run.state() == SeriesState::Idle)
        return {};
    return QStringLiteral("The single-kit series is running on the kit: stop it first.");
}

void TakeMainWindowKitsBack()
{
    if (Form1 == nullptr)
        return;
    UnlockMainWindowBusControls(Form1);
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
        window.swapConfirmedByHand = !window.workerOptions.isEmpty();
        // A bench slower than real time stretches the workers' waits alike.
        if (VirtualBenchSpeed() < 1.0)
            window.workerTimeLimitMs =
                static_cast<int>(static_cast<double>(GangSlot::DefaultTimeLimitMs) / VirtualBenchSpeed());
        window.startRefusal = GangRefusedWhileSeriesRuns;
        window.beforeStart = LetMainWindowGoOfKits;
        window.afterStop = TakeMainWindowKitsBack;
    });
}

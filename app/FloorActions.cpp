/*
 * Adds three window-wide actions to the main form that serve both as keyboard shortcuts and as
 * context-menu entries, opening the series window, the production records and, outside the service
 * build, the gang window. Guarded pointers keep them, so RetranslateFloorActions can later set
 * their texts in the current language and skips any that were never made or are already deleted.
 */
#include "app/FloorActions.h"

#include "app/GangActions.h"
#include "series/SeriesWindow.h"
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "window/Language.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>

namespace {
QPointer<QAction> seriesAction;
QPointer<QAction> recordsAction;
QPointer<QAction> gangAction;

// The form owns the action; with a window shortcut context the keys work wherever focus is inside
// the window, and addAction is what lists it in the form's context menu.
QAction *AddFloorAction(TForm1 *form, const char *name, const QKeySequence &keys, void (*open)())
{
    auto *action = new QAction(form);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, form, open);
    form->addAction(action);
    return action;
}
} // namespace

void InstallFloorActions(TForm1 *form)
{
    seriesAction = AddFloorAction(form, "ShowSeries", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), ShowSeriesWindow);
    recordsAction =
        AddFloorAction(form, "ShowRecords", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), ShowRecordsWindow);
    // The service build's series also configures and calibrates each encoder, which a gang's worker does not:
    // a gang there would record a PASS for an encoder never calibrated.
    if (!ServiceMode)
        gangAction = AddFloorAction(form, "ShowGang", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
                                    OpenGangWindowForListedKits);
    // This policy turns the form's actions into its context menu.
    form->setContextMenuPolicy(Qt::ActionsContextMenu);
    RetranslateFloorActions();
}

void RetranslateFloorActions()
{
    const bool italian = ItalianSelected();
    if (seriesAction != nullptr)
        seriesAction->setText(italian ? QStringLiteral("Programmazione in serie…") : QStringLiteral("Series set-up…"));
    if (recordsAction != nullptr)
        recordsAction->setText(italian ? QStringLiteral("Registro di produzione…")
                                       : QStringLiteral("Production records…"));
    // Null in the service build, where no gang action is created.
    if (gangAction != nullptr)
        gangAction->setText(italian ? QStringLiteral("Più kit insieme…") : QStringLiteral("Several kits at once…"));
}

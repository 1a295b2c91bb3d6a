/*
 * Keeps the chosen kit's serial in ChosenKitSerial and offers a context menu for changing it. The
 * menu is refilled each time it is about to show. Picking an entry calls ChooseKit. ChooseKit
 * stores the trimmed serial and writes it to the settings only between LoadChosenKit and
 * StopRememberingKitChoice. It then runs the connect handler, and the encoder handler too if a kit
 * connected.
 */
#include "app/KitChooser.h"

#include "kit/Kit.h"
#include "window/Form1.h"
#include "window/Language.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QSettings>

namespace {
QPointer<QMenu> chooser;
// Only a run that started from the remembered choice keeps the new one (the
// virtual bench's made-up kits are not remembered).
bool choiceRemembered = false;
const QString ChosenKitKey = QStringLiteral("kit/serial");

QSettings KitSettings()
{
    return QSettings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"));
}

QString ChooserText(const char *english, const char *italian)
{
    return QString::fromUtf8(ItalianSelected() ? italian : english);
}

void FillChooser()
{
    chooser->clear();
    auto *group = new QActionGroup(chooser);
    const auto add = [group](const QString &text, const QString &serial) {
        QAction *entry = chooser->addAction(text);
        entry->setCheckable(true);
        // The entries sit in one action group, so only the entry matching the current choice shows
        // checked.
        entry->setChecked(serial.toStdString() == ChosenKitSerial);
        entry->setData(serial);
        group->addAction(entry);
        // The serial is captured by value, so each entry keeps its own after the loop's string is
        // gone.
        QObject::connect(entry, &QAction::triggered, chooser, [serial] { ChooseKit(serial); });
    };
    add(ChooserText("Any kit (as found)", "Qualsiasi kit (come trovato)"), QString());
    // An empty choice means any kit and is covered by the first entry. For example, with "A12"
    // chosen and only "B7" plugged, the menu reads "Any kit", "B7 — description", then "A12 (not
    // plugged in)" checked.
    bool chosenListed = ChosenKitSerial.empty();
    for (const ListedKit &kit : ListPluggedKits()) {
        const QString serial = QString::fromStdString(kit.serial);
        add(QStringLiteral("%1 \u2014 %2").arg(serial, QString::fromStdString(kit.description)), serial);
        chosenListed = chosenListed || kit.serial == ChosenKitSerial;
    }
    if (!chosenListed) {
        const QString serial = QString::fromStdString(ChosenKitSerial);
        add(ChooserText("%1 (not plugged in)", "%1 (non collegato)").arg(serial), serial);
    }
}
} // namespace

void InstallKitChooser(TForm1 *form)
{
    chooser = new QMenu(form);
    chooser->menuAction()->setObjectName(QStringLiteral("ChooseKit"));
    QObject::connect(chooser, &QMenu::aboutToShow, chooser, FillChooser);
    form->addAction(chooser->menuAction());
    form->setContextMenuPolicy(Qt::ActionsContextMenu);
    RetranslateKitChooser();
}

void LoadChosenKit()
{
    // A missing key reads as an empty string, which means any kit.
    ChosenKitSerial = KitSettings().value(ChosenKitKey).toString().toStdString();
    choiceRemembered = true;
}

void StopRememberingKitChoice()
{
    choiceRemembered = false;
}

void ChooseKit(const QString &serial)
{
    ChosenKitSerial = serial.trimmed().toStdString();
    if (choiceRemembered) {
        QSettings settings = KitSettings();
        settings.setValue(ChosenKitKey, QString::fromStdString(ChosenKitSerial));
    }
    if (Form1 == nullptr)
        return;
    // Button2Click runs only if Button1Click left KitConnected true, so the encoder is never
    // sought without a kit in hand.
    RunEventHandler([] {
        Form1->Button1Click(Form1->Button1);
        if (KitConnected)
            Form1->Button2Click(Form1->Button2);
    });
}

QMenu *KitChooserMenu()
{
    return chooser;
}

void RetranslateKitChooser()
{
    if (chooser != nullptr)
        chooser->setTitle(ChooserText("Kit", "Kit"));
}

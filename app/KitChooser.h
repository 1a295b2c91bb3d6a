#pragma once
// The kit by name: an entry of the window's context menu lists the kits the
// driver sees (serial number and description) and "any kit"; the choice is
// remembered in the settings and the kit's connection (and the encoder's,
// once a kit is in hand) runs for it at once.
#include <QString>

class QMenu;
class TForm1;

void InstallKitChooser(TForm1 *form);
// The remembered choice, before the window's start-up connection; from then
// on a new choice is remembered (not on the virtual bench, whose kits are made up).
void LoadChosenKit();
// Choices from here on are not remembered (as before LoadChosenKit).
void StopRememberingKitChoice();
// Chooses a kit by serial (empty: any kit), remembers it and connects.
void ChooseKit(const QString &serial);
// The menu (its entries are made each time it opens).
QMenu *KitChooserMenu();
void RetranslateKitChooser();

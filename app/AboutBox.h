#pragma once
// The window menu's "About": the program's name, version and what it does;
// and Qt's own texts (its dialogs' buttons) in the window's language.
class TForm1;

void InstallAboutAction(TForm1 *form);
void RetranslateAboutAction();
void ShowAboutBox();

// Loads or removes Qt's Italian translation (qtbase_it from Qt's translations
// folder) so that the standard dialogs speak the window's language. False
// when Italian is asked for and the translation is not installed.
bool UseQtTranslation(bool italian);

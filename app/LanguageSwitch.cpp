// The two flags of the banner. The translation does not reach the window
// caption, so each flag sets it from the title's text store.
#include "window/Form1.h"
#include "app/AboutBox.h"
#include "app/FloorActions.h"
#include "app/KitCheckViewer.h"
#include "app/KitChooser.h"
#include "app/LogViewer.h"
#include "series/GangWindow.h"
#include "series/SeriesWindow.h"
#include "window/StatusLine.h"

namespace {
// The parameter-set buttons came after the translation tables, which stay
// as the encoder's documentation has them; their texts are set here.
void RetextSetButtons(TForm1 *form, bool italian)
{
    form->ButtonSaveSet->setText(italian ? QStringLiteral("Salva set...") : QStringLiteral("Save set..."));
    form->ButtonLoadSet->setText(italian ? QStringLiteral("Carica set...") : QStringLiteral("Load set..."));
    form->ButtonApplySet->setText(italian ? QStringLiteral("Applica set") : QStringLiteral("Apply set"));
    form->ButtonCheckSet->setText(italian ? QStringLiteral("Verifica set") : QStringLiteral("Check against set"));
}

// Every window beside the main one follows the flag at once.
void RetranslateWindows()
{
    RefreshStatusLine();
    RetranslateLogViewer();
    RetranslateKitCheckViewer();
    RetranslateAboutAction();
    RetranslateSeriesWindow();
    RetranslateGangWindow();
    RetranslateFloorActions();
    RetranslateKitChooser();
}
} // namespace

void TForm1::Image1Click(QObject *)
{
    Lang1->SetLang(QStringLiteral("EN"));
    setWindowTitle(Label18->text());
    RetextSetButtons(this, false);
    UseQtTranslation(false);
    RetranslateWindows();
}

void TForm1::Image15Click(QObject *)
{
    Lang1->SetLang(QStringLiteral("IT"));
    setWindowTitle(Label18->text());
    RetextSetButtons(this, true);
    UseQtTranslation(true);
    RetranslateWindows();
}

/*
 * Adds an "About" entry to the tool window's right-click menu, shows a non-modal rich-text box
 * with the program's version and purpose, and switches Qt's own Italian translation on and off.
 * File-level state holds the action pointer and the translator with its two flags.
 * InstallAboutAction creates the action and RetranslateAboutAction renames it after a language
 * change. UseQtTranslation creates its translator on the first call, loads it once and then only
 * installs or removes it.
 */
#include "app/AboutBox.h"

#include "window/Form1.h"
#include "window/Language.h"
#include "records/ProductionRecord.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>

namespace {
// A QPointer reads null once the form that parents the action is destroyed, so
// RetranslateAboutAction then does nothing.
QPointer<QAction> aboutAction;
QTranslator *qtItalian = nullptr;
// Loaded records whether qtbase_it was found on the one load attempt; installed records whether
// the translator is currently in the application's list. Only UseQtTranslation changes them.
bool qtItalianLoaded = false;
bool qtItalianInstalled = false;

QString AboutText()
{
    return InChosenLanguage("<b>encoder-setup %1</b><p>Sets up RM40/RN40 rotary encoders through the USB "
                            "programming kit: resolution, direction, index, output circuit and maximum speed, "
                            "status and errors, parameter sets, series and production records.</p>",
                            "<b>encoder-setup %1</b><p>Configura gli encoder rotativi RM40/RN40 con il kit di "
                            "programmazione USB: risoluzione, direzione, indice, circuito di uscita e velocità "
                            "massima, stato ed errori, set di parametri, serie e registrazioni di produzione.</p>")
        .arg(ToolVersionText());
}
} // namespace

void InstallAboutAction(TForm1 *form)
{
    aboutAction = new QAction(form);
    aboutAction->setObjectName(QStringLiteral("ShowAbout"));
    QObject::connect(aboutAction, &QAction::triggered, form, ShowAboutBox);
    form->addAction(aboutAction);
    // With ActionsContextMenu the widget's actions become its right-click menu, so the About entry
    // is reached by right-clicking the window.
    form->setContextMenuPolicy(Qt::ActionsContextMenu);
    RetranslateAboutAction();
}

void RetranslateAboutAction()
{
    if (aboutAction != nullptr)
        aboutAction->setText(InChosenLanguage("About encoder-setup…", "Informazioni su encoder-setup…"));
}

void ShowAboutBox()
{
    // Without the main form there is no parent for the box and nothing is shown.
    if (Form1 == nullptr)
        return;
    auto *box = new QMessageBox(QMessageBox::Information,
                                InChosenLanguage("About encoder-setup", "Informazioni su encoder-setup"), AboutText(),
                                QMessageBox::Ok, Form1);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setTextFormat(Qt::RichText);
    box->setDefaultButton(QMessageBox::Ok);
    // Deleted on close and not modal: each call opens a new box that frees itself, and the window
    // stays usable while the box is open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool UseQtTranslation(bool italian)
{
    // Without an application object nothing can own or install the translator, so the call fails
    // and nothing is created.
    if (QCoreApplication::instance() == nullptr)
        return false;
    if (qtItalian == nullptr) {
        // Kept for the whole run: the application owns it.
        qtItalian = new QTranslator(QCoreApplication::instance());
        qtItalianLoaded =
            qtItalian->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    // Nothing to change. Turning Italian off succeeds, and Italian that is already installed
    // reports true, since installing required a successful load.
    if (italian == qtItalianInstalled)
        return !italian || qtItalianLoaded;
    if (italian) {
        if (!qtItalianLoaded)
            return false;
        qtItalianInstalled = QCoreApplication::installTranslator(qtItalian);
        return qtItalianInstalled;
    }
    // Removing leaves the translator alive and loaded, so a later switch back to Italian installs
    // it again without reloading.
    QCoreApplication::removeTranslator(qtItalian);
    qtItalianInstalled = false;
    return true;
}

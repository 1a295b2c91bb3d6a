// The two flags of the banner. The translation does not reach the window
// caption, so each flag sets it from the title's text store.
#include "app/Form1.h"
#include "app/LogViewer.h"
#include "app/StatusLine.h"

void TForm1::Image1Click(QObject *)
{
    Lang1->SetLang(QStringLiteral("EN"));
    setWindowTitle(Label18->text());
    RefreshStatusLine();
    RetranslateLogViewer();
}

void TForm1::Image15Click(QObject *)
{
    Lang1->SetLang(QStringLiteral("IT"));
    setWindowTitle(Label18->text());
    RefreshStatusLine();
    RetranslateLogViewer();
}

// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/BenchMode.h"
#include "app/Form1.h"
#include "app/Layout.h"

TLang::TLang(const QString &name, QWidget *owner) : QObject(owner), owner_(owner), lang_(QStringLiteral("it"))
{
    setObjectName(name);
}
void TLang::SetLang(const QString &code) { lang_ = code; }
void TLang::Loaded() {}
void LayoutWindow() {}
void TForm1::Image1Click(QObject *) { setWindowTitle(Label18->text()); }
void TForm1::Image15Click(QObject *) {}
void TForm1::Button6Click(QObject *) {}
void TForm1::Button11Click(QObject *) {}
void TForm1::Button15Click(QObject *) {}
bool StartVirtualBench(const ToolOptions &, QString *error)
{
    *error = QStringLiteral("The virtual bench is not available in this build yet.");
    return false;
}
void StopVirtualBench() {}

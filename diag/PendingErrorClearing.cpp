// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/Form1.h"
#include "diag/Diag.h"

bool RewriteConfigBlock() { return false; }
void TForm1::Button5Click(QObject *) {}

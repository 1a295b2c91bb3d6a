// PLACEHOLDERS until the real definitions land (being written now); each is
// removed the moment its real definition exists. Nothing here is behaviour.
#include "app/BenchMode.h"

bool StartVirtualBench(const ToolOptions &, QString *error)
{
    *error = QStringLiteral("The virtual bench is not available in this build yet.");
    return false;
}
void StopVirtualBench() {}

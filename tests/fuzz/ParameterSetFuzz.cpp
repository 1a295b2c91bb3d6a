// A parameter-set file as Load set... and --cli apply read it: any bytes.
#include "sets/ParameterSet.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SetParseResult lineOnly = ParseParameterSet(text, false);
    const SetParseResult both = ParseParameterSet(text, true);
    // A refusal always says why; an accepted set carries no error.
    for (const SetParseResult *result : {&lineOnly, &both})
        if (result->set.has_value() == !result->error.isEmpty())
            std::abort();
    // A build with both families reads whatever the line-only build reads, the same way.
    if (lineOnly.set && (!both.set || *both.set != *lineOnly.set))
        std::abort();
    if (!both.set)
        return 0;
    // An accepted set passes the checks, and what is written of it reads back as the same set.
    if (!CheckParameterSet(*both.set, true).isEmpty())
        std::abort();
    // Every set is written in the current version, whatever version it was read from.
    ParameterSet written = *both.set;
    written.formatVersion = CurrentSetFormatVersion;
    const SetParseResult again = ParseParameterSet(SerialiseParameterSet(*both.set), true);
    if (!again.set || *again.set != written)
        std::abort();
    return 0;
}

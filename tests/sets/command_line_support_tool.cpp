// A set applied through the command line for support, register family:
// recorded and traced, every byte read sampled by its own clock-in stream,
// and nothing sent while the encoder stores.
#include "tests/sets/SupportFilesRun.h"

namespace {

class RegisterSupportRun : public ToolFixture {};

TEST_F(RegisterSupportRun, ApplyIsRecordedTracedAndKeepsTheTimingContract)
{
    attachRegisterEncoder();
    QTemporaryDir folder;
    ParameterSet set;
    set.resolution = 1000;
    set.directionStandard = false;
    set.indexLengthDegrees = 90;
    set.family = SetFamily::Register;
    set.outputCircuit = 1;
    set.maxSpeedEntry = 1;

    ExpectRecordedTracedAndInContract(ApplyRecordedAndTraced(bench, set, folder), folder, decodedLog);
}

} // namespace

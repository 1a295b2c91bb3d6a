// A set applied through the command line for support, register family:
// recorded and traced, every byte read sampled by its own clock-in stream,
// and nothing sent while the encoder stores.
#include "tests/sets/SupportFilesRun.h"

#include <QFileInfo>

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

    const CommandLineResult result = ApplyRecordedAndTraced(bench, set, folder);

    EXPECT_EQ(result.exitCode, ExitDone) << result.out.toStdString() << result.err.toStdString();
    const RecordedSampling sampling = SamplingOf(folder.filePath("kit.rec").toStdString());
    EXPECT_GT(sampling.samplingWrites, 20);
    EXPECT_EQ(sampling.notStartingWithClockIn, std::vector<std::string>{});
    EXPECT_EQ(decodedLog.quietViolations(), std::vector<std::string>{});
    EXPECT_GT(QFileInfo(folder.filePath("pins.vcd")).size(), 0);
}

} // namespace

// A set applied through the command line for support, line family: recorded
// and traced, every reply sampled with the lines as the frame left them, and
// nothing sent while the encoder keeps the bus quiet.
#include "tests/sets/SupportFilesRun.h"

namespace {

class LineSupportRun : public ToolFixture {};

TEST_F(LineSupportRun, ApplyIsRecordedTracedAndKeepsTheTimingContract)
{
    attachLineEncoder();
    QTemporaryDir folder;
    ParameterSet set;
    set.resolution = 2500;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    set.indexPosition = 8192;
    set.maxSpeedEntry = 1;

    ExpectRecordedTracedAndInContract(ApplyRecordedAndTraced(bench, set, folder), folder, decodedLog);
}

TEST(CommandLineSupportOptions, EmptyNamesAndATraceWithoutTheBenchAreRefused)
{
    struct Case {
        QStringList arguments;
        const char *error;
    };
    for (const Case &c : {Case{{"--cli", "read", "--bench", "--record", ""}, "--record needs a FILE."},
                          Case{{"--cli", "read", "--bench", "--trace", ""}, "--trace needs a FILE."},
                          Case{{"--cli", "read", "--trace", "pins.vcd"},
                               "--trace needs --bench (a real kit's pins cannot be traced; use --record)."},
                          Case{{"--cli", "read", "--bench", "--trace", "same.rec", "--record", "same.rec"},
                               "The pin trace \"same.rec\" would overwrite the recording \"same.rec\": choose "
                               "another file."}}) {
        const CommandLineParse parse = ParseCommandLine(c.arguments);
        EXPECT_FALSE(parse.request) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parse.error.toStdString(), c.error);
    }
}

} // namespace

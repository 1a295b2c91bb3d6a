// The command line of the programming-tool build: the family is the one of
// the encoder that answers, as in the window, whichever is plugged in.
#include "app/CommandLine.h"
#include "params/Params.h"
#include "sets/ParameterSet.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

namespace {

class CommandLineFamily : public ToolFixture, public ::testing::WithParamInterface<bool> {
protected:
    CommandLineResult run(const QStringList &arguments)
    {
        const CommandLineParse parse = ParseCommandLine(arguments);
        EXPECT_TRUE(parse.request) << parse.error.toStdString();
        return parse.request ? RunCommand(*parse.request) : CommandLineResult{ExitUsage, {}, parse.error};
    }
};

TEST_P(CommandLineFamily, ReadFindsTheEncoderOfEitherFamily)
{
    const bool lineFamily = GetParam();
    if (lineFamily)
        attachLineEncoder();
    else
        attachRegisterEncoder();

    const CommandLineResult result = run({"--cli", "read"});

    ASSERT_EQ(result.exitCode, ExitDone) << result.err.toStdString();
    const SetParseResult set = ParseParameterSet(result.out.toUtf8(), true);
    ASSERT_TRUE(set.set) << set.error.toStdString();
    EXPECT_EQ(set.set->family, lineFamily ? SetFamily::Line : SetFamily::Register);
    EXPECT_EQ(set.set->resolution, 1024);
    EXPECT_TRUE(decodedWrites().empty()) << "a read writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Families, CommandLineFamily, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Line" : "Register");
                         });

} // namespace

// The command line of the programming-tool build: the family is the one of
// the encoder that answers, as in the window, whichever is plugged in.
#include "app/CommandLine.h"
#include "params/Params.h"
#include "sets/ParameterSet.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// A read writes nothing, whichever driver write of it fails: a register-family
// encoder left inside a transaction by the failed write is not sent the line
// family's frames, which it would take as bytes for its registers.
TEST_F(CommandLineFamily, ReadWritesNothingWhicheverDriverWriteFails)
{
    allowBusMessFromInjectedFault("a failed driver write cuts its two-wire transaction short");
    bench::RegisterEncoder &encoder = attachRegisterEncoder();
    auto registers = [&encoder] {
        std::vector<int> held;
        for (std::uint8_t r = 0; r <= 24; ++r)
            held.push_back(encoder.peek(r));
        return held;
    };
    const std::vector<int> before = registers();
    clearDriverCalls();
    ASSERT_EQ(run({"--cli", "read"}).exitCode, ExitDone);
    const auto &calls = bench.callLog().calls();
    const auto writes = static_cast<std::uint32_t>(std::count_if(
        calls.begin(), calls.end(), [](const bench::DriverCall &c) { return c.op == bench::DriverOp::Write; }));
    ASSERT_GT(writes, 100u);

    for (std::uint32_t failing = 0; failing < writes; ++failing) {
        SCOPED_TRACE("driver write " + std::to_string(failing + 1) + " fails");
        failNext(bench::DriverOp::Write, ft::IoError, 1, failing);
        const CommandLineResult result = run({"--cli", "read"});
        bench.faults().clear();
        EXPECT_EQ(registers(), before);
        EXPECT_TRUE(result.exitCode == ExitDone || !result.err.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CommandLineFamily, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Line" : "Register");
                         });

} // namespace

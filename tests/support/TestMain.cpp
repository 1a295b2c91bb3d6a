// Test entry shared by the tool's test executables: a QApplication for the
// window, offscreen unless the caller chose a platform, and the program-wide
// state put back as the program started before every test. Listing the tests
// (at build or discovery time) must work without a display.
#include "tests/support/ProgramState.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace {

class FreshProgramStatePerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { RestoreProgramStartState(); }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    RememberProgramStartState();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramStatePerTest);
    return RUN_ALL_TESTS();
}

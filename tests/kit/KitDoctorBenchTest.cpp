// The kit check on the virtual bench (`--cli doctor --bench`): no USB level,
// so the kits the driver lists and the self-test, with the bench's faults.
#include "app/DoctorCommand.h"
#include "app/KitCheckViewer.h"
#include "kit/Kit.h"
#include "tests/support/ToolFixture.h"

#include <QAction>
#include <QPlainTextEdit>

#include <functional>

namespace {

// This fixture runs the doctor command without opening the tool's window. The kits come from the
// bench, and the case table below changes them before the run.
class KitDoctorBenchTest : public BenchFixture {
protected:
    // Fills in the request the way the command line would for "doctor" with the bench option. It
    // runs the command directly and returns its exit code and printed report.
    CommandLineResult runBenchDoctor()
    {
        CommandLineRequest request;
        request.command = QStringLiteral("doctor");
        request.bench = true;
        return RunDoctorCommand(request);
    }
};

TEST_F(KitDoctorBenchTest, HealthyBenchKitPassesTheSelfTestWithOnlyTheBadCommandsOnTheBus)
{
    const CommandLineResult result = runBenchDoctor();

    EXPECT_EQ(result.exitCode, ExitDone) << result.out.toStdString();
    const QStringList lines = result.out.split(QLatin1Char('\n'));
    // Each expected text must match one whole line of the split output. Their order is not
    // checked.
    for (const char *expected : {"FTDI device 0403:6010 on the virtual bench", "  OK       accepted kit",
                                 "  OK       interface B: MPSSE entered; 0xAA echoed as 0xFA 0xAA, 0xAB as 0xFA 0xAB",
                                 "Result: the kit can be used."})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << result.out.toStdString();
    // The self-test writes exactly two streams, the bad commands 0xAA and 0xAB, each on its own.
    // Ending on "Close()" shows that the check leaves the kit closed.
    EXPECT_EQ(writes(), (std::vector<Bytes>{{0xAA}, {0xAB}}));
    EXPECT_EQ(driverCalls().back(), "Close()");
}

// One bench fault. present sets the fault up before the run, line must appear whole in the report,
// and action, when given, must be the very next line.
struct BenchDoctorCase {
    const char *what;
    std::function<void(KitDoctorBenchTest &)> present;
    int exitCode;
    const char *line;
    const char *action;  // the "do:" line under it, or nullptr
};

void PrintTo(const BenchDoctorCase &c, std::ostream *out) { *out << c.what; }

// These using-declarations make the fixture's protected helpers public. The case lambdas get only
// a KitDoctorBenchTest reference and reach the helpers through a static_cast. The cast holds
// because every case runs on this class.
class KitDoctorBenchCase : public KitDoctorBenchTest, public ::testing::WithParamInterface<BenchDoctorCase> {
public:
    using BenchFixture::addKit;
    using BenchFixture::failNext;
    using BenchFixture::kit;
    using BenchFixture::removeAllKits;
};

TEST_P(KitDoctorBenchCase, ReportsTheFinding)
{
    GetParam().present(*this);

    const CommandLineResult result = runBenchDoctor();

    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out.toStdString();
    const QStringList lines = result.out.split(QLatin1Char('\n'));
    // indexOf gives -1 when the line is missing, and the ASSERT stops the test there. If the
    // action line is missing, lines.value gives an empty string, so the comparison fails without
    // reading past the list.
    const int at = static_cast<int>(lines.indexOf(QString::fromUtf8(GetParam().line)));
    ASSERT_GE(at, 0) << result.out.toStdString();
    if (GetParam().action != nullptr) {
        EXPECT_EQ(lines.value(at + 1), QString::fromUtf8(GetParam().action));
    }
}

// The matches are exact, so spacing counts. Interface findings start with two blanks, and their
// "do:" line is indented to the text column. The report-level "no encoder kit" line starts at
// column zero, and its "do:" line is indented nine blanks.
INSTANTIATE_TEST_SUITE_P(
    Bench, KitDoctorBenchCase,
    ::testing::Values(
        BenchDoctorCase{"no bad-command echo",
                        [](KitDoctorBenchTest &t) { static_cast<KitDoctorBenchCase &>(t).kit().withholdBadCommandEchoes(1); },
                        ExitNoKit, "  PROBLEM  interface B: the bridge does not echo the bad command 0xAA with 0xFA 0xAA",
                        "           do: unplug and replug the kit; if it stays, use another kit"},
        BenchDoctorCase{"the open refused",
                        [](KitDoctorBenchTest &t) {
                            static_cast<KitDoctorBenchCase &>(t).failNext(bench::DriverOp::OpenEx, ft::DeviceNotOpened);
                        },
                        ExitNoKit, "  PROBLEM  interface B: the driver cannot open it (status 3)",
                        "           do: unplug and replug the kit, then run the check again"},
        BenchDoctorCase{"MPSSE not entered",
                        [](KitDoctorBenchTest &t) {
                            static_cast<KitDoctorBenchCase &>(t).failNext(bench::DriverOp::SetBitMode, ft::IoError);
                        },
                        ExitNoKit, "  PROBLEM  interface B: the bridge does not enter MPSSE (status 4)",
                        "           do: unplug and replug the kit; if it stays, use another kit"},
        BenchDoctorCase{"a device that is not a kit beside the kit",
                        [](KitDoctorBenchTest &t) { static_cast<KitDoctorBenchCase &>(t).addKit("Dual RS232-HS A", "FTX1A"); },
                        ExitDone, "  OK       not an encoder kit: its description \"Dual RS232-HS A\" is not a kit's", nullptr},
        BenchDoctorCase{"only a device that is not a kit",
                        [](KitDoctorBenchTest &t) {
                            auto &c = static_cast<KitDoctorBenchCase &>(t);
                            c.removeAllKits();
                            c.addKit("Dual RS232-HS A", "FTX1A");
                        },
                        ExitNoKit, "PROBLEM  no encoder kit on the virtual bench",
                        "         do: add a kit in the bench window"}),
    [](const ::testing::TestParamInfo<BenchDoctorCase> &info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "the open refused" becomes "the_open_refused".
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

class KitDoctorBenchWindowTest : public ToolFixture {};

// The window already holds the kit open. Its check reports that the set-up passed the echo test
// and does not run it again, so after the log is cleared no stream may be written.
TEST_F(KitDoctorBenchWindowTest, TheWindowChecksTheBenchKitsItHoldsWithoutOpeningThemAgain)
{
    TForm1 &window = startTool();
    ASSERT_TRUE(KitConnected);
    clearDriverCalls();

    window.findChild<QAction *>(QStringLiteral("ShowKitCheck"))->trigger();

    auto *report = window.findChild<QPlainTextEdit *>(QStringLiteral("KitCheckText"));
    ASSERT_NE(report, nullptr);
    const QStringList lines = report->toPlainText().split(QLatin1Char('\n'));
    for (const char *expected : {"FTDI device 0403:6010 on the virtual bench",
                                 "  OK       interface B: open in this window; its set-up passed the same echo test",
                                 "Result: the kit can be used."})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << report->toPlainText().toStdString();
    EXPECT_TRUE(writes().empty());
}

} // namespace

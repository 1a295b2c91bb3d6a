// Every driver operation the kit's set-up and the encoder's connection use,
// failed once from the bench window, then the operator's "Connect" and the
// next action: what the message log, the marks and the status line say, and
// that nothing is shown as done that was not.
#include "tests/benchwindow/BenchModeFixture.h"

#include "window/StatusLine.h"
#include "bench/DriverCallLog.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Press { KitConnect, EncoderConnect };
enum class Inject { FailNext, FailLater, TimeOutNextRead };

struct DriverFaultCase {
    const char *name;
    bench::DriverOp op;
    Inject inject;
    std::uint32_t passFirst;  // FailLater: calls of the operation that go through first
    Press press;
    std::vector<const char *> log;
    bool kitTick;
    bool encoderTick;  // after the encoder's "Connect", when the kit allows it
};

void PrintTo(const DriverFaultCase &c, std::ostream *out) { *out << c.name; }

const char *const KitNotResponding = "The kit opens but does not respond: unplug and replug it, then press Connect.";

class BenchModeDriverFaultTest : public BenchModeFixture, public ::testing::WithParamInterface<DriverFaultCase> {
protected:
    void SetUp() override { startBench(); }
    static bool shows(const TImage *mark, const TImage *icon) { return IsShown(mark) && mark->BitmapSource() == icon; }

    // As the operator does it on the driver page: the operation, "IO error (4)", one call, "Fail the next".
    void failNextCallOf(bench::DriverOp op)
    {
        window().driverOperation->setCurrentIndex(window().driverOperation->findData(static_cast<int>(op)));
        window().driverStatus->setCurrentIndex(window().driverStatus->findText(QStringLiteral("IO error (4)")));
        window().driverFailCount->setValue(1);
        window().failNext->click();
    }
    void inject(const DriverFaultCase &c)
    {
        switch (c.inject) {
        case Inject::FailNext:
            failNextCallOf(c.op);
            break;
        case Inject::FailLater:
            session().bench().faults().failNext(c.op, bench::usb::IoError, 1, c.passFirst);
            break;
        case Inject::TimeOutNextRead:
            window().timeOutNextRead->click();
            break;
        }
    }
    static QStringList expectedLog(const DriverFaultCase &c)
    {
        QStringList lines;
        for (const char *line : c.log)
            lines << QString::fromLatin1(line);
        return lines;
    }
};

TEST_P(BenchModeDriverFaultTest, TheFailedStepIsToldAndNothingIsShownAsDone)
{
    const DriverFaultCase &c = GetParam();
    TForm1 &form = startAndConnect();
    ASSERT_TRUE(shows(form.Image7, form.Image2));
    ASSERT_TRUE(shows(form.Image8, form.Image2));
    const QString resolution = form.Edit2->text();
    form.Edit2->setText(QString());
    form.Memo3->Clear();

    inject(c);
    if (c.press == Press::KitConnect)
        form.Button1Click(form.Button1);
    // The action after it, when the window offers it.
    if (form.Button2->isEnabled())
        form.Button2Click(form.Button2);

    EXPECT_EQ(form.Memo3->Lines(), expectedLog(c));
    EXPECT_TRUE(shows(form.Image7, c.kitTick ? form.Image2 : form.Image3));
    EXPECT_EQ(form.Button2->isEnabled(), c.kitTick);
    if (!c.kitTick) {
        EXPECT_EQ(form.StatusLine->text(), KitNotResponding);
        EXPECT_FALSE(IsShown(form.Image8));
    } else if (c.encoderTick) {
        EXPECT_EQ(form.StatusLine->text(), "Kit connected. Encoder connected.");
        EXPECT_TRUE(shows(form.Image8, form.Image2));
        // What is shown is what the encoder holds.
        EXPECT_EQ(form.Edit2->text(), resolution);
    } else {
        EXPECT_EQ(form.StatusLine->text(), "Kit connected. The encoder does not answer: check its cable and supply, "
                                           "then press Connect.");
        EXPECT_TRUE(shows(form.Image8, form.Image3));
        EXPECT_FALSE(form.Panel1->isEnabled());
        EXPECT_TRUE(form.Edit2->text().isEmpty());
    }

    // One call only: the next "Connect" of both finds kit and encoder again.
    form.Memo3->Clear();
    form.Button1Click(form.Button1);
    form.Button2Click(form.Button2);
    EXPECT_TRUE(shows(form.Image7, form.Image2));
    EXPECT_TRUE(shows(form.Image8, form.Image2));
    EXPECT_EQ(form.Edit2->text(), resolution);
}

using bench::DriverOp;
const char *const SetUpFailed = "Error: I/O error using RN40_SPI_Initial";

INSTANTIATE_TEST_SUITE_P(
    Operations, BenchModeDriverFaultTest,
    ::testing::Values(
        // The kit's set-up: the bridge's preparation is one step.
        DriverFaultCase{"Reset", DriverOp::ResetDevice, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"QueueStatus", DriverOp::GetQueueStatus, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"Characters", DriverOp::SetChars, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"UsbParameters", DriverOp::SetUSBParameters, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"Timeouts", DriverOp::SetTimeouts, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"Latency", DriverOp::SetLatencyTimer, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"BitModeReset", DriverOp::SetBitMode, Inject::FailNext, 0, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"BitModeMpsse", DriverOp::SetBitMode, Inject::FailLater, 1, Press::KitConnect,
                        {SetUpFailed}, false, false},
        // The engine's synchronisation: a write and the read of its echo.
        DriverFaultCase{"SyncWrite", DriverOp::Write, Inject::FailNext, 0, Press::KitConnect,
                        {"Error: I/O error using synchronization MPSSE with command '0xAA'"}, false, false},
        DriverFaultCase{"SyncRead", DriverOp::Read, Inject::FailNext, 0, Press::KitConnect,
                        {"Error: I/O error using synchronization MPSSE with command '0xAA'"}, false, false},
        DriverFaultCase{"SyncReadTimedOut", DriverOp::Read, Inject::TimeOutNextRead, 0, Press::KitConnect,
                        {"No error using synchronization MPSSE with command '0xAA'"}, false, false},
        // The clock, its divisor and the loop-back after the synchronisation.
        DriverFaultCase{"ClockWrite", DriverOp::Write, Inject::FailLater, 2, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"DivisorWrite", DriverOp::Write, Inject::FailLater, 3, Press::KitConnect,
                        {SetUpFailed}, false, false},
        DriverFaultCase{"LoopBackWrite", DriverOp::Write, Inject::FailLater, 4, Press::KitConnect,
                        {SetUpFailed}, false, false},
        // The kit's handle from the last connection cannot be closed: the
        // failure is told, and the kit opened and set up anew serves.
        DriverFaultCase{"Close", DriverOp::Close, Inject::FailNext, 0, Press::KitConnect,
                        {"Error: I/O error using FT_Close"}, true, true},
        // The encoder's connection: its frame, its reply, the buffers' purge.
        DriverFaultCase{"FrameWrite", DriverOp::Write, Inject::FailNext, 0, Press::EncoderConnect,
                        {"Error: I/O error using SPI_WriteBytes"}, true, false},
        DriverFaultCase{"ReplyRead", DriverOp::Read, Inject::FailNext, 0, Press::EncoderConnect,
                        {"Error: I/O error using SPI_ReadBytes"}, true, false},
        DriverFaultCase{"ReplyTimedOut", DriverOp::Read, Inject::TimeOutNextRead, 0, Press::EncoderConnect,
                        {"No error using SPI_ReadBytes"}, true, false},
        DriverFaultCase{"Purge", DriverOp::Purge, Inject::FailNext, 0, Press::EncoderConnect,
                        {"Error: I/O error using FT_Purge"}, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

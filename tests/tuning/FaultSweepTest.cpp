// Every action of the configuration page under every fault the bench can
// inject, struck at the first, middle or last transaction of the action. Each
// case checks what the page shows and the log file holds against what the
// encoder really holds and answered, then clears the fault and runs the action
// again, which must go through. All cases run in this one process, each on a
// bench, encoder and window of its own; the tool's program-wide state carries
// over from case to case as it would from encoder to encoder on the desk.
#include "tests/tuning/TuningFaultSweep.h"

#include <gtest/gtest.h>

#include <QFile>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace tuning_sweep;

TEST(TuningFaultSweep, EveryActionUnderEveryFaultShowsOnlyWhatTheEncoderHolds)
{
    SetLocalTimeSource(FixedLocalTime);
    const Action actions[] = {Action::Configure, Action::Calibrate, Action::ReadOut};
    const Fault faults[] = {Fault::DriverWriteError,    Fault::DriverReadError, Fault::ShortRead,
                            Fault::EmptyRead,           Fault::NoEncoder,       Fault::BusyMicrocontroller,
                            Fault::DistortedReply,      Fault::LateReply,       Fault::IgnoresWrites,
                            Fault::ForgetsAtPowerCycle, Fault::NeverSettles};
    const Strike strikes[] = {Strike::First, Strike::Middle, Strike::Last};

    int caseNumber = 0;
    int tried = 0;
    int held = 0;
    for (const Action action : actions) {
        const ActionSize size = Measure(action);
        ASSERT_GT(size.frames, 0u) << ActionName(action);
        for (const Fault fault : faults) {
            for (const Strike strike : strikes) {
                ++caseNumber;
                const std::string name = std::string(ActionName(action)) + " / " + FaultName(fault) + " / " +
                                         StrikeName(strike);
                Findings findings;
                {
                    SweepBench desk(caseNumber);
                    Inject(desk, fault, strike, size);

                    CalibrationOutcome outcome;
                    switch (action) {
                    case Action::Configure:
                        RunConfiguration(desk);
                        CheckConfiguration(desk, findings);
                        break;
                    case Action::Calibrate:
                        outcome = RunCalibration(size.calibrationTicks + 60);
                        CheckCalibration(desk, outcome, findings);
                        break;
                    case Action::ReadOut:
                        RunReadOut();
                        CheckReadOut(desk, findings);
                        break;
                    }

                    // The fault gone, the action goes through as if it had never been.
                    Clear(desk, fault, strike);
                    desk.log.clear();
                    Form1->Memo3->Clear();
                    switch (action) {
                    case Action::Configure:
                        RunConfiguration(desk);
                        findings.require(Memo3().back() == "Taratura attivata" && SetHeldByEncoder(*desk.encoder),
                                         "after the fault the configuration did not go through: " + Memo3().back());
                        break;
                    case Action::Calibrate: {
                        QFile::remove(QString::fromLatin1(CalibrationLogFileName));
                        QFile file(QString::fromLatin1(CalibrationLogFileName));
                        if (file.open(QIODevice::WriteOnly))
                            file.close();
                        outcome = RunCalibration(size.calibrationTicks + 5);
                        findings.require(outcome.concluded && outcome.serialFieldEmpty,
                                         "after the fault the calibration did not conclude afresh");
                        findings.require(desk.logFile() == ExpectedRecord(*desk.encoder),
                                         "after the fault the record is not the encoder's values: " + desk.logFile());
                        break;
                    }
                    case Action::ReadOut: {
                        RunReadOut();
                        const std::vector<RegisterLine> lines = RegisterLines(Memo3());
                        findings.require(lines.size() == 38u, "after the fault the read-out is not complete");
                        CheckReadOut(desk, findings);
                        break;
                    }
                    }
                }
                ++tried;
                if (findings.held())
                    ++held;
                else
                    ADD_FAILURE() << name << findings.text();
            }
        }
    }
    SetLocalTimeSource({});
    std::cout << "tuning fault sweep: " << tried << " cases tried, " << held << " held" << std::endl;
}

} // namespace

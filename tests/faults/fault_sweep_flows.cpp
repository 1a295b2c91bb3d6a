// The series run (one encoder through connection, the service build's
// configuration and calibration where it has them, the set, the verdict and
// the record) and the command line (`--cli apply`, `--cli read`, in process)
// under every fault the bench can inject, striking at the first, a middle or
// the last transaction, or at each one in turn. Each case checks what the user
// is told against what the encoder really holds:
//   - PASS or exit 0 only when the encoder holds the whole set (a read prints
//     exactly what the encoder holds);
//   - FAIL or a non-zero exit always with words: the reason, standard error;
//   - a failed driver step leaves a line in the message log;
//   - the series stores one record per encoder with the verdict shown, and a
//     success's record or report gives every parameter as read back and ok;
//   - nothing the encoder keeps is other than before or than the flow meant;
//   - every run reaches its verdict.
#include "window/MessageLog.h"
#include "tuning/Tuning.h"
#include "records/RecordStore.h"
#include "sets/ParameterSet.h"
#include "sets/SetApply.h"
#include "series/SeriesWindow.h"
#include "app/CommandLine.h"
#include "tests/faults/FaultSweepBench.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace faultsweep;

enum class Flow { Series, CommandLineApply, CommandLineRead };

const char *FlowName(Flow flow)
{
    switch (flow) {
    case Flow::Series: return "series";
    case Flow::CommandLineApply: return "--cli apply";
    case Flow::CommandLineRead: return "--cli read";
    }
    return "?";
}

// What the user was told at the end of a flow, and what it kept.
struct FlowEnd {
    bool ended = false;    // the run reached a verdict
    bool success = false;  // PASS, or exit 0
    QString words;         // FAIL's reason, or standard error
    QString output;        // standard output
    // The parameters the record or report does not give as read back and
    // as wanted.
    QString rowsNotOk;
    std::string recordProblem;  // how the record disagrees with the verdict
    bool logEmpty = true;       // the main page's message log, where it exists
};

// Polls of the series window a run may take before it counts as never ending:
// the configuration's steps and the calibration's 60 s limit fit well within.
constexpr int SeriesPollBound = 2000;

class FlowFaultSweep : public FaultSweepBench {
protected:
    FlowFaultSweep()
    {
        previousDirectory = QDir::currentPath();
        // The calibration log file of the service build's series goes here.
        if (workDirectory.isValid())
            QDir::setCurrent(workDirectory.path());
        QFile log(QString::fromLatin1(CalibrationLogFileName));
        if (log.open(QIODevice::WriteOnly))
            log.close();
    }
    ~FlowFaultSweep() override
    {
        endFlowCase();
        QDir::setCurrent(previousDirectory);
    }

    // A fresh encoder reporting an error, as the main page's sweep has it.
    void startFlowCase()
    {
        ResetProgramState();
        bench.faults().clear();
        attachEncoder();
        if (family == Family::Line)
            line->setErrorWords(0x0001, 0x0000);
        else
            reg->poke(23, 0x04);
    }

    // The main page started on the case's family, as the technician has it.
    void startWindow()
    {
        CreateForm1();
        if (ToolVariant && family == Family::Line)
            Form1->ComboBox1->SetItemIndex(0);
    }

    void endFlowCase()
    {
        seriesWindow.reset();
        if (Form1 != nullptr)
            DestroyForm1();
        bench.faults().clear();
        detachEncoder();
        line.reset();
        reg.reset();
    }

    // The set the flows put on the encoder: its own set-up with several
    // parameters changed, so the flow writes each kind of step.
    void writeSetFile()
    {
        startFlowCase();
        startWindow();
        Form1->Button2Click(Form1->Button2);
        const SetFromReadingResult read = ReadSetFromEncoder();
        endFlowCase();
        ASSERT_TRUE(read.set) << read.error.toStdString();
        ParameterSet set = *read.set;
        set.name = QStringLiteral("sweep");
        set.directionStandard = !set.directionStandard;
        if (family == Family::Line) {
            set.resolution = 2048;
            set.maxSpeedEntry = 0;
        } else {
            set.resolution = 1000;
            set.indexLengthDegrees = 180;
            set.outputCircuit = 1;
            set.maxSpeedEntry = 1;
        }
        setFile = workDirectory.filePath(family == Family::Line ? QStringLiteral("line.json")
                                                                 : QStringLiteral("register.json"));
        QFile file(setFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray text = SerialiseParameterSet(set);
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        wanted = set;
    }

    // --- the series ----------------------------------------------------------

    // Up to the serial: the window started, the series waiting for it.
    void prepareSeries()
    {
        startWindow();
        seriesWindow = std::make_unique<SeriesWindow>(store);
        ASSERT_TRUE(seriesWindow->loadSet(setFile));
        seriesWindow->startButton->click();
        ASSERT_EQ(seriesWindow->run.state(), SeriesState::WaitingForSerial)
            << seriesWindow->stepLabel->text().toStdString();
    }

    // The serial scanned, then the window's poll timer, the page's timers and
    // the operator's answers to the power-cycle prompts, until the verdict.
    FlowEnd runSeries()
    {
        const QString serialNumber = QString::number(10000000 + ++serialsUsed);
        seriesWindow->serialEdit->setText(serialNumber);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(seriesWindow->serialEdit, &enter);
        SeriesRun &run = seriesWindow->run;
        for (int poll = 0; poll < SeriesPollBound && run.state() != SeriesState::WaitingForSwap; ++poll) {
            if (run.waitsForPowerCycle()) {
                bench.powerCycleEncoders();
                seriesWindow->powerCycledButton->click();
            } else if (Form1->Timer3->Enabled()) {
                Form1->Timer3Timer(Form1->Timer3);
            } else if (Form1->Timer2->Enabled()) {
                Form1->Timer2Timer(Form1->Timer2);
            }
            run.poll();
        }
        FlowEnd end;
        end.ended = run.state() == SeriesState::WaitingForSwap;
        end.logEmpty = Form1->Memo3->Lines().isEmpty();
        if (!end.ended)
            return end;
        const QString verdict = seriesWindow->verdictLabel->text();
        end.success = verdict == QStringLiteral("PASS");
        const QString reason = seriesWindow->reasonLabel->text();
        end.words = reason.startsWith(serialNumber + QStringLiteral(": ")) ? reason.mid(serialNumber.size() + 2)
                                                                            : QString();
        if (!end.success && verdict != QStringLiteral("FAIL"))
            end.recordProblem = "the verdict shows \"" + verdict.toStdString() + "\"";

        QString error;
        RecordFilter filter;
        filter.serialNumber = serialNumber;
        const std::optional<QList<ProductionRecord>> records = store.latest(filter, 0, &error);
        if (!records || records->size() != 1) {
            end.recordProblem = records ? std::to_string(records->size()) + " records" : error.toStdString();
            return end;
        }
        const ProductionRecord &record = records->front();
        if (record.result != QString::fromLatin1(end.success ? ResultPass : ResultFail))
            end.recordProblem = "the record says " + record.result.toStdString() + ", the window " + verdict.toStdString();
        // A row the encoder held before the apply reads "already set": as good as "ok".
        for (const ParameterOutcome &parameter : record.parameters)
            if (!parameter.readBack ||
                (parameter.result != QStringLiteral("ok") && parameter.result != QStringLiteral("already set")))
                end.rowsNotOk += parameter.name + QLatin1Char(' ');
        return end;
    }

    // --- the command line ----------------------------------------------------

    CommandLineResult runCommandLine(Flow flow)
    {
        logLinesBefore = MessageLogHistory().size();
        const QStringList arguments = flow == Flow::CommandLineApply
                                          ? QStringList{"--cli", "apply", setFile, "--json"}
                                          : QStringList{"--cli", "read"};
        const CommandLineParse parse = ParseCommandLine(arguments);
        EXPECT_TRUE(parse.request) << parse.error.toStdString();
        return parse.request ? RunCommand(*parse.request) : CommandLineResult{ExitUsage, {}, parse.error};
    }

    FlowEnd endOfCommandLine(Flow flow, const CommandLineResult &result)
    {
        FlowEnd end;
        end.ended = true;
        end.success = result.exitCode == ExitDone;
        // The message log's lines go to standard error as they come.
        end.words = (MessageLogHistory().mid(logLinesBefore).join(QLatin1Char('\n')) + result.err).trimmed();
        end.output = result.out;
        if (flow != Flow::CommandLineApply || result.out.isEmpty())
            return end;
        const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
        if (report.value(QStringLiteral("applied")).toBool() != end.success)
            end.recordProblem = "the report's \"applied\" disagrees with the exit code";
        for (const QJsonValue &row : report.value(QStringLiteral("rows")).toArray()) {
            const QJsonObject object = row.toObject();
            if (!object.value(QStringLiteral("readBackText")).isString() || !object.value(QStringLiteral("ok")).toBool())
                end.rowsNotOk += object.value(QStringLiteral("parameter")).toString() + QLatin1Char(' ');
        }
        return end;
    }

    // --- one case ------------------------------------------------------------

    // Starts the case up to where its transactions are counted.
    void prepare(Flow flow)
    {
        startFlowCase();
        if (flow == Flow::Series)
            prepareSeries();
        bench.callLog().clear();
        decoded.clear();
    }

    FlowEnd runFlow(Flow flow)
    {
        if (flow == Flow::Series)
            return runSeries();
        return endOfCommandLine(flow, runCommandLine(flow));
    }

    struct FlowDryRun : Positions {
        Written written;
        Truth before, after;
        QString output;
    };

    FlowDryRun dryRun(Flow flow)
    {
        FlowDryRun dry;
        prepare(flow);
        dry.before = truth();
        const FlowEnd end = runFlow(flow);
        dry.after = truth();
        static_cast<Positions &>(dry) = positionsSoFar();
        dry.written = writtenValues();
        dry.output = end.output;
        const std::vector<std::string> quiet = decoded.quietViolations();
        const std::vector<std::string> timing = decoded.violations();
        endFlowCase();
        EXPECT_TRUE(end.ended && end.success) << FlowName(flow) << ": no success without a fault: "
                                              << end.words.toStdString() << end.recordProblem;
        EXPECT_EQ(quiet, std::vector<std::string>{}) << FlowName(flow) << ": inside a quiet window";
        EXPECT_EQ(timing, std::vector<std::string>{}) << FlowName(flow) << ": two-wire timing";
        return dry;
    }

    std::string runCase(Flow flow, const FlowDryRun &dry, Fault fault, Strike strike)
    {
        Truth intended;
        for (const auto &[key, value] : dry.after)
            if (value != dry.before.at(key))
                intended[key] = value;
        const std::vector<int> targetList = targets(intended);

        prepare(flow);
        encoderFaultStruck = false;
        readsBeforeEncoderFault = 0;
        eventsBeforeEncoderFault = 0;
        const Truth before = truth();
        inject(fault, strike, dry, targetList, false);
        const FlowEnd end = runFlow(flow);
        const bool stepFailed = driverStepFailed();
        const Truth after = truth();
        std::string broken;

        if (!end.ended)
            broken += " the run never reached a verdict;";
        if (const std::string foreign = Foreign(before, after, intended, dry.written); !foreign.empty())
            broken += " encoder holds " + foreign + ";";
        if (end.success && flow != Flow::CommandLineRead) {
            if (const std::string missing = Missing(after, intended); !missing.empty())
                broken += std::string(flow == Flow::Series ? " PASS" : " exit 0") + " while " + missing + ";";
        }
        if (end.success && flow == Flow::CommandLineRead && end.output != dry.output)
            broken += " exit 0 with a set the encoder does not hold: " + end.output.toStdString() + ";";
        if (end.ended && !end.success && end.words.isEmpty())
            broken += flow == Flow::Series ? " FAIL with no reason;" : " a non-zero exit and nothing on standard error;";
        if (flow == Flow::Series && stepFailed && end.logEmpty)
            broken += " a driver step failed and the log says nothing;";
        if (!end.recordProblem.empty())
            broken += " " + end.recordProblem + ";";
        if (end.success && !end.rowsNotOk.isEmpty())
            broken += " a success whose record has rows not ok: " + end.rowsNotOk.toStdString() + ";";
        clearFault(targetList);
        endFlowCase();
        return broken;
    }

    std::vector<Strike> strikesFor(Fault fault, const FlowDryRun &dry) const
    {
        if (!everyPosition)
            return {FirstStrike, MiddleStrike, LastStrike};
        const std::size_t count = StrikesAtARead(fault) ? dry.reads : dry.transactionWrites.size();
        std::vector<Strike> strikes;
        for (std::uint32_t position = 0; position < std::max<std::size_t>(count, 1); ++position)
            strikes.push_back({Strike::Kind::Position, position});
        return strikes;
    }

    void sweep(Flow flow)
    {
        writeSetFile();
        if (flow == Flow::Series) {
            QString error;
            ASSERT_TRUE(store.open(&error)) << error.toStdString();
        }
        const FlowDryRun dry = dryRun(flow);
        int tried = 0;
        int held = 0;
        for (Fault fault : FaultsOf(family)) {
            for (Strike strike : strikesFor(fault, dry)) {
                ++tried;
                const std::string broken = runCase(flow, dry, fault, strike);
                if (broken.empty())
                    ++held;
                else
                    ADD_FAILURE() << FlowName(flow) << " / " << FaultName(fault) << " / " << StrikeName(strike)
                                  << " transaction:" << broken;
            }
        }
        std::printf("fault sweep%s, %s, %s, %s family (%zu transactions, %u reads): %d cases tried, %d held\n",
                    everyPosition ? " at every position" : "", BuildName(), FlowName(flow),
                    family == Family::Line ? "line" : "register", dry.transactionWrites.size(), dry.reads, tried, held);
    }

    // Every series case stores a record: in memory-backed storage where the
    // machine has it, the disk's syncs would take most of the sweep's time.
    static QString WorkDirectoryTemplate()
    {
        const QFileInfo shared(QStringLiteral("/dev/shm"));
        return (shared.isDir() && shared.isWritable() ? shared.filePath() : QDir::tempPath()) +
               QStringLiteral("/encoder-fault-sweep-XXXXXX");
    }

    QTemporaryDir workDirectory{WorkDirectoryTemplate()};
    QString previousDirectory;
    QString setFile;
    ParameterSet wanted;
    RecordStore store{workDirectory.filePath(QStringLiteral("records.sqlite"))};
    std::unique_ptr<SeriesWindow> seriesWindow;
    int serialsUsed = 0;
    qsizetype logLinesBefore = 0;
};

struct FlowSweepCase {
    Flow flow;
    Family family;
};

std::string FlowSweepCaseName(const testing::TestParamInfo<FlowSweepCase> &info)
{
    const std::string flow = info.param.flow == Flow::Series             ? "Series"
                             : info.param.flow == Flow::CommandLineApply ? "CommandLineApply"
                                                                         : "CommandLineRead";
    return flow + (info.param.family == Family::Line ? "Line" : "Register");
}

class FlowFaultSweepCase : public FlowFaultSweep, public testing::WithParamInterface<FlowSweepCase> {
protected:
    void runSweep(bool atEveryPosition)
    {
        if (GetParam().family == Family::Register && !ToolVariant)
            GTEST_SKIP() << "the register family is offered by the programming-tool build only";
        allowBusMessFromInjectedFault("every driver call of the flow fails in turn: transactions are cut short");
        family = GetParam().family;
        everyPosition = atEveryPosition;
        sweep(GetParam().flow);
    }
};

TEST_P(FlowFaultSweepCase, StaysTruthful) { runSweep(false); }

// Every transaction struck in turn: run by CI under its own label.
TEST_P(FlowFaultSweepCase, EveryPositionStaysTruthful)
{
    if (!EveryPositionAsked())
        GTEST_SKIP() << "run by its own CTest label";
    runSweep(true);
}

INSTANTIATE_TEST_SUITE_P(Flows, FlowFaultSweepCase,
                         testing::Values(FlowSweepCase{Flow::Series, Family::Line},
                                         FlowSweepCase{Flow::Series, Family::Register},
                                         FlowSweepCase{Flow::CommandLineApply, Family::Line},
                                         FlowSweepCase{Flow::CommandLineApply, Family::Register},
                                         FlowSweepCase{Flow::CommandLineRead, Family::Line},
                                         FlowSweepCase{Flow::CommandLineRead, Family::Register}),
                         FlowSweepCaseName);

} // namespace

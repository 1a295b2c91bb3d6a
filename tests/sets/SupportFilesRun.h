#pragma once
// A set applied through the command line with the driver traffic recorded
// and the pins traced, as support asks for a scripted run: what the recording
// shows of the reply sampling. Shared by the line (delivered) and register
// (tool) tests.
#include "app/CommandLine.h"
#include "kit/RecordingDriver.h"
#include "kit/RecordingFormat.h"
#include "sets/ParameterSet.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

struct RecordedSampling {
    int samplingWrites = 0;                  // writes whose bytes the next read brings back
    std::vector<std::string> notStartingWithClockIn;  // their hex, when a pin command comes first
};

// Every write followed by a read (queue queries aside) clocks in what that
// read brings back; the set-up's bad-command echoes are not sampling.
inline RecordedSampling SamplingOf(const std::string &recordingPath)
{
    std::ifstream in(recordingPath);
    std::vector<RecordLine> lines;
    for (std::string text; std::getline(in, text);)
        if (std::optional<RecordLine> line = ParseRecordLine(text))
            lines.push_back(*line);
    RecordedSampling sampling;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].operation != "W" || lines[i].fields.size() < 2)
            continue;
        std::size_t next = i + 1;
        while (next < lines.size() && lines[next].operation == "queue")
            ++next;
        const std::string &hex = lines[i].fields[1];
        if (next == lines.size() || lines[next].operation != "R" || hex == "AA" || hex == "AB")
            continue;
        ++sampling.samplingWrites;
        if (hex.rfind("20", 0) != 0)
            sampling.notStartingWithClockIn.push_back(hex.substr(0, 12));
    }
    return sampling;
}

// Applies `set` with `--cli apply` (recorded, traced) on the test's bench.
inline CommandLineResult ApplyRecordedAndTraced(bench::Bench &bench, const ParameterSet &set,
                                                const QTemporaryDir &folder)
{
    const QString setPath = folder.filePath(QStringLiteral("set.json"));
    QFile file(setPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(SerialiseParameterSet(set));
    file.close();
    const QString recording = folder.filePath(QStringLiteral("kit.rec"));
    const QString trace = folder.filePath(QStringLiteral("pins.vcd"));
    const CommandLineParse parse = ParseCommandLine({QStringLiteral("--cli"), QStringLiteral("apply"), setPath,
                                                     QStringLiteral("--bench"), QStringLiteral("--record"), recording,
                                                     QStringLiteral("--trace"), trace});
    EXPECT_TRUE(parse.request) << parse.error.toStdString();
    if (!parse.request)
        return {ExitUsage, {}, parse.error};
    EXPECT_EQ(parse.request->recordFile, recording);
    EXPECT_EQ(parse.request->traceFile, trace);
    // The program puts the recording around the driver in place and opens
    // the first kit's trace; here the test's bench is that driver.
    std::string error;
    EXPECT_TRUE(StartTrafficRecording(recording.toStdString(), &error)) << error;
    EXPECT_TRUE(bench.openTrace(trace.toStdString()));
    const CommandLineResult result = RunCommand(*parse.request);
    EXPECT_TRUE(StopTrafficRecording(&error)) << error;
    EXPECT_TRUE(bench.closeTrace());
    return result;
}

// What the run must leave: done, a recording whose every reply sampling starts
// with its clock-ins, a pin trace, and no transaction in a quiet window.
inline void ExpectRecordedTracedAndInContract(const CommandLineResult &result, const QTemporaryDir &folder,
                                              const bench::DecodedLog &decoded)
{
    EXPECT_EQ(result.exitCode, ExitDone) << result.out.toStdString() << result.err.toStdString();
    const RecordedSampling sampling = SamplingOf(folder.filePath(QStringLiteral("kit.rec")).toStdString());
    EXPECT_GT(sampling.samplingWrites, 20);
    EXPECT_EQ(sampling.notStartingWithClockIn, std::vector<std::string>{});
    EXPECT_EQ(decoded.quietViolations(), std::vector<std::string>{});
    EXPECT_GT(QFileInfo(folder.filePath(QStringLiteral("pins.vcd"))).size(), 0);
}

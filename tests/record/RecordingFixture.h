#pragma once
// The tool on the bench with its driver traffic recorded: the recording
// wrapper sits around the bench's driver and counts time on the bench clock.
#include "kit/RecordingDriver.h"
#include "kit/Kit.h"
#include "kit/Mpsse.h"
#include "tests/support/KitOpening.h"
#include "tests/support/ToolFixture.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

class RecordingFixture : public ToolFixture {
protected:
    RecordingFixture()
        : benchDriver_(&Driver()),
          recorder_(std::make_unique<TrafficRecordingDriver>(*benchDriver_, recording_,
                                                             [this] { return bench.now(); }))
    {
        InstallDriver(recorder_.get());
    }
    ~RecordingFixture() override
    {
        if (Form1 != nullptr)
            DestroyForm1();
        InstallDriver(benchDriver_);
    }

    // The records so far (comments left out).
    std::vector<RecordLine> records() const
    {
        std::vector<RecordLine> lines;
        std::istringstream text(recording_.str());
        std::string line;
        while (std::getline(text, line)) {
            if (std::optional<RecordLine> record = ParseRecordLine(line))
                lines.push_back(std::move(*record));
        }
        return lines;
    }
    std::vector<RecordLine> recordsOf(const std::string &operation) const
    {
        std::vector<RecordLine> lines;
        for (RecordLine &line : records()) {
            if (line.operation == operation)
                lines.push_back(std::move(line));
        }
        return lines;
    }
    std::string recordingText() const { return recording_.str(); }

    // Lists, opens kit 0 and sets it up, as the tool's discovery does.
    void openKit(int clockGrade)
    {
        OpenFirstKit(clockGrade);
    }

private:
    UsbBridgeDriver *benchDriver_;
    std::ostringstream recording_;
    std::unique_ptr<TrafficRecordingDriver> recorder_;
};

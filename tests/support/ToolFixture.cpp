#include "tests/support/ToolFixture.h"

#include "kit/Kit.h"
#include "params/Params.h"

#include <algorithm>
#include <sstream>
#include <memory>

ToolFixture::~ToolFixture()
{
    // The window closes its kit devices through the bench's driver, so it goes first.
    if (Form1 != nullptr)
        DestroyForm1();
    // Commands the kits still hold run now, while the log the encoders write into is alive.
    for (std::size_t index = 0; index < bench.kitCount(); ++index)
        bench.kit(index).settle();
    // Every run of the tool keeps the bus timing a real target needs, unless
    // the test cut a transaction short on purpose or provokes violations.
    if (busHygieneChecked() && !busViolationsExpected) {
        EXPECT_EQ(decodedLog.violations(), std::vector<std::string>{}) << "two-wire timing violations";
    }
    // Nor does it begin a transaction while the encoder stores or settles.
    if (busHygieneChecked() && !quietViolationsExpected) {
        EXPECT_EQ(decodedLog.quietViolations(), std::vector<std::string>{})
            << "transactions inside the encoder's quiet windows";
    }
    // The next test in this process starts with no kit and no encoder connected.
    KitConnected = false;
    FamilyLineRotary = false;
    FamilyRegister = false;
    EncoderAnswered = false;
}

bench::LineEncoder &ToolFixture::attachLineEncoder(std::size_t kitIndex)
{
    auto encoder = std::make_unique<bench::LineEncoder>(&decodedLog);
    lineEncoder = encoder.get();
    wires(kitIndex).attach(std::move(encoder), now());
    return *lineEncoder;
}

bench::RegisterEncoder &ToolFixture::attachRegisterEncoder(std::size_t kitIndex)
{
    auto encoder = std::make_unique<bench::RegisterEncoder>(&decodedLog);
    registerEncoder = encoder.get();
    wires(kitIndex).attach(std::move(encoder), now());
    return *registerEncoder;
}

TForm1 &ToolFixture::startTool()
{
    CreateForm1();
    return *Form1;
}

TForm1 &ToolFixture::startAndConnect()
{
    startTool();
    Form1->Button2Click(Form1->Button2);
    return *Form1;
}

std::vector<std::string> ToolFixture::decodedWrites() const
{
    std::vector<std::string> writes;
    for (const std::string &line : decodedLog.lines()) {
        const bool lineWrite = line.rfind("W ", 0) == 0;
        // A bus transaction to the write address carrying more than the
        // register pointer writes data ("S A0+ 11+ 55+"); transactions with no
        // stop before them open with a repeated start ("Sr A0+ 11+ 55+").
        const std::size_t address = line.rfind("S A0", 0) == 0 ? 2 : line.rfind("Sr A0", 0) == 0 ? 3 : 0;
        const bool busWrite = address != 0 && std::count(line.begin() + address, line.end(), ' ') >= 2;
        if (lineWrite || busWrite)
            writes.push_back(line);
    }
    return writes;
}

std::vector<std::string> ToolFixture::decodedRegisterWrites(bool markStop) const
{
    std::vector<std::string> writes;
    for (const std::string &line : decodedLog.lines()) {
        std::istringstream tokens(line);
        std::string start, address, reg, value, stop;
        tokens >> start >> address >> reg >> value >> stop;
        if (address == "A0+" && !value.empty() && value != "P")
            writes.push_back(reg.substr(0, 2) + "=" + value.substr(0, 2) + (markStop && stop == "P" ? " P" : ""));
    }
    return writes;
}

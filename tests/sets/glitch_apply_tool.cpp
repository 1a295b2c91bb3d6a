// `--cli apply` of a register-family set while the encoder resets in the
// middle of a read of a register the changes are built from: the exit code is
// 0 only for an encoder that keeps the whole set, and nothing the encoder
// keeps was made from the released line's 0xFF.
#include "app/CommandLine.h"
#include "sets/ParameterSet.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class GlitchedApply : public ToolFixture {
protected:
    CommandLineResult apply()
    {
        const CommandLineParse parse = ParseCommandLine({"--cli", "apply", file});
        EXPECT_TRUE(parse.request) << parse.error.toStdString();
        return parse.request ? RunCommand(*parse.request) : CommandLineResult{ExitUsage, {}, parse.error};
    }

    void writeSet()
    {
        ParameterSet set;
        set.family = SetFamily::Register;
        set.resolution = 1000;
        set.directionStandard = false;
        set.indexLengthDegrees = 180;
        set.outputCircuit = 1;
        set.maxSpeedEntry = 1;
        file = folder.filePath(QStringLiteral("set.json"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(SerialiseParameterSet(set));
    }

    std::map<int, int> stored() const
    {
        std::map<int, int> held;
        for (int reg = 0; reg <= 22; ++reg)
            if (reg <= 17 || reg == 22)
                held[reg] = encoder.storedRegister(static_cast<std::uint8_t>(reg));
        return held;
    }

    // The ordinals among all reads of those reading register 7, 14 or 17:
    // the bytes the changes are composed from.
    std::vector<std::uint32_t> composingReads() const
    {
        std::vector<std::uint32_t> out;
        std::uint32_t ordinal = 0;
        std::string previous;
        for (const std::string &line : decoded()) {
            if (line.rfind("Sr A1+", 0) == 0 || line.rfind("S A1+", 0) == 0) {
                if (previous.find("A0+ 07+") != std::string::npos || previous.find("A0+ 0E+") != std::string::npos ||
                    previous.find("A0+ 11+") != std::string::npos)
                    out.push_back(ordinal);
                ++ordinal;
            }
            previous = line;
        }
        return out;
    }

    QTemporaryDir folder;
    QString file;
    bench::RegisterEncoder &encoder = attachRegisterEncoder();
};

TEST_F(GlitchedApply, EndsWithZeroOnlyForAnEncoderThatKeepsTheSetAndWritesNothingMadeOfTheReleasedLine)
{
    writeSet();
    const std::map<int, int> before = stored();
    ASSERT_EQ(apply().exitCode, ExitDone);
    const std::map<int, int> meant = stored();
    std::map<std::string, std::set<std::string>> writtenUnfaulted;
    for (const std::string &w : decodedRegisterWrites())
        writtenUnfaulted[w.substr(0, 2)].insert(w.substr(3, 2));
    const std::vector<std::uint32_t> strikes = composingReads();
    ASSERT_GE(strikes.size(), 10u);

    for (std::uint32_t strike : strikes) {
        SCOPED_TRACE("read " + std::to_string(strike) + " cut short");
        encoder.resetDuringRead(std::nullopt);
        encoder.restoreFactory();
        clearDecoded();
        encoder.resetDuringRead(strike);
        const CommandLineResult result = apply();
        const std::map<int, int> after = stored();

        // The factory encoder and the set have 0 in the low four bits of 7,
        // 14 and 17, bits every change keeps as read: set, they came from 0xFF.
        for (const std::string &w : decodedRegisterWrites()) {
            const bool composed = w.rfind("07=", 0) == 0 || w.rfind("0E=", 0) == 0 || w.rfind("11=", 0) == 0;
            EXPECT_FALSE(composed && w[4] == 'F') << "wrote " << w;
        }
        // A set stopped half-way may leave a step's byte (steps go on after
        // one that failed), but no other.
        for (const auto &[reg, value] : after) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", value);
            char name[3];
            std::snprintf(name, sizeof name, "%02X", reg);
            EXPECT_TRUE(value == before.at(reg) || value == meant.at(reg) || writtenUnfaulted[name].count(hex))
                << "register " << reg << " keeps " << value;
        }
        if (after == meant)
            continue;  // the change after the glitch made it whole, or a retry did
        EXPECT_EQ(result.exitCode, ExitFailed) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains("Not applied")) << result.out.toStdString();
    }
}

} // namespace

// Parameter set files: what is written, what is read back from it, and the
// message each kind of bad file gets (naming the field and what it allows).
#include "sets/ParameterSet.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace {

// Builds a line-family set that fills every field a line set holds and leaves the output circuit
// unset; each call builds a fresh value, so a round trip compares the parsed set against one built
// independently.
ParameterSet LineSet()
{
    ParameterSet set;
    set.family = SetFamily::Line;
    set.name = QStringLiteral("Line 1024");
    // The guillemets put characters outside ASCII in the note, so the round trip also shows that
    // such text survives the file.
    set.note = QStringLiteral("For the conveyor, « inverted »");
    set.resolution = 1024;
    set.directionStandard = false;
    set.indexLengthDegrees = 180;
    set.indexPosition = 3348;
    set.maxSpeedEntry = 1;
    return set;
}

// Builds a register-family set with an output circuit and no index position; the file test below
// checks both by the presence and absence of those keys.
ParameterSet RegisterSet()
{
    ParameterSet set;
    set.family = SetFamily::Register;
    set.resolution = 4096;
    set.directionStandard = true;
    set.indexLengthDegrees = 90;
    set.outputCircuit = 1;
    set.maxSpeedEntry = 2;
    return set;
}

TEST(SetFileTest, ALineSetReadsBackAsWritten)
{
    const QByteArray text = SerialiseParameterSet(LineSet());
    // The false flag refuses the register family, but a line set is still accepted, so this round
    // trip needs nothing beyond the line family.
    const SetParseResult parsed = ParseParameterSet(text, false);
    ASSERT_TRUE(parsed.set) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.set, LineSet());
}

TEST(SetFileTest, ARegisterSetReadsBackAsWrittenWhereTheBuildReachesTheFamily)
{
    // Passes true because a false flag refuses family "register" (see the kit-build bad-file
    // case), which would stop this round trip before the comparison.
    const SetParseResult parsed = ParseParameterSet(SerialiseParameterSet(RegisterSet()), true);
    ASSERT_TRUE(parsed.set) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.set, RegisterSet());
}

TEST(SetFileTest, TheFileSpellsOutEveryValue)
{
    // Reads the written text back as plain JSON, without ParseParameterSet, so each key and its
    // spelled-out value are checked as they sit in the file.
    const QJsonObject object = QJsonDocument::fromJson(SerialiseParameterSet(LineSet())).object();
    EXPECT_EQ(object.value("kind").toString(), "encoder-setup parameter set");
    // The file is written as version 2, the newest version the parser accepts (the bad-version
    // cases allow 1 to 2).
    EXPECT_EQ(object.value("formatVersion").toInt(), 2);
    EXPECT_EQ(object.value("family").toString(), "line");
    EXPECT_EQ(object.value("resolution").toInt(), 1024);
    EXPECT_EQ(object.value("direction").toString(), "inverted");
    EXPECT_EQ(object.value("indexLength").toInt(), 180);
    EXPECT_EQ(object.value("indexPosition").toInt(), 3348);
    // The speed by value: entry 1 of the list for 1024 pulses, "12000rpm (204KHz)".
    EXPECT_EQ(object.value("maxSpeed").toInt(), 12000);
    // Version 2 names the speed by its value, so the entry index stays out of the file; a line set
    // writes no output circuit at all.
    EXPECT_FALSE(object.contains("maxSpeedEntry"));
    EXPECT_FALSE(object.contains("outputCircuit"));
    const QJsonObject registerObject = QJsonDocument::fromJson(SerialiseParameterSet(RegisterSet())).object();
    // Output circuit 1 is written by name; the bad-file cases allow only "5V" or "5-30V".
    EXPECT_EQ(registerObject.value("outputCircuit").toString(), "5-30V");
    EXPECT_FALSE(registerObject.contains("indexPosition"));
    // Entry 2 of the list for 4096 pulses is written as 9000.
    EXPECT_EQ(registerObject.value("maxSpeed").toInt(), 9000);
}

// --- bad files ---------------------------------------------------------------

struct BadFileCase {
    // One refused file per case: what names it in test output, registerAvailable is the flag given
    // to the parser, and message is the error wanted.
    const char *what;
    // Text that starts with a quote is merged into GoodLine or GoodRegister by WithField; text
    // that starts otherwise, such as "[1, 2]", is parsed as the whole file.
    const char *json;        // a line set with this change (or a whole file)
    bool registerAvailable;
    const char *message;     // the whole message, or its beginning when it ends in "..."
};

// Lets googletest name each parameter by its what text in test names and failure output instead of
// printing the struct's bytes.
void PrintTo(const BadFileCase &c, std::ostream *out) { *out << c.what; }

// Both good texts lack the closing brace, which WithField adds before parsing; they are version 1
// files, so they name the speed by maxSpeedEntry.
const char *const GoodLine = R"({"kind": "encoder-setup parameter set", "formatVersion": 1, "family": "line",
 "resolution": 1024, "direction": "standard", "indexLength": 90, "indexPosition": 0, "maxSpeedEntry": 1)";
const char *const GoodRegister = R"({"kind": "encoder-setup parameter set", "formatVersion": 1, "family": "register",
 "resolution": 4096, "direction": "standard", "indexLength": 90, "outputCircuit": "5V", "maxSpeedEntry": 2)";

// Replaces (or adds) one field of a good set's text.
QByteArray WithField(const char *good, const char *change)
{
    // Appends the missing brace and wraps the change in braces, so a change is a list of "key":
    // value pairs such as "\"resolution\": 0"; a text that is not valid JSON gives a document
    // whose object() is empty.
    QJsonObject object = QJsonDocument::fromJson(QByteArray(good) + "}").object();
    const QJsonObject changes = QJsonDocument::fromJson(QByteArray("{") + change + "}").object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null value removes the key, which is how a case makes a field missing; any other value
        // replaces or adds the key. For example "\"formatVersion\": 2, \"maxSpeedEntry\": null,
        // \"maxSpeed\": 6000" turns GoodLine into a version 2 file that names the speed by value
        // only.
        if (it.value().isNull())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    // Writes the merged object back out as text, so a case's change never depends on the good
    // text's spacing.
    return QJsonDocument(object).toJson();
}

class BadSetFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadSetFile, IsRefusedWithTheFieldAndWhatItAllows)
{
    const BadFileCase &c = GetParam();
    // Picks the base set by searching the change for the register family with exactly this
    // spacing; a change written as "\"family\":\"register\"" would be merged into GoodLine. An
    // empty text also goes through WithField and yields the good line set unchanged.
    const QByteArray json = QByteArray(c.json).startsWith('"') || QByteArray(c.json).isEmpty()
                                ? WithField(QByteArray(c.json).contains("\"family\": \"register\"") ? GoodRegister
                                                                                                     : GoodLine,
                                            c.json)
                                : QByteArray(c.json);
    const SetParseResult parsed = ParseParameterSet(json, c.registerAvailable);
    // Every case must be refused; a parsed set here means the check let a bad file through.
    EXPECT_FALSE(parsed.set);
    const QString expected = QString::fromUtf8(c.message);
    // A message ending in "..." is compared as a prefix after the three dots are chopped, for
    // messages whose tail is a long field list or the JSON parser's own wording.
    if (expected.endsWith("..."))
        EXPECT_TRUE(parsed.error.startsWith(expected.chopped(3))) << parsed.error.toStdString();
    else
        EXPECT_EQ(parsed.error, expected);
}

// The allowed part depends on the file's other fields: the resolution range on the family (up to
// 16384 for line, 65536 for register), the speed choices on the resolution (5859 or 12000 for 1024
// pulses, only 2250 for 65536), and whether maxSpeed or maxSpeedEntry is a field on formatVersion.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSetFile,
    ::testing::Values(
        BadFileCase{"not JSON", "resolution = 1024", true, "Not a parameter set: the file is not JSON (..."},
        BadFileCase{"a list", "[1, 2]", true, "Not a parameter set: kind must be \"encoder-setup parameter set\"."},
        BadFileCase{"another kind", "{\"kind\": \"recipe\"}", true,
                    "Not a parameter set: kind must be \"encoder-setup parameter set\"."},
        BadFileCase{"newer version", "\"formatVersion\": 3", true,
                    "formatVersion: 3 is newer than this tool reads; allowed: 1 to 2"},
        BadFileCase{"no version", "\"formatVersion\": null", true, "formatVersion: missing; allowed: 1 to 2"},
        BadFileCase{"fractional version", "\"formatVersion\": 0.5", true,
                    "formatVersion: 0.5 is not allowed; allowed: 1 to 2"},
        BadFileCase{"unknown field", "\"speed\": 3000", true,
                    "speed: not a field of a parameter set of version 1; allowed: kind, formatVersion, family, ..."},
        BadFileCase{"the speed by value in a version 1 file", "\"maxSpeed\": 12000", true,
                    "maxSpeed: not a field of a parameter set of version 1; allowed: ..."},
        BadFileCase{"the speed's entry in a version 2 file", "\"formatVersion\": 2, \"maxSpeed\": 12000", true,
                    "maxSpeedEntry: not a field of a parameter set of version 2; allowed: ..."},
        BadFileCase{"a speed the list does not offer",
                    "\"formatVersion\": 2, \"maxSpeedEntry\": null, \"maxSpeed\": 6000", true,
                    "maxSpeed: 6000 is not allowed; allowed: 5859 or 12000 (rpm, the list's choices for 1024 pulses)"},
        BadFileCase{"a register speed class the resolution does not offer",
                    "\"family\": \"register\", \"resolution\": 65536, \"formatVersion\": 2, "
                    "\"maxSpeedEntry\": null, \"maxSpeed\": 4500", true,
                    "maxSpeed: 4500 is not allowed; allowed: 2250 (rpm, the list's choices for 65536 pulses)"},
        BadFileCase{"no speed in a version 2 file", "\"formatVersion\": 2, \"maxSpeedEntry\": null", true,
                    "maxSpeed: missing; allowed: 5859 or 12000 (rpm, the list's choices for 1024 pulses)"},
        BadFileCase{"unknown family", "\"family\": \"rotary\"", true,
                    "family: \"rotary\" is not allowed; allowed: \"line\" or \"register\""},
        BadFileCase{"register family in the kit build", "\"family\": \"register\"", false,
                    "family: \"register\" is not allowed; allowed: \"line\""},
        BadFileCase{"name not a text", "\"name\": 5", true, "name: 5 is not allowed; allowed: a text"},
        BadFileCase{"no resolution", "\"resolution\": null", true,
                    "resolution: missing; allowed: 1 to 16384 pulses per revolution"},
        BadFileCase{"resolution 0", "\"resolution\": 0", true,
                    "resolution: 0 is not allowed; allowed: 1 to 16384 pulses per revolution"},
        BadFileCase{"line resolution above the range", "\"resolution\": 16385", true,
                    "resolution: 16385 is not allowed; allowed: 1 to 16384 pulses per revolution"},
        BadFileCase{"register resolution above the range",
                    "\"family\": \"register\", \"resolution\": 65537", true,
                    "resolution: 65537 is not allowed; allowed: 1 to 65536 pulses per revolution"},
        BadFileCase{"resolution as text", "\"resolution\": \"1024\"", true,
                    "resolution: \"1024\" is not allowed; allowed: 1 to 16384 pulses per revolution"},
        BadFileCase{"unknown direction", "\"direction\": \"backwards\"", true,
                    "direction: \"backwards\" is not allowed; allowed: \"standard\" or \"inverted\""},
        BadFileCase{"index length 45", "\"indexLength\": 45", true,
                    "indexLength: 45 is not allowed; allowed: 90 or 180 (electrical degrees)"},
        BadFileCase{"index position beyond a revolution", "\"indexPosition\": 16384", true,
                    "indexPosition: 16384 is not allowed; allowed: 0 to 16383 (1/16384 revolution)"},
        BadFileCase{"line set without index position", "\"indexPosition\": null", true,
                    "indexPosition: missing; allowed: 0 to 16383 (1/16384 revolution)"},
        BadFileCase{"output circuit in a line set", "\"outputCircuit\": \"5V\"", true,
                    "outputCircuit: not held by the line family; allowed: leave it out"},
        BadFileCase{"index position in a register set", "\"family\": \"register\", \"indexPosition\": 10", true,
                    "indexPosition: not held by the register family; allowed: leave it out"},
        BadFileCase{"unknown output circuit", "\"family\": \"register\", \"outputCircuit\": \"12V\"", true,
                    "outputCircuit: \"12V\" is not allowed; allowed: \"5V\" or \"5-30V\""},
        BadFileCase{"speed entry the list does not have", "\"maxSpeedEntry\": 2", true,
                    "maxSpeedEntry: 2 is not allowed; allowed: 0 to 1 (the entries of the list for 1024 pulses)"},
        BadFileCase{"speed entry of a one-entry list", "\"resolution\": 400, \"maxSpeedEntry\": 1", true,
                    "maxSpeedEntry: 1 is not allowed; allowed: 0 (the entries of the list for 400 pulses)"}));

// CheckParameterSet returns an empty string for a good set and otherwise the same message the
// parser gives for a file with that mistake.
TEST(SetFileTest, ASetBuiltInCodeGetsTheSameChecks)
{
    ParameterSet set = LineSet();
    EXPECT_EQ(CheckParameterSet(set, false), QString());
    // indexPosition is optional; resetting it leaves a line set without a field it needs, just as
    // "indexPosition": null does in a file.
    set.indexPosition.reset();
    EXPECT_EQ(CheckParameterSet(set, false), "indexPosition: missing; allowed: 0 to 16383 (1/16384 revolution)");
    set = RegisterSet();
    EXPECT_EQ(CheckParameterSet(set, false), "family: \"register\" is not allowed; allowed: \"line\"");
    // With the register family allowed, the version is what the check refuses; 3 is one past the
    // newest version read.
    set.formatVersion = 3;
    EXPECT_EQ(CheckParameterSet(set, true), "formatVersion: 3 is newer than this tool reads; allowed: 1 to 2");
}

// The maximum speed is named by value from version 2 on; a version 1 file
// still names the entry, and both read into the same set.
struct SpeedByValueCase {
    // One file whose speed is named either by entry (version 1) or by value (version 2), together
    // with the entry the parsed set must hold.
    const char *what;
    const char *good;    // GoodLine or GoodRegister
    // Applied by WithField; an empty change keeps the good version 1 file as it is.
    const char *change;
    int entry;
};

void PrintTo(const SpeedByValueCase &c, std::ostream *out) { *out << c.what; }

class SpeedInAFile : public ::testing::TestWithParam<SpeedByValueCase> {};

TEST_P(SpeedInAFile, NamesTheEntryOfTheListForTheResolution)
{
    const SpeedByValueCase &c = GetParam();
    // The register family is allowed, since half the cases start from GoodRegister.
    const SetParseResult parsed = ParseParameterSet(WithField(c.good, c.change), true);
    ASSERT_TRUE(parsed.set) << parsed.error.toStdString();
    EXPECT_EQ(parsed.set->maxSpeedEntry, c.entry);
    // Written again it names the same value in the current version.
    const SetParseResult again = ParseParameterSet(SerialiseParameterSet(*parsed.set), true);
    ASSERT_TRUE(again.set) << again.error.toStdString();
    EXPECT_EQ(again.set->maxSpeedEntry, c.entry);
    EXPECT_EQ(again.set->formatVersion, 2);
}

// At 2500 pulses, 7200 rpm is entry 1 of the line list. The register cases at 16384 pulses show
// that a version 2 file names the register speed class, 4500 or 9000, not the 2746 the list shows
// for that resolution, and that the two classes land on entries 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Files, SpeedInAFile,
    ::testing::Values(
        SpeedByValueCase{"version 1, line entry 1", GoodLine, "", 1},
        SpeedByValueCase{"version 2, line 5859 rpm", GoodLine,
                         "\"formatVersion\": 2, \"maxSpeedEntry\": null, \"maxSpeed\": 5859", 0},
        SpeedByValueCase{"version 2, line 7200 rpm at 2500 pulses", GoodLine,
                         "\"formatVersion\": 2, \"resolution\": 2500, \"maxSpeedEntry\": null, \"maxSpeed\": 7200",
                         1},
        SpeedByValueCase{"version 1, register entry 2", GoodRegister, "", 2},
        SpeedByValueCase{"version 2, register class 4500 where the list shows 2746", GoodRegister,
                         "\"formatVersion\": 2, \"resolution\": 16384, \"maxSpeedEntry\": null, \"maxSpeed\": 4500",
                         1},
        SpeedByValueCase{"version 2, register class 9000 where the list shows 2746", GoodRegister,
                         "\"formatVersion\": 2, \"resolution\": 16384, \"maxSpeedEntry\": null, \"maxSpeed\": 9000",
                         2}));

} // namespace

// A set against what the encoder holds, compared on the encoder's own bytes:
// a value that merely decodes to the same choice (a register with a wrong
// parity bit, a divider near an entry's) does not count as held.
#include "sets/SetComparison.h"

#include "link/EncoderMap.h"
#include "link/Wire.h"
#include "params/OutputParameters.h"
#include "params/Params.h"

#include <QJsonObject>

#include <algorithm>

namespace {
// Shown in the read-back column of any row whose cell got no answer; the row's readOk stays false,
// so TableJson gives null rather than this text.
const QString NoAnswer = QStringLiteral("(no answer)");

// Upper-case hex with a 0x prefix, zero-padded to at least the given digits but never cut: Hex(10,
// 2) gives "0x0A", Hex(0x12345, 4) gives "0x12345".
QString Hex(std::uint32_t value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// "the resolution (0x8046)", "the count direction (register 7)": what a read
// that got no answer was after.
QString AtAddress(const char *what, std::uint16_t address)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(what), Hex(address, 4));
}

// The register number goes through int{} so that arg prints it as a number rather than taking the
// byte as a character.
QString InRegister(const char *what, std::uint8_t reg)
{
    return QStringLiteral("%1 (register %2)").arg(QLatin1String(what)).arg(int{reg});
}

// Names the low-to-high register span that RegisterResolutionRaw combines, for messages about the
// resolution as a whole.
QString ResolutionRegistersText()
{
    return QStringLiteral("registers %1 to %2").arg(int{ResolutionLowRegister}).arg(int{ResolutionHighRegister});
}

QString DirectionText(bool standard)
{
    return standard ? QStringLiteral("Standard") : QStringLiteral("Inverted");
}

QString IndexLengthText(bool ninety)
{
    return ninety ? QStringLiteral("90°el") : QStringLiteral("180°el");
}

QString OutputCircuitText(int item)
{
    return item == 1 ? QStringLiteral("5-30V (PP/LD)") : QStringLiteral("5V (Line driver)");
}

// SpeedEntryText turns the entry into words; the entry's number stays in front, so two entries
// with similar words can still be told apart in the table.
QString SpeedText(SetFamily family, std::int32_t pulses, int entry)
{
    return QStringLiteral("entry %1: %2").arg(entry).arg(SpeedEntryText(family, pulses, entry));
}

// The byte is right when SetParityBit would leave it unchanged, so the parity bit it already
// carries is the one SetParityBit would set.
bool ParityRight(std::uint8_t value)
{
    return SetParityBit(value) == value;
}

// --- line family ------------------------------------------------------------

std::uint8_t LineIndexLengthByteOf(const ParameterSet &set)
{
    // Any value other than 180 gives byte 0, so this function maps a degrees value that is neither
    // 90 nor 180 to the 90 byte.
    return set.indexLengthDegrees == 180 ? 1 : 0;
}

// Turns a speed entry into the divider byte the encoder holds. The limit comes from the entry
// count for this resolution and from the count of four edges per pulse; an entry whose limit is
// not positive maps to divider 0.
std::uint8_t LineDividerFor(std::int32_t pulses, int entry)
{
    const int entries = SpeedEntryCount(SetFamily::Line, pulses);
    const std::int32_t limit = SpeedChoiceLimit(entries, entry, static_cast<std::uint32_t>(pulses) * 4, 0);
    return static_cast<std::uint8_t>(limit > 0 ? SpeedCodeForLimit(limit) : 0);
}

// Shows the word as the pulses it stands for when its edge count divides by four, otherwise as the
// raw word, so a word that is no choice stays visible.
QString LineResolutionText(std::uint16_t word)
{
    const std::uint32_t count = LineResolutionFromWord(word);
    return count % 4 == 0 ? QString::number(count / 4) : QStringLiteral("word %1").arg(Hex(word, 4));
}

// The first entry whose divider equals the byte names it; if two entries share a divider, the
// lower one is shown. A byte no entry produces is shown bare.
QString LineDividerText(std::uint8_t divider, std::int32_t pulses)
{
    for (int entry = 0; entry < SpeedEntryCount(SetFamily::Line, pulses); ++entry) {
        if (LineDividerFor(pulses, entry) == divider)
            return SpeedText(SetFamily::Line, pulses, entry) + QStringLiteral(" (divider %1)").arg(divider);
    }
    return QStringLiteral("divider %1").arg(divider);
}

// The direction byte can only be decoded together with the index length byte, since
// LineDirectionIndex takes both; with that byte unread, or a pair that is no choice, the raw byte
// is shown. Item 0 is the standard direction.
QString LineDirectionByteText(std::uint8_t direction, std::optional<std::uint8_t> indexLength)
{
    const int item = indexLength ? LineDirectionIndex(*indexLength, direction) : -1;
    if (item < 0)
        return QStringLiteral("byte %1").arg(Hex(direction, 2));
    return DirectionText(item == 0);
}

// Byte 0 is 90°el and byte 1 is 180°el; anything above 1 is shown raw.
QString LineIndexLengthByteText(std::uint8_t value)
{
    if (value > 1)
        return QStringLiteral("byte %1").arg(Hex(value, 2));
    return IndexLengthText(value == 0);
}

// Wanted and read text, and whether they are the same bytes.
struct Cell {
    QString wanted;
    QString readBack;
    bool readOk = false;
    bool matches = false;
    QJsonValue wantedValue;
    QJsonValue readValue; // null unless the encoder holds one of the set's choices
};

QJsonValue DirectionValue(bool standard)
{
    return standard ? QStringLiteral("standard") : QStringLiteral("inverted");
}

QJsonValue OutputCircuitValue(int item)
{
    return item == 1 ? QStringLiteral("5-30V") : QStringLiteral("5V");
}

// A speed value that is not positive becomes JSON null, so scripts do not get a zero as if it were
// a speed.
QJsonValue SpeedValue(SetFamily family, std::int32_t pulses, int entry)
{
    const int value = SpeedEntryValue(family, pulses, entry);
    return value > 0 ? QJsonValue(value) : QJsonValue();
}

// Fills the cell for one parameter of the line family. Each match compares the byte or word as
// read, without the LineByteValueBits mask that SetFromReading applies, so a byte with extra bits
// set can decode to a choice and still not count as held.
Cell LineCell(SetParameter parameter, const ParameterSet &set, const EncoderReading &reading)
{
    Cell cell;
    // Worked out once because both the index length byte and the direction code depend on it.
    const std::uint8_t wantedLength = LineIndexLengthByteOf(set);
    switch (parameter) {
    case SetParameter::Resolution: {
        // The set holds pulses; the word is built from four edges per pulse, and the match
        // compares words, not decoded counts.
        const std::uint16_t wanted = LineResolutionWord(static_cast<std::uint32_t>(set.resolution) * 4);
        cell.wanted = LineResolutionText(wanted);
        cell.wantedValue = set.resolution;
        if ((cell.readOk = reading.resolutionWord.has_value())) {
            cell.readBack = LineResolutionText(*reading.resolutionWord);
            cell.matches = *reading.resolutionWord == wanted;
            const std::uint32_t count = LineResolutionFromWord(*reading.resolutionWord);
            // Only a count that divides by four is a pulse value a set could hold; otherwise
            // readValue stays null.
            if (count % 4 == 0)
                cell.readValue = static_cast<qint64>(count / 4);
        }
        break;
    }
    case SetParameter::IndexLength:
        cell.wanted = LineIndexLengthByteText(wantedLength);
        cell.wantedValue = set.indexLengthDegrees;
        if ((cell.readOk = reading.indexLengthByte.has_value())) {
            cell.readBack = LineIndexLengthByteText(*reading.indexLengthByte);
            cell.matches = *reading.indexLengthByte == wantedLength;
            // Only bytes 0 and 1 give a JSON value: 0 is 90, 1 is 180.
            if (*reading.indexLengthByte <= 1)
                cell.readValue = *reading.indexLengthByte == 0 ? 90 : 180;
        }
        break;
    case SetParameter::Direction: {
        // The wanted code follows the wanted index length, so when the index length changes the
        // direction byte changes too; ParametersToWrite writes the direction again for that
        // reason.
        const std::uint8_t wanted = LineDirectionCode(wantedLength, set.directionStandard);
        cell.wanted = DirectionText(set.directionStandard);
        cell.wantedValue = DirectionValue(set.directionStandard);
        if ((cell.readOk = reading.directionByte.has_value())) {
            // The read direction is decoded with the index length byte as read, which may differ
            // from the wanted one.
            cell.readBack = LineDirectionByteText(*reading.directionByte, reading.indexLengthByte);
            cell.matches = *reading.directionByte == wanted;
            const int item =
                reading.indexLengthByte ? LineDirectionIndex(*reading.indexLengthByte, *reading.directionByte) : -1;
            if (item >= 0)
                cell.readValue = DirectionValue(item == 0);
        }
        break;
    }
    case SetParameter::MaxSpeed: {
        // The divider is worked out for the wanted resolution, so the same entry gives another
        // byte after a resolution change.
        const std::uint8_t wanted = LineDividerFor(set.resolution, set.maxSpeedEntry);
        cell.wanted = LineDividerText(wanted, set.resolution);
        cell.wantedValue = SpeedValue(SetFamily::Line, set.resolution, set.maxSpeedEntry);
        if ((cell.readOk = reading.dividerByte.has_value())) {
            cell.readBack = LineDividerText(*reading.dividerByte, set.resolution);
            cell.matches = *reading.dividerByte == wanted;
            // Every entry is tried without stopping, so when several entries share a divider the
            // highest one sets readValue, while LineDividerText names the lowest.
            for (int entry = 0; entry < SpeedEntryCount(SetFamily::Line, set.resolution); ++entry)
                if (LineDividerFor(set.resolution, entry) == *reading.dividerByte)
                    cell.readValue = SpeedValue(SetFamily::Line, set.resolution, entry);
        }
        break;
    }
    case SetParameter::IndexPosition:
        cell.wanted = QString::number(set.indexPosition.value_or(0));
        cell.wantedValue = set.indexPosition.value_or(0);
        if ((cell.readOk = reading.indexPositionWord.has_value())) {
            cell.readBack = QString::number(*reading.indexPositionWord);
            // A word at or above IndexPositionSteps is shown in the text but gets no JSON value.
            if (*reading.indexPositionWord < IndexPositionSteps)
                cell.readValue = *reading.indexPositionWord;
            // A set with no index position shows 0 as wanted but never matches, so
            // ParametersToWrite always lists this parameter for such a set.
            cell.matches = set.indexPosition && *reading.indexPositionWord == *set.indexPosition;
        }
        break;
    // The line family has no output circuit: SetParameters does not list it for Line, and the cell
    // stays empty.
    case SetParameter::OutputCircuit:
        break;
    }
    return cell;
}

// --- register family --------------------------------------------------------

std::uint32_t RegisterResolutionRaw(std::uint8_t r15, std::uint8_t r16, std::uint8_t r17)
{
    // Joins the three registers into one raw value, masking each to its resolution bits and
    // shifting the middle and high parts into place.
    return static_cast<std::uint32_t>((r15 & ResolutionLowMiddleBits) | (r16 & ResolutionLowMiddleBits) << ResolutionMiddleShift |
                                      (r17 & ResolutionHighBits) << ResolutionHighShift);
}

QString RegisterResolutionText(std::uint32_t raw)
{
    // The raw value is pulses times four minus one: raw 4095 shows as 1024, raw 4094 as "raw
    // 4094". Raw values of 2 or less are shown raw as well.
    return (raw + 1) % 4 == 0 && raw > 2 ? QString::number((raw + 1) / 4) : QStringLiteral("raw %1").arg(raw);
}

QString WithParityNote(QString text, bool parityRight)
{
    if (!parityRight)
        text += QStringLiteral(" (parity bit wrong)");
    return text;
}

// Fills the cell for one parameter of the register family. Every register-backed match also needs
// a right parity bit, so a register that decodes to the wanted choice but fails parity is written
// again.
Cell RegisterCell(SetParameter parameter, const ParameterSet &set, const EncoderReading &reading)
{
    Cell cell;
    switch (parameter) {
    case SetParameter::Resolution: {
        // Worked example: a set resolution of 1000 wants raw 3999.
        const std::uint32_t wanted = static_cast<std::uint32_t>(set.resolution) * 4 - 1;
        cell.wanted = RegisterResolutionText(wanted);
        cell.wantedValue = set.resolution;
        // The resolution counts as read only when all three registers answered.
        if ((cell.readOk =
                 reading.resolutionLowRegister && reading.resolutionMiddleRegister && reading.resolutionHighRegister)) {
            const std::uint32_t raw = RegisterResolutionRaw(
                *reading.resolutionLowRegister, *reading.resolutionMiddleRegister, *reading.resolutionHighRegister);
            if ((raw + 1) % 4 == 0 && raw > 2)
                cell.readValue = static_cast<qint64>((raw + 1) / 4);
            // Parity must be right in each of the three registers; one bad register is enough to
            // fail the match and add the parity note.
            const bool parity = ParityRight(*reading.resolutionLowRegister) &&
                                ParityRight(*reading.resolutionMiddleRegister) &&
                                ParityRight(*reading.resolutionHighRegister);
            cell.readBack = WithParityNote(RegisterResolutionText(raw), parity);
            cell.matches = raw == wanted && parity;
        }
        break;
    }
    case SetParameter::Direction:
        cell.wanted = DirectionText(set.directionStandard);
        cell.wantedValue = DirectionValue(set.directionStandard);
        if ((cell.readOk = reading.directionRegister.has_value())) {
            // The set bit means standard; any register value decodes to one of the two directions,
            // so readValue is always set once the register was read.
            const bool standard = (*reading.directionRegister & StandardDirectionBit) != 0;
            cell.readValue = DirectionValue(standard);
            cell.readBack = WithParityNote(DirectionText(standard), ParityRight(*reading.directionRegister));
            cell.matches = standard == set.directionStandard && ParityRight(*reading.directionRegister);
        }
        break;
    case SetParameter::IndexLength:
        cell.wanted = IndexLengthText(set.indexLengthDegrees == 90);
        cell.wantedValue = set.indexLengthDegrees;
        if ((cell.readOk = reading.indexAndSpeedRegister.has_value())) {
            // Index length and max speed share this register, so a wrong parity bit marks both
            // rows as not matching.
            const bool ninety = (*reading.indexAndSpeedRegister & NinetyDegreesIndexBit) != 0;
            cell.readValue = ninety ? 90 : 180;
            cell.readBack = WithParityNote(IndexLengthText(ninety), ParityRight(*reading.indexAndSpeedRegister));
            cell.matches = ninety == (set.indexLengthDegrees == 90) && ParityRight(*reading.indexAndSpeedRegister);
        }
        break;
    // A set without an output circuit wants item 0.
    case SetParameter::OutputCircuit: {
        const int wanted = set.outputCircuit.value_or(0);
        cell.wanted = OutputCircuitText(wanted);
        cell.wantedValue = OutputCircuitValue(wanted);
        if ((cell.readOk = reading.outputCircuitRegister.has_value())) {
            const std::uint8_t value = *reading.outputCircuitRegister;
            // Values above 1 get no JSON value and are shown raw, and they never match, even
            // though SetFromReading reads any non-zero byte as item 1.
            if (value <= 1)
                cell.readValue = OutputCircuitValue(value);
            cell.readBack = value <= 1 ? OutputCircuitText(value) : QStringLiteral("byte %1").arg(Hex(value, 2));
            cell.matches = value == wanted;
        }
        break;
    }
    case SetParameter::MaxSpeed: {
        cell.wanted = SpeedText(SetFamily::Register, set.resolution, set.maxSpeedEntry);
        cell.wantedValue = SpeedValue(SetFamily::Register, set.resolution, set.maxSpeedEntry);
        if ((cell.readOk = reading.indexAndSpeedRegister.has_value())) {
            // The speed entry is the masked speed bits shifted down; only bits below the entry
            // count for this resolution are shown as an entry.
            const int bits = (*reading.indexAndSpeedRegister & SpeedBits) >> SpeedBitsShift;
            // readValue is computed even for bits beyond the entry count.
            cell.readValue = SpeedValue(SetFamily::Register, set.resolution, bits);
            const QString text =
                bits < SpeedEntryCount(SetFamily::Register, set.resolution)
                    ? SpeedText(SetFamily::Register, set.resolution, bits)
                    : QStringLiteral("speed bits %1").arg(Hex(*reading.indexAndSpeedRegister & SpeedBits, 2));
            cell.readBack = WithParityNote(text, ParityRight(*reading.indexAndSpeedRegister));
            // The entry index is compared directly, against the entry list for the wanted
            // resolution.
            cell.matches = bits == set.maxSpeedEntry && ParityRight(*reading.indexAndSpeedRegister);
        }
        break;
    }
    // The register family has no index position: SetParameters does not list it, so the cell stays
    // empty.
    case SetParameter::IndexPosition:
        break;
    }
    return cell;
}

// A failed or unfinished write speaks first, whatever the read says. After that comes a missing
// answer, then a mismatch worded by step, then success. For example, Written and matching gives
// "ok", and AlreadySet not matching gives "held before, reads back otherwise".
QString ResultText(WriteStep step, const Cell &cell)
{
    switch (step) {
    case WriteStep::WriteFailed:
        return QStringLiteral("write failed");
    case WriteStep::NotKept:
        return QStringLiteral("written, not kept");
    case WriteStep::NotWritten:
        return QStringLiteral("not written");
    case WriteStep::Written:
    case WriteStep::NotAsked:
    case WriteStep::AlreadySet:
        break;
    }
    if (!cell.readOk)
        return QStringLiteral("no answer to the read");
    if (!cell.matches) {
        if (step == WriteStep::NotAsked)
            return QStringLiteral("differs");
        // Held at the first read, lost to a later step of the same apply.
        if (step == WriteStep::AlreadySet)
            return QStringLiteral("held before, reads back otherwise");
        return QStringLiteral("written, reads back otherwise");
    }
    return step == WriteStep::AlreadySet ? QStringLiteral("already set") : QStringLiteral("ok");
}

// The name of the write step alone, for the JSON "write" field, while ResultText joins it with the
// read-back.
QString StepName(WriteStep step)
{
    switch (step) {
    case WriteStep::Written:
        return QStringLiteral("written");
    case WriteStep::WriteFailed:
        return QStringLiteral("write failed");
    case WriteStep::NotKept:
        return QStringLiteral("written, not kept");
    case WriteStep::NotWritten:
        return QStringLiteral("not written");
    case WriteStep::AlreadySet:
        return QStringLiteral("already set");
    case WriteStep::NotAsked:
        break;
    }
    return QStringLiteral("not asked");
}
} // namespace

// The order matters to ApplyParameterSet, which writes in it: the resolution comes before the max
// speed, whose entry list depends on it, and the index length before the direction. Each family
// lists five parameters; only Line has index position and only Register has output circuit.
std::vector<SetParameter> SetParameters(SetFamily family)
{
    if (family == SetFamily::Register)
        return {SetParameter::Resolution, SetParameter::IndexLength, SetParameter::Direction,
                SetParameter::OutputCircuit, SetParameter::MaxSpeed};
    return {SetParameter::Resolution, SetParameter::IndexLength, SetParameter::Direction, SetParameter::MaxSpeed,
            SetParameter::IndexPosition};
}

// These are the JSON "parameter" keys that TableJson writes; IndexPosition falls through to the
// final return so the compiler sees a return on every path.
QString SetParameterField(SetParameter parameter)
{
    switch (parameter) {
    case SetParameter::Resolution:
        return QStringLiteral("resolution");
    case SetParameter::IndexLength:
        return QStringLiteral("indexLength");
    case SetParameter::Direction:
        return QStringLiteral("direction");
    case SetParameter::OutputCircuit:
        return QStringLiteral("outputCircuit");
    case SetParameter::MaxSpeed:
        return QStringLiteral("maxSpeed");
    case SetParameter::IndexPosition:
        break;
    }
    return QStringLiteral("indexPosition");
}

QString SetParameterTitle(SetParameter parameter)
{
    switch (parameter) {
    case SetParameter::Resolution:
        return QStringLiteral("Resolution");
    case SetParameter::IndexLength:
        return QStringLiteral("Index length");
    case SetParameter::Direction:
        return QStringLiteral("Count direction");
    case SetParameter::OutputCircuit:
        return QStringLiteral("Output circuit");
    case SetParameter::MaxSpeed:
        return QStringLiteral("Max speed");
    case SetParameter::IndexPosition:
        break;
    }
    return QStringLiteral("Index position");
}

// A row is fine only when it matches and its step did not fail, was not cut short and was not
// refused by the encoder.
bool SetTableRow::ok() const
{
    return matches && (step == WriteStep::Written || step == WriteStep::NotAsked || step == WriteStep::AlreadySet);
}

// Decodes fields in the listed order and stops at the first one that was unread or is no choice;
// result.set is then left unset. Only unread fields set unanswered. The set's name and note are
// left empty.
SetFromReadingResult SetFromReading(const EncoderReading &reading)
{
    SetFromReadingResult result;
    ParameterSet set;
    set.family = reading.family;
    // Each lambda fills the message and returns a copy of result, so each early return gives back
    // the error alone.
    const auto unread = [&result](const QString &what) {
        result.error = QStringLiteral("The encoder did not answer the read of %1.").arg(what);
        result.unanswered = true;
        return result;
    };
    const auto notAChoice = [&result](const QString &what) {
        result.error = QStringLiteral("The encoder holds %1, which is none of the choices.").arg(what);
        return result;
    };

    if (reading.family == SetFamily::Line) {
        if (!reading.resolutionWord)
            return unread(AtAddress("the resolution", ResolutionAddress));
        const std::uint32_t count = LineResolutionFromWord(*reading.resolutionWord);
        // The same divide-by-four rule as LineResolutionText: a count that is not a multiple of
        // four is no pulse value.
        if (count % 4 != 0)
            return notAChoice(QStringLiteral("resolution word %1").arg(Hex(*reading.resolutionWord, 4)));
        set.resolution = static_cast<std::int32_t>(count / 4);
        if (!reading.indexLengthByte)
            return unread(AtAddress("the index length", IndexLengthAddress));
        // Unlike LineCell, these bytes are masked to LineByteValueBits before decoding.
        const std::uint8_t length = *reading.indexLengthByte & LineByteValueBits;
        if (length > 1)
            return notAChoice(QStringLiteral("index length byte %1").arg(Hex(*reading.indexLengthByte, 2)));
        set.indexLengthDegrees = length == 0 ? 90 : 180;
        if (!reading.directionByte)
            return unread(AtAddress("the count direction", DirectionAddress));
        const int direction = LineDirectionIndex(length, *reading.directionByte & LineByteValueBits);
        if (direction < 0)
            return notAChoice(QStringLiteral("direction byte %1").arg(Hex(*reading.directionByte, 2)));
        set.directionStandard = direction == 0;
        if (!reading.dividerByte)
            return unread(AtAddress("the frequency divider", DividerAddress));
        std::int32_t topRate = 0;
        // Only the number of entries and the top rate are kept from the speed list; the margin is
        // added to the top rate before the divider is matched.
        const int entries = static_cast<int>(LineSpeedEntries(set.resolution, &topRate).size());
        // A divider that fits no entry is clamped to the first entry rather than refused, so a
        // line-family divider is never reported as no choice.
        set.maxSpeedEntry =
            std::max(0, LineSpeedEntryFor(entries, *reading.dividerByte & LineByteValueBits, WithLimitMargin(topRate)));
        if (!reading.indexPositionWord)
            return unread(AtAddress("the index position", IndexOffsetAddress));
        if (*reading.indexPositionWord >= IndexPositionSteps)
            return notAChoice(QStringLiteral("index position %1").arg(*reading.indexPositionWord));
        set.indexPosition = *reading.indexPositionWord;
    } else {
        if (!reading.resolutionLowRegister || !reading.resolutionMiddleRegister || !reading.resolutionHighRegister)
            return unread(QStringLiteral("the resolution (%1)").arg(ResolutionRegistersText()));
        const std::uint32_t raw = RegisterResolutionRaw(
            *reading.resolutionLowRegister, *reading.resolutionMiddleRegister, *reading.resolutionHighRegister);
        // The raw value must equal pulses times four minus one with at least one pulse: raw 4095
        // gives 1024, while raw 4094 or raw 2 is refused.
        if ((raw + 1) % 4 != 0 || raw < 3)
            return notAChoice(QStringLiteral("resolution %1 in %2").arg(raw).arg(ResolutionRegistersText()));
        set.resolution = static_cast<std::int32_t>((raw + 1) / 4);
        if (!reading.directionRegister)
            return unread(InRegister("the count direction", DirectionRegister));
        // The direction and the index length are single bits, so any register value decodes to a
        // choice; parity is not checked when reading a set.
        set.directionStandard = (*reading.directionRegister & StandardDirectionBit) != 0;
        if (!reading.indexAndSpeedRegister)
            return unread(InRegister("the index length and speed", IndexAndSpeedRegister));
        set.indexLengthDegrees = (*reading.indexAndSpeedRegister & NinetyDegreesIndexBit) != 0 ? 90 : 180;
        const int entry =
            RegisterSpeedEntryFor(*reading.indexAndSpeedRegister, SpeedEntryCount(SetFamily::Register, set.resolution));
        if (entry < 0)
            return notAChoice(QStringLiteral("speed bits %1 in register %2")
                                  .arg(Hex(*reading.indexAndSpeedRegister & SpeedBits, 2))
                                  .arg(int{IndexAndSpeedRegister}));
        set.maxSpeedEntry = entry;
        if (!reading.outputCircuitRegister)
            return unread(InRegister("the output circuit", OutputCircuitRegister));
        // Any non-zero byte becomes item 1, the 5-30V circuit.
        set.outputCircuit = *reading.outputCircuitRegister == 0 ? 0 : 1;
    }
    result.set = set;
    return result;
}

// One row per parameter, in SetParameters order. A parameter missing from steps is marked
// NotAsked, which is how a verify or a pre-write read is told apart from an apply.
std::vector<SetTableRow> CompareWithReading(const ParameterSet &wanted, const EncoderReading &reading,
                                            const std::vector<std::pair<SetParameter, WriteStep>> &steps)
{
    std::vector<SetTableRow> rows;
    for (SetParameter parameter : SetParameters(wanted.family)) {
        const Cell cell = wanted.family == SetFamily::Line ? LineCell(parameter, wanted, reading)
                                                           : RegisterCell(parameter, wanted, reading);
        SetTableRow row;
        row.parameter = parameter;
        row.wanted = cell.wanted;
        // Both the text and the JSON value fall back to the no-answer form when the read failed,
        // whatever the cell holds.
        row.readBack = cell.readOk ? cell.readBack : NoAnswer;
        row.readOk = cell.readOk;
        row.wantedValue = cell.wantedValue;
        row.readBackValue = cell.readOk ? cell.readValue : QJsonValue();
        // Read from an encoder of the other family, nothing is comparable.
        row.matches = cell.readOk && cell.matches && reading.family == wanted.family;
        const auto step = std::find_if(steps.begin(), steps.end(), [parameter](const auto &s) { return s.first == parameter; });
        row.step = step != steps.end() ? step->second : WriteStep::NotAsked;
        // ResultText gets a copy carrying the family-aware match, so a wrong family reads as a
        // mismatch in the words as well.
        Cell judged = cell;
        judged.matches = row.matches;
        row.result = ResultText(row.step, judged);
        rows.push_back(row);
    }
    return rows;
}

// Starts from the rows that differ at the first read and adds dependent parameters. The max speed
// follows a resolution change because its entry list is rebuilt by that change; in the line family
// the direction follows an index length change because its byte is coded from the length. The
// result stays in SetParameters order.
std::vector<SetParameter> ParametersToWrite(const ParameterSet &wanted, const EncoderReading &before)
{
    std::vector<SetParameter> differing;
    for (const SetTableRow &row : CompareWithReading(wanted, before, {}))
        if (!row.matches)
            differing.push_back(row.parameter);
    const auto contains = [&differing](SetParameter parameter) {
        return std::find(differing.begin(), differing.end(), parameter) != differing.end();
    };
    const bool line = wanted.family == SetFamily::Line;
    std::vector<SetParameter> toWrite;
    for (SetParameter parameter : SetParameters(wanted.family)) {
        const bool dragged = (parameter == SetParameter::MaxSpeed && contains(SetParameter::Resolution)) ||
                             (line && parameter == SetParameter::Direction && contains(SetParameter::IndexLength));
        if (contains(parameter) || dragged)
            toWrite.push_back(parameter);
    }
    return toWrite;
}

// An empty table counts as not applied, so a comparison that produced no rows never reports
// success.
bool AllRowsOk(const std::vector<SetTableRow> &rows)
{
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const SetTableRow &row) { return row.ok(); });
}

// Joins the result of every failing row; gives an empty string when all rows are fine.
QString RowsNotOkText(const std::vector<SetTableRow> &rows)
{
    QStringList parts;
    for (const SetTableRow &row : rows)
        if (!row.ok())
            parts << QStringLiteral("%1: %2").arg(SetParameterTitle(row.parameter), row.result);
    return parts.join(QStringLiteral("; "));
}

// The first line is the header; each line is built from the same columns.
QStringList TableLines(const std::vector<SetTableRow> &rows)
{
    std::vector<QStringList> table{
        {QStringLiteral("Parameter"), QStringLiteral("Wanted"), QStringLiteral("Read back"), QStringLiteral("Result")}};
    for (const SetTableRow &row : rows)
        table.push_back({SetParameterTitle(row.parameter), row.wanted, row.readBack, row.result});
    // Each column as wide as its longest text, two spaces between columns.
    std::vector<qsizetype> widths(4, 0);
    for (const QStringList &cells : table)
        for (std::size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], cells[static_cast<qsizetype>(column)].size());
    QStringList lines;
    for (const QStringList &cells : table) {
        QString line;
        // The last column is not padded, so lines carry no trailing spaces: a longest first-column
        // text of 15 characters pads that column to 17.
        for (std::size_t column = 0; column + 1 < widths.size(); ++column)
            line += cells[static_cast<qsizetype>(column)].leftJustified(widths[column] + 2, QLatin1Char(' '));
        lines << line + cells.back();
    }
    return lines;
}

QJsonArray TableJson(const std::vector<SetTableRow> &rows)
{
    QJsonArray array;
    for (const SetTableRow &row : rows) {
        QJsonObject object;
        object.insert(QStringLiteral("parameter"), SetParameterField(row.parameter));
        // The set file's own values for scripts; the table's words beside them.
        object.insert(QStringLiteral("wanted"), row.wantedValue);
        object.insert(QStringLiteral("readBack"), row.readBackValue);
        object.insert(QStringLiteral("wantedText"), row.wanted);
        // When the read got no answer, the text becomes null instead of the "(no answer)"
        // placeholder.
        object.insert(QStringLiteral("readBackText"), row.readOk ? QJsonValue(row.readBack) : QJsonValue());
        object.insert(QStringLiteral("write"), StepName(row.step));
        object.insert(QStringLiteral("result"), row.result);
        object.insert(QStringLiteral("ok"), row.ok());
        array.append(object);
    }
    return array;
}

// Three heading lines come first, then one line per parameter in SetParameters order.
QStringList DescribeSet(const ParameterSet &set)
{
    QStringList lines;
    lines << QStringLiteral("Name: %1").arg(set.name) << QStringLiteral("Note: %1").arg(set.note)
          << QStringLiteral("Family: %1").arg(SetFamilyName(set.family));
    // The wanted column of a comparison with nothing read says each value as the table does.
    EncoderReading nothingRead;
    // With every field empty, each cell has readOk false, and only its wanted text is used.
    nothingRead.family = set.family;
    for (const SetTableRow &row : CompareWithReading(set, nothingRead, {}))
        lines << QStringLiteral("%1: %2").arg(SetParameterTitle(row.parameter), row.wanted);
    return lines;
}

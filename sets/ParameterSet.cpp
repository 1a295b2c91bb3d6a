// Parameter sets in and out of JSON, with Qt's own JSON classes.
#include "sets/ParameterSet.h"

#include "params/Params.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {
// The names of the file's fields, compared exactly as spelled. Which of the two speed names counts
// as known depends on the file's version, so a version-2 file that carries "maxSpeedEntry" is
// refused as an unknown field.
const QString KindField = QStringLiteral("kind");
const QString VersionField = QStringLiteral("formatVersion");
const QString FamilyField = QStringLiteral("family");
const QString NameField = QStringLiteral("name");
const QString NoteField = QStringLiteral("note");
const QString ResolutionField = QStringLiteral("resolution");
const QString DirectionField = QStringLiteral("direction");
const QString IndexLengthField = QStringLiteral("indexLength");
const QString IndexPositionField = QStringLiteral("indexPosition");
const QString OutputCircuitField = QStringLiteral("outputCircuit");
const QString MaxSpeedEntryField = QStringLiteral("maxSpeedEntry"); // version 1
const QString MaxSpeedField = QStringLiteral("maxSpeed");           // version 2 on

// The texts the file uses for the direction and the output circuit. "5V" reads as circuit 0 and
// "5-30V" as circuit 1, both when read and when written.
const QString Standard = QStringLiteral("standard");
const QString Inverted = QStringLiteral("inverted");
const QString LineDriver = QStringLiteral("5V");
const QString Universal = QStringLiteral("5-30V");

// How a value from the file is quoted back in a message.
QString ValueText(const QJsonValue &value)
{
    // Double uses 17 significant digits, so a value such as 90.5 or 1e20 is quoted back as it
    // stood rather than rounded into an allowed-looking number. A value the object lacks arrives
    // as undefined and falls to "nothing".
    switch (value.type()) {
    case QJsonValue::String:
        return QStringLiteral("\"%1\"").arg(value.toString());
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("nothing");
    }
}

QString Missing(const QString &field, const QString &allowed)
{
    return QStringLiteral("%1: missing; allowed: %2").arg(field, allowed);
}

QString Wrong(const QString &field, const QJsonValue &value, const QString &allowed)
{
    return QStringLiteral("%1: %2 is not allowed; allowed: %3").arg(field, ValueText(value), allowed);
}

// Equal ends give a single number, so RangeText(1, 2) reads "1 to 2" and RangeText(4, 4) reads
// "4". A unit, when given, follows after one space.
QString RangeText(std::int64_t low, std::int64_t high, const QString &unit = {})
{
    QString text = low == high ? QString::number(low) : QStringLiteral("%1 to %2").arg(low).arg(high);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

// A whole number within [low, high], or the message naming the field.
std::optional<std::int64_t> WholeNumber(const QJsonObject &object, const QString &field, std::int64_t low,
                                        std::int64_t high, const QString &allowed, QString *error)
{
    // An absent field and a wrong value get different messages, so the user learns whether to add
    // the field or change it.
    if (!object.contains(field)) {
        *error = Missing(field, allowed);
        return std::nullopt;
    }
    const QJsonValue value = object.value(field);
    // The NaN default makes any non-number fail the checks below, and isDouble also refuses a
    // quoted "1024". The floor test refuses fractions: 1024.0 passes, 1024.5 does not.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::isnan(number) || std::floor(number) != number || number < double(low) ||
        number > double(high)) {
        *error = Wrong(field, value, allowed);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

// One of the given texts, or the message naming the field.
std::optional<QString> Choice(const QJsonObject &object, const QString &field, const QStringList &choices,
                              QString *error)
{
    // The allowed text is built first because both failure messages need it, e.g. "standard" or
    // "inverted" with their quotes. The match is case-sensitive, so "Standard" is refused.
    QStringList quoted;
    for (const QString &choice : choices)
        quoted << QStringLiteral("\"%1\"").arg(choice);
    const QString allowed = quoted.join(QStringLiteral(" or "));
    if (!object.contains(field)) {
        *error = Missing(field, allowed);
        return std::nullopt;
    }
    const QJsonValue value = object.value(field);
    if (!value.isString() || !choices.contains(value.toString())) {
        *error = Wrong(field, value, allowed);
        return std::nullopt;
    }
    return value.toString();
}

// An absent field is no error and leaves *text as it was, which for a fresh set is empty. A
// present field must be a string, even when it is empty.
bool OptionalText(const QJsonObject &object, const QString &field, QString *text, QString *error)
{
    if (!object.contains(field))
        return true;
    const QJsonValue value = object.value(field);
    if (!value.isString()) {
        *error = Wrong(field, value, QStringLiteral("a text"));
        return false;
    }
    *text = value.toString();
    return true;
}

// The register family is offered only where the build reaches it. In a line-only build, "register"
// is refused with only "line" listed as allowed.
QStringList FamilyChoices(bool registerFamilyAvailable)
{
    QStringList choices{SetFamilyName(SetFamily::Line)};
    if (registerFamilyAvailable)
        choices << SetFamilyName(SetFamily::Register);
    return choices;
}

// Version 1 names the speed by list position, so the allowed range is 0 to the entry count minus
// one for this resolution.
QString SpeedAllowed(SetFamily family, std::int32_t pulses)
{
    return RangeText(0, SpeedEntryCount(family, pulses) - 1,
                     QStringLiteral("(the entries of the list for %1 pulses)").arg(pulses));
}

QString SpeedValuesAllowed(SetFamily family, std::int32_t pulses)
{
    QStringList values;
    for (int entry = 0; entry < SpeedEntryCount(family, pulses); ++entry)
        values << QString::number(SpeedEntryValue(family, pulses, entry));
    return QStringLiteral("%1 (rpm, the list's choices for %2 pulses)")
        .arg(values.join(QStringLiteral(" or ")))
        .arg(pulses);
}

// The maximum speed as the file's version names it: by value, or (version 1)
// by the entry's index.
std::optional<int> SpeedEntryFromObject(const QJsonObject &object, const ParameterSet &set, QString *error)
{
    // Version 1 takes the stored index as it is. Version 2 takes a value in rpm and maps it back
    // to an entry. A number in 1..1000000 that matches no entry for this family and resolution is
    // then reported with the list's actual values.
    if (set.formatVersion < 2) {
        const auto entry = WholeNumber(object, MaxSpeedEntryField, 0, SpeedEntryCount(set.family, set.resolution) - 1,
                                       SpeedAllowed(set.family, set.resolution), error);
        if (!entry)
            return std::nullopt;
        return static_cast<int>(*entry);
    }
    const QString allowed = SpeedValuesAllowed(set.family, set.resolution);
    const auto value = WholeNumber(object, MaxSpeedField, 1, 1000000, allowed, error);
    if (!value)
        return std::nullopt;
    const std::optional<int> entry = SpeedEntryForValue(set.family, set.resolution, *value);
    if (!entry)
        *error = Wrong(MaxSpeedField, object.value(MaxSpeedField), allowed);
    return entry;
}

// The fields of a set that the family does not hold must be left out.
QString FieldNotOfFamily(const QString &field, SetFamily family)
{
    return QStringLiteral("%1: not held by the %2 family; allowed: leave it out").arg(field, SetFamilyName(family));
}

std::optional<ParameterSet> SetFromObject(const QJsonObject &object, bool registerFamilyAvailable, QString *error)
{
    // A missing or non-text kind reads as an empty string and so fails this test too.
    if (object.value(KindField).toString() != QLatin1String(SetKind)) {
        *error = QStringLiteral("Not a parameter set: %1 must be \"%2\".").arg(KindField, QLatin1String(SetKind));
        return std::nullopt;
    }
    ParameterSet set;
    const auto version =
        WholeNumber(object, VersionField, 1, CurrentSetFormatVersion, RangeText(1, CurrentSetFormatVersion), error);
    // WholeNumber's generic message is replaced when the version is a number above the newest one
    // read. For example, formatVersion 3 is reported as newer rather than merely not allowed.
    if (!version) {
        const QJsonValue value = object.value(VersionField);
        if (value.isDouble() && value.toDouble() > CurrentSetFormatVersion)
            *error = QStringLiteral("%1: %2 is newer than this tool reads; allowed: %3")
                         .arg(VersionField, ValueText(value), RangeText(1, CurrentSetFormatVersion));
        return std::nullopt;
    }
    set.formatVersion = static_cast<int>(*version);

    // The version is read before the key check because the known list depends on it. Any field
    // outside this list stops the read, so a misspelled key is never silently ignored.
    QStringList known = {KindField,       VersionField,   FamilyField,      NameField,          NoteField,
                         ResolutionField, DirectionField, IndexLengthField, IndexPositionField, OutputCircuitField};
    known << (set.formatVersion < 2 ? MaxSpeedEntryField : MaxSpeedField);
    for (const QString &key : object.keys()) {
        if (!known.contains(key)) {
            *error = QStringLiteral("%1: not a field of a parameter set of version %2; allowed: %3")
                         .arg(key)
                         .arg(set.formatVersion)
                         .arg(known.join(QStringLiteral(", ")));
            return std::nullopt;
        }
    }

    // The family must come first because it sets the resolution limit and decides which of the
    // index position and the output circuit must appear. For example, 20000 pulses is accepted for
    // register but refused for line.
    const auto family = Choice(object, FamilyField, FamilyChoices(registerFamilyAvailable), error);
    if (!family)
        return std::nullopt;
    set.family = *family == SetFamilyName(SetFamily::Register) ? SetFamily::Register : SetFamily::Line;

    if (!OptionalText(object, NameField, &set.name, error) || !OptionalText(object, NoteField, &set.note, error))
        return std::nullopt;

    const std::int32_t maxResolution = MaxResolution(set.family);
    const auto resolution = WholeNumber(object, ResolutionField, 1, maxResolution,
                                        RangeText(1, maxResolution, QStringLiteral("pulses per revolution")), error);
    if (!resolution)
        return std::nullopt;
    set.resolution = static_cast<std::int32_t>(*resolution);

    const auto direction = Choice(object, DirectionField, {Standard, Inverted}, error);
    if (!direction)
        return std::nullopt;
    set.directionStandard = *direction == Standard;

    // Only 90 and 180 are accepted, so the range-based WholeNumber does not fit here. The value
    // 90.0 passes, while 45 or "90" are reported as wrong, and an absent field as missing.
    if (object.contains(IndexLengthField) && object.value(IndexLengthField).isDouble() &&
        (object.value(IndexLengthField).toDouble() == 90 || object.value(IndexLengthField).toDouble() == 180)) {
        set.indexLengthDegrees = static_cast<int>(object.value(IndexLengthField).toDouble());
    } else {
        const QString allowed = QStringLiteral("90 or 180 (electrical degrees)");
        *error = object.contains(IndexLengthField) ? Wrong(IndexLengthField, object.value(IndexLengthField), allowed)
                                                   : Missing(IndexLengthField, allowed);
        return std::nullopt;
    }

    // Each family requires its own field and forbids the other's. A line set must give an index
    // position in 0..16383 and no output circuit. A register set is the reverse.
    if (set.family == SetFamily::Line) {
        if (object.contains(OutputCircuitField)) {
            *error = FieldNotOfFamily(OutputCircuitField, set.family);
            return std::nullopt;
        }
        const auto position = WholeNumber(object, IndexPositionField, 0, IndexPositionSteps - 1,
                                          RangeText(0, IndexPositionSteps - 1, QStringLiteral("(1/16384 revolution)")),
                                          error);
        if (!position)
            return std::nullopt;
        set.indexPosition = static_cast<std::uint16_t>(*position);
    } else {
        if (object.contains(IndexPositionField)) {
            *error = FieldNotOfFamily(IndexPositionField, set.family);
            return std::nullopt;
        }
        const auto circuit = Choice(object, OutputCircuitField, {LineDriver, Universal}, error);
        if (!circuit)
            return std::nullopt;
        set.outputCircuit = *circuit == Universal ? 1 : 0;
    }

    // The speed is read last because its meaning depends on the family and resolution already
    // parsed.
    const std::optional<int> speed = SpeedEntryFromObject(object, set, error);
    if (!speed)
        return std::nullopt;
    set.maxSpeedEntry = *speed;
    return set;
}

// ObjectFromSet is the inverse of SetFromObject. The name and note are always written, even when
// empty. The optional family fields are written only when present. The speed is written in the
// form the set's version uses.
QJsonObject ObjectFromSet(const ParameterSet &set)
{
    QJsonObject object;
    object.insert(KindField, QLatin1String(SetKind));
    object.insert(VersionField, set.formatVersion);
    object.insert(FamilyField, SetFamilyName(set.family));
    object.insert(NameField, set.name);
    object.insert(NoteField, set.note);
    object.insert(ResolutionField, set.resolution);
    object.insert(DirectionField, set.directionStandard ? Standard : Inverted);
    object.insert(IndexLengthField, set.indexLengthDegrees);
    if (set.indexPosition)
        object.insert(IndexPositionField, int{*set.indexPosition});
    if (set.outputCircuit)
        object.insert(OutputCircuitField, *set.outputCircuit == 1 ? Universal : LineDriver);
    if (set.formatVersion < 2)
        object.insert(MaxSpeedEntryField, set.maxSpeedEntry);
    else
        object.insert(MaxSpeedField, SpeedEntryValue(set.family, set.resolution, set.maxSpeedEntry));
    return object;
}
} // namespace

QString SetFamilyName(SetFamily family)
{
    // Any value other than Register is spelled "line".
    return family == SetFamily::Register ? QStringLiteral("register") : QStringLiteral("line");
}

std::int32_t MaxResolution(SetFamily family)
{
    return family == SetFamily::Register ? 65536 : 16384;
}

int SpeedEntryCount(SetFamily family, std::int32_t pulses)
{
    // A non-positive resolution has no speed list, so the count is 0 and every lookup below finds
    // nothing. Only the entries are used; the top rate filled in alongside them is dropped.
    if (pulses <= 0)
        return 0;
    if (family == SetFamily::Register)
        return static_cast<int>(RegisterSpeedEntries(static_cast<std::uint32_t>(pulses)).size());
    std::int32_t topRate = 0;
    return static_cast<int>(LineSpeedEntries(pulses, &topRate).size());
}

QString SpeedEntryText(SetFamily family, std::int32_t pulses, int entry)
{
    if (pulses <= 0)
        return {};
    std::int32_t topRate = 0;
    const QStringList entries = family == SetFamily::Register
                                    ? RegisterSpeedEntries(static_cast<std::uint32_t>(pulses))
                                    : LineSpeedEntries(pulses, &topRate);
    // An entry outside the list gives an empty text rather than failing.
    return entry >= 0 && entry < entries.size() ? entries.at(entry) : QString();
}

int SpeedEntryValue(SetFamily family, std::int32_t pulses, int entry)
{
    if (entry < 0 || entry >= SpeedEntryCount(family, pulses))
        return 0;
    if (family == SetFamily::Register) {
        // On the register family the value comes from the fixed class table by entry position, not
        // from the list's text.
        static constexpr int Classes[] = {2250, 4500, 9000};
        return Classes[entry];
    }
    // "5859rpm (100KHz)": the number before "rpm".
    const QString text = SpeedEntryText(family, pulses, entry);
    // On the line family the value is the leading number of the text. For example, "5859rpm
    // (100KHz)" is cut at "rpm" to "5859", giving 5859.
    return text.left(text.indexOf(QStringLiteral("rpm"))).toInt();
}

std::optional<int> SpeedEntryForValue(SetFamily family, std::int32_t pulses, std::int64_t value)
{
    // A linear search, so when two entries show the same value, the first one is returned.
    for (int entry = 0; entry < SpeedEntryCount(family, pulses); ++entry)
        if (SpeedEntryValue(family, pulses, entry) == value)
            return entry;
    return std::nullopt;
}

SetParseResult ParseParameterSet(const QByteArray &text, bool registerFamilyAvailable)
{
    SetParseResult result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // The offset is the parser's character position, so the user can find the syntax error in the
    // file.
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("Not a parameter set: the file is not JSON (%1 at character %2).")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    // Valid JSON that is not an object, such as an array, is reported with the same message as a
    // missing kind.
    if (!document.isObject()) {
        result.error = QStringLiteral("Not a parameter set: %1 must be \"%2\".").arg(KindField, QLatin1String(SetKind));
        return result;
    }
    result.set = SetFromObject(document.object(), registerFamilyAvailable, &result.error);
    return result;
}

QString CheckParameterSet(const ParameterSet &set, bool registerFamilyAvailable)
{
    QString error;
    // The set is written to JSON and read back, so a set built in code meets exactly the rules a
    // file does. For example, a line set without an index position comes back as "indexPosition:
    // missing".
    if (!SetFromObject(ObjectFromSet(set), registerFamilyAvailable, &error))
        return error;
    return {};
}

QByteArray SerialiseParameterSet(const ParameterSet &set)
{
    // Always written in the current version, whatever version it was read from.
    ParameterSet current = set;
    // The set is copied and its version raised to the current one. A version-1 set read and then
    // saved comes out as version 2, with its entry index written as the speed value that entry
    // shows.
    current.formatVersion = CurrentSetFormatVersion;
    return QJsonDocument(ObjectFromSet(current)).toJson(QJsonDocument::Indented);
}

#include "core/SpectrumTimes.h"

#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumLabel.h"
#include "core/SpectrumReadError.h"
#include "core/species/AsciiClass.h"

#include <cmath>

namespace dorvane {

namespace {

// The factor from a time unit to seconds; nothing for a word that names no time unit.
std::optional<double> timeUnitFactor(std::string_view unit)
{
    struct Unit {
        const char* name;
        double factor;
    };
    // "\xC2\xB5s" is the micro sign (U+00B5) in UTF-8; the Greek mu is a different character.
    static const Unit units[] = {
        {"s", 1.0},         {"sec", 1.0},          {"second", 1.0},        {"seconds", 1.0},
        {"ms", 1e-3},       {"millisecond", 1e-3}, {"milliseconds", 1e-3}, {"us", 1e-6},
        {"\xC2\xB5s", 1e-6}, {"microsecond", 1e-6}, {"microseconds", 1e-6}, {"ns", 1e-9},
        {"nanosecond", 1e-9}, {"nanoseconds", 1e-9}, {"min", 60.0},        {"minute", 60.0},
        {"minutes", 60.0},  {"h", 3600.0},         {"hour", 3600.0},       {"hours", 3600.0},
    };
    std::string lowered(unit);
    for (char& c : lowered) {
        c = ascii::toLower(c);
    }
    for (const Unit& known : units) {
        if (lowered == known.name) {
            return known.factor;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<double> SpectrumTimes::readTime(const SpectrumLines& lines, const toml::table* timeTable,
                                              const std::string& path)
{
    if (timeTable == nullptr) {
        return std::nullopt;
    }
    const std::string source =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(*timeTable, "source").value_or("none"));
    if (source == "line_label") {
        return readTimeFromLabel(lines, *timeTable, path);
    }
    if (source == "marker_values") {
        return readTimeFromMarkerValues(lines, *timeTable, path);
    }
    return std::nullopt;
}

namespace {

// What may part a time's label from its number: "Live time: 600",
// "Live time = 600", "Live time,600", "\"Live time\";600".
bool partsLabelFromTime(char c)
{
    return ascii::isSpace(c) || c == ':' || c == '=' || c == ',' || c == ';' || c == '"' || c == '\'';
}

void skipPartings(std::string_view& rest)
{
    while (!rest.empty() && partsLabelFromTime(rest.front())) {
        rest.remove_prefix(1);
    }
}

// The word at the start of rest, up to what parts it from the number.
std::string_view leadingWord(std::string_view rest)
{
    std::size_t end = 0;
    while (end < rest.size() && !partsLabelFromTime(rest[end]) && rest[end] != '(' && rest[end] != '[') {
        ++end;
    }
    return rest.substr(0, end);
}

// A time unit at the start of text, alone or after "in" ("s", "seconds",
// "in seconds"): its factor, and text moved past it.
std::optional<double> leadingUnit(std::string_view& text)
{
    std::string_view after = text;
    std::string_view word = leadingWord(after);
    if (word.size() == 2 && ascii::toLower(word[0]) == 'i' && ascii::toLower(word[1]) == 'n' &&
        word.size() < after.size() && ascii::isSpace(after[word.size()])) {
        after.remove_prefix(word.size());
        skipPartings(after);
        word = leadingWord(after);
    }
    const std::optional<double> factor = timeUnitFactor(word);
    if (factor) {
        text = after.substr(word.size());
    }
    return factor;
}

// What stands between a time's label and its number, past what parts
// them: nothing, a time unit ("Live time, s: 600", "Real time in seconds:
// 612") or a time unit in brackets ("(s)", "[ms]", "()"). Moves rest past
// it. False when brackets hold something else ("Live time (preset): 600"),
// which makes the number no measured time; `factor` is the unit's.
bool skipUnit(std::string_view& rest, std::optional<double>& factor)
{
    if (rest.empty() || (rest.front() != '(' && rest.front() != '[')) {
        factor = leadingUnit(rest);
        return true;
    }
    const std::size_t close = rest.find(rest.front() == '(' ? ')' : ']');
    if (close == std::string_view::npos) {
        return false;
    }
    std::string_view inside = SpectrumFields::trim(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    if (inside.empty()) {
        return true;
    }
    factor = leadingUnit(inside);
    return factor.has_value() && SpectrumFields::trim(inside).empty();
}

} // namespace

std::optional<double> SpectrumTimes::readTimeFromLabel(const SpectrumLines& lines, const toml::table& timeTable,
                                                       const std::string& path)
{
    const std::optional<std::string> label = ParserDefinitionKeys::stringKey(timeTable, "label");
    if (!label) {
        return std::nullopt;
    }
    const SpectrumLabel pattern(*label);
    // An empty label stands before every number of the file: it labels none.
    if (pattern.empty()) {
        return std::nullopt;
    }
    SpectrumLines::Line line;
    for (SpectrumLines::Position at = lines.begin(); lines.read(at, line); at = line.next) {
        const std::string_view trimmed = SpectrumFields::trim(line.text);
        // The time is the number right after its label, past what separates
        // the two and a unit ("Live time: 600 s", "Live time:600", "Live
        // time (s): 600", "Live time, s: 600"), never a number of another
        // label on the same line. A label that a number does not follow
        // ("# Real time and Live time in seconds", "Real time clock:
        // 10:42:17", "Live time preset: 600 s", "Live time (preset): 600")
        // is no time: the search goes on.
        for (std::size_t from = 0; from <= trimmed.size();) {
            const std::optional<std::size_t> end = pattern.endIn(trimmed.substr(from));
            if (!end) {
                break;
            }
            std::string_view rest = trimmed.substr(from + *end);
            from += *end;
            skipPartings(rest);
            std::optional<double> unit;
            if (!skipUnit(rest, unit)) {
                continue;
            }
            skipPartings(rest);
            std::string_view text;
            SpectrumFields cursor(rest, '\0');
            if (!cursor.next(text) || !SpectrumField::of(text).beginsAsNumber()) {
                continue;
            }
            const double value = checkedTime(text, path, line.at.index);
            const double scale = timeScaleToSeconds(timeTable);
            // A time written in another unit than the definition's would
            // scale every simulated spectrum by the wrong factor.
            if (unit && *unit != scale) {
                const std::string definitionUnit =
                    SpectrumFields::lower(ParserDefinitionKeys::stringKey(timeTable, "unit").value_or("s"));
                throw SpectrumReadError("Time in another unit than the parser definition's \"" + definitionUnit +
                                        "\" in spectrum file: " + path + SpectrumLines::lineSuffix(line.at.index));
            }
            return value * scale;
        }
    }
    return std::nullopt;
}

std::optional<double> SpectrumTimes::readTimeFromMarkerValues(const SpectrumLines& lines,
                                                              const toml::table& timeTable, const std::string& path)
{
    const std::optional<std::string> marker = ParserDefinitionKeys::stringKey(timeTable, "marker");
    if (!marker) {
        return std::nullopt;
    }
    const long long index = ParserDefinitionKeys::integerKey(timeTable, "index").value_or(0);
    const std::string separator =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(timeTable, "separator").value_or("whitespace"));
    SpectrumLines::Line line;
    for (SpectrumLines::Position at = lines.begin(); lines.read(at, line); at = line.next) {
        if (SpectrumFields::trim(line.text) != *marker) {
            continue;
        }
        SpectrumLines::Line values;
        if (!lines.read(line.next, values)) {
            return std::nullopt;
        }
        SpectrumFields cursor(values.text, SpectrumFields::delimiterOf(separator));
        long long position = 0;
        for (std::string_view text; cursor.next(text);) {
            if (!SpectrumField::of(text).beginsAsNumber()) {
                continue;
            }
            if (position == index) {
                return checkedTime(text, path, values.at.index) * timeScaleToSeconds(timeTable);
            }
            ++position;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

double SpectrumTimes::checkedTime(std::string_view text, const std::string& path, std::size_t lineIndex)
{
    const SpectrumField field = SpectrumField::of(text);
    // A clock ("10:00", "00:09:40") or a decimal comma ("600,5") is no time
    // in the definition's unit, and the number it begins with would scale
    // every simulated spectrum wrongly; letters after the number ("600s")
    // name the unit, which the definition gives.
    if (field.outOfRange || field.digitAfterNumber || !(std::isfinite(field.value) && field.value >= 0.0)) {
        throw SpectrumReadError("Invalid time in spectrum file: " + path + SpectrumLines::lineSuffix(lineIndex));
    }
    return field.value;
}

double SpectrumTimes::timeScaleToSeconds(const toml::table& timeTable)
{
    const std::string unit =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(timeTable, "unit").value_or("s"));
    if (const std::optional<double> factor = timeUnitFactor(unit)) {
        return *factor;
    }
    // Taken as seconds, a time in another unit would scale every simulated
    // spectrum by the wrong factor without any sign.
    throw SpectrumReadError("Unknown time unit \"" + unit +
                            "\" in parser definition; use s, ms, us, ns, min or h.");
}

} // namespace dorvane

#include "core/SpectrumTimes.h"

#include "config/CLocaleNumber.h"
#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumLabel.h"
#include "core/SpectrumReadError.h"
#include "core/species/AsciiClass.h"

#include <cmath>
#include <string>
#include <vector>

namespace dorvane {

namespace {

using Unit = SpectrumTimes::Unit;

// No unit is written in more characters ("in milliseconds", "hh:mm:ss"):
// a longer word or bracket is something else, and is looked at no further,
// so that a line of many labels is searched in time linear in its length.
constexpr std::size_t longestUnitText = 24;

// "\xC2\xB5" is the micro sign (U+00B5) in UTF-8; the Greek mu is a different character.
bool isMicroSignByte(char c)
{
    return c == '\xC2' || c == '\xB5';
}

bool isUnitLetter(char c)
{
    return ascii::isAlpha(c) || isMicroSignByte(c);
}

// A unit written as a word, after "in" or not.
std::optional<Unit> unitWord(const std::string& word)
{
    struct Named {
        const char* name;
        Unit unit;
    };
    static const Named units[] = {
        {"s", {1.0, 1.0}},          {"sec", {1.0, 1.0}},          {"secs", {1.0, 1.0}},
        {"second", {1.0, 1.0}},     {"seconds", {1.0, 1.0}},      {"ms", {1.0, 1e3}},
        {"msec", {1.0, 1e3}},       {"millisecond", {1.0, 1e3}},  {"milliseconds", {1.0, 1e3}},
        {"us", {1.0, 1e6}},         {"\xC2\xB5s", {1.0, 1e6}},    {"usec", {1.0, 1e6}},
        {"microsecond", {1.0, 1e6}}, {"microseconds", {1.0, 1e6}}, {"ns", {1.0, 1e9}},
        {"nsec", {1.0, 1e9}},       {"nanosecond", {1.0, 1e9}},   {"nanoseconds", {1.0, 1e9}},
        {"min", {60.0, 1.0}},       {"mins", {60.0, 1.0}},        {"minute", {60.0, 1.0}},
        {"minutes", {60.0, 1.0}},   {"h", {3600.0, 1.0}},         {"hr", {3600.0, 1.0}},
        {"hrs", {3600.0, 1.0}},     {"hour", {3600.0, 1.0}},      {"hours", {3600.0, 1.0}},
    };
    for (const Named& known : units) {
        if (word == known.name) {
            return known.unit;
        }
    }
    return std::nullopt;
}

// A clock: two or three parts parted by ':', each one letter written once
// or more, hours before minutes before seconds with none left out between.
std::optional<Unit> clockUnit(const std::string& text)
{
    static const std::string order = "hms";
    std::vector<char> letters;
    std::size_t partStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ':') {
            if (text[i] != text[partStart]) {
                return std::nullopt;
            }
            continue;
        }
        if (i == partStart) {
            return std::nullopt;
        }
        letters.push_back(text[partStart]);
        partStart = i + 1;
    }
    if (letters.size() < 2 || letters.size() > 3) {
        return std::nullopt;
    }
    const std::size_t first = order.find(letters.front());
    if (first == std::string::npos || first + letters.size() > order.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < letters.size(); ++k) {
        if (letters[k] != order[first + k]) {
            return std::nullopt;
        }
    }
    Unit unit;
    unit.clockParts = letters.size();
    unit.firstPartSeconds = letters.front() == 'h' ? 3600.0 : 60.0;
    return unit;
}

SpectrumReadError invalidTime(const std::string& path, std::size_t lineIndex)
{
    return SpectrumReadError("Invalid time in spectrum file: " + path + SpectrumLines::lineSuffix(lineIndex));
}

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

// The word at the start of rest, up to what parts it from the number;
// nothing past the longest unit.
std::string_view leadingWord(std::string_view rest)
{
    std::size_t end = 0;
    while (end < rest.size() && end <= longestUnitText && !partsLabelFromTime(rest[end]) && rest[end] != '(' &&
           rest[end] != '[') {
        ++end;
    }
    return rest.substr(0, end);
}

// A unit in brackets at the start of rest ("(s)", "[ms]", "(hh:mm:ss)",
// "()"): the length up to and with the closing bracket, and what the
// brackets hold; nothing when rest opens no brackets that close soon after
// on a unit's characters.
std::optional<std::size_t> bracketsAt(std::string_view rest, std::string_view& inside)
{
    if (rest.empty() || (rest.front() != '(' && rest.front() != '[')) {
        return std::nullopt;
    }
    const char close = rest.front() == '(' ? ')' : ']';
    for (std::size_t at = 1; at < rest.size() && at <= longestUnitText + 1; ++at) {
        if (rest[at] == close) {
            inside = SpectrumFields::trim(rest.substr(1, at - 1));
            return at + 1;
        }
        if (!isUnitLetter(rest[at]) && !ascii::isSpace(rest[at]) && rest[at] != ':') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// What stands between a time's label and its number, past what parts
// them: nothing, a time unit ("Live time, s: 600", "Real time in seconds:
// 612") or a time unit in brackets ("(s)", "[ms]", "(hh:mm:ss)", "()").
// Moves rest past it. False when brackets hold something else ("Live time
// (preset): 600"), which makes the number no measured time.
bool skipUnit(std::string_view& rest, std::optional<Unit>& unit)
{
    std::string_view inside;
    if (const std::optional<std::size_t> length = bracketsAt(rest, inside)) {
        rest.remove_prefix(*length);
        if (inside.empty()) {
            return true;
        }
        unit = SpectrumTimes::unitNamed(inside);
        return unit.has_value();
    }
    if (!rest.empty() && (rest.front() == '(' || rest.front() == '[')) {
        return false;
    }
    std::string_view after = rest;
    std::string_view word = leadingWord(after);
    if (word.size() == 2 && ascii::toLower(word[0]) == 'i' && ascii::toLower(word[1]) == 'n' &&
        word.size() < after.size() && ascii::isSpace(after[word.size()])) {
        after.remove_prefix(word.size());
        skipPartings(after);
        word = leadingWord(after);
    }
    unit = SpectrumTimes::unitNamed(word);
    if (unit) {
        rest = after.substr(word.size());
    }
    return true;
}

// Whether a number begins text as strtod reads one: a digit, a sign or a
// point before a digit, or inf or nan as a word. Looks at a few characters
// only: a label that no number follows costs no more than its own length.
bool numberBegins(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
    }
    if (at < text.size() && ascii::isDigit(text[at])) {
        return true;
    }
    std::size_t letters = at;
    while (letters < text.size() && letters - at <= 8 && ascii::isAlpha(text[letters])) {
        ++letters;
    }
    std::string word(text.substr(at, letters - at));
    for (char& c : word) {
        c = ascii::toLower(c);
    }
    const bool wordEnds = letters == text.size() || !ascii::isAlpha(text[letters]);
    return wordEnds && (word == "inf" || word == "infinity" || word == "nan");
}

// A time as the file writes it: a number, or the parts of a clock, with the
// unit glued to it or standing after it.
struct WrittenTime {
    std::vector<double> parts;  // one: a number; two or three: a clock
    bool outOfRange = false;
    // The number goes on ("600,5", "3.5.1", "10:00:00:00") or letters that
    // name no unit are glued to it ("600x"): no unit makes it a time.
    bool spoiled = false;
    std::optional<Unit> unit;
};

// The end of the time's own text: white space, or what parts one item of a
// line from the next ("LT=600;RT=612.3").
std::size_t timeTextEnd(std::string_view text)
{
    std::size_t end = 0;
    while (end < text.size() && !ascii::isSpace(text[end]) && text[end] != ';' && text[end] != '"' &&
           text[end] != '\'' && text[end] != '(' && text[end] != '[' && text[end] != ')' && text[end] != ']' &&
           text[end] != '=') {
        ++end;
    }
    return end;
}

// The parts of a clock at the start of text ("00:10:00", "10:12.3"): whole
// numbers parted by ':', the last with a decimal fraction or not. The
// length read; 0 when no clock begins text.
std::size_t readClock(std::string_view text, WrittenTime& time)
{
    std::size_t at = 0;
    std::vector<double> parts;
    bool outOfRange = false;
    while (true) {
        const std::size_t start = at;
        while (at < text.size() && ascii::isDigit(text[at])) {
            ++at;
        }
        if (at == start) {
            return 0;
        }
        const bool fraction = at + 1 < text.size() && text[at] == '.' && ascii::isDigit(text[at + 1]);
        if (fraction) {
            ++at;
            while (at < text.size() && ascii::isDigit(text[at])) {
                ++at;
            }
        }
        const NumberPrefix part = readNumberPrefix(std::string(text.substr(start, at - start)).c_str());
        parts.push_back(part.value);
        outOfRange = outOfRange || part.outOfRange;
        const bool more = !fraction && at + 1 < text.size() && text[at] == ':' && ascii::isDigit(text[at + 1]);
        if (!more) {
            break;
        }
        ++at;
    }
    if (parts.size() < 2) {
        return 0;
    }
    time.parts = std::move(parts);
    time.outOfRange = outOfRange;
    return at;
}

// The time at the start of text, which a number begins.
WrittenTime writtenTimeAt(std::string_view text, bool unitAfter)
{
    WrittenTime time;
    const std::size_t end = timeTextEnd(text);
    const std::string_view own = text.substr(0, end);
    std::size_t length = readClock(own, time);
    if (length == 0) {
        const NumberPrefix number = readNumberPrefix(std::string(own).c_str());
        if (number.length == 0) {
            return time;
        }
        time.parts = {number.value};
        time.outOfRange = number.outOfRange;
        length = number.length;
    }
    std::string_view rest = own.substr(length);
    if (rest.size() >= 2 && (rest[0] == ',' || rest[0] == '.' || rest[0] == ':') && ascii::isDigit(rest[1])) {
        time.spoiled = true;
        return time;
    }
    std::size_t letters = 0;
    while (letters < rest.size() && isUnitLetter(rest[letters])) {
        ++letters;
    }
    if (letters > 0) {
        time.unit = SpectrumTimes::unitNamed(rest.substr(0, letters));
        time.spoiled = !time.unit || (letters < rest.size() && ascii::isDigit(rest[letters]));
        return time;
    }
    if (!unitAfter) {
        return time;
    }
    // A unit after the number and a blank, or in the next column ("600,s",
    // "\"600\";\"s\""): a word of its own ("600 s", "10 min,", "600 s (98 %
    // live)", "00:10:00 hh:mm:ss") or a unit in brackets ("600 [s]"). Other
    // words ("of 620 preset", "Live time: ...", "RT=612.3") are no unit of it.
    std::string_view after = text.substr(length);
    std::size_t parting = 0;
    while (parting < after.size() && (ascii::isSpace(after[parting]) || after[parting] == ',' ||
                                      after[parting] == ';' || after[parting] == '"' || after[parting] == '\'')) {
        ++parting;
    }
    if (parting == 0) {
        return time;
    }
    after.remove_prefix(parting);
    std::string_view inside;
    if (bracketsAt(after, inside)) {
        time.unit = SpectrumTimes::unitNamed(inside);
        return time;
    }
    std::size_t word = 0;
    while (word < after.size() && word <= longestUnitText && (isUnitLetter(after[word]) || after[word] == ':')) {
        ++word;
    }
    const bool wordEnds = word < after.size() ? !ascii::isDigit(after[word]) && !isUnitLetter(after[word]) : true;
    if (word > 0 && wordEnds) {
        time.unit = SpectrumTimes::unitNamed(after.substr(0, word));
    }
    return time;
}

// The seconds of a written time in its unit; nothing when the unit does not
// fit its form (a clock of other parts, a clock in a unit of one number) or
// it is no number of zero or more.
std::optional<double> secondsIn(const WrittenTime& time, const Unit& unit)
{
    const std::size_t clockParts = time.parts.size() == 1 ? 0 : time.parts.size();
    if (time.outOfRange || clockParts != unit.clockParts) {
        return std::nullopt;
    }
    for (const double part : time.parts) {
        if (!(std::isfinite(part) && part >= 0.0)) {
            return std::nullopt;
        }
    }
    if (clockParts == 0) {
        return time.parts.front() * unit.multiplier / unit.divisor;
    }
    double total = time.parts.front();
    for (std::size_t k = 1; k < time.parts.size(); ++k) {
        // Minutes and seconds after a larger part count up to 59.
        if (!(time.parts[k] < 60.0)) {
            return std::nullopt;
        }
        total = total * 60.0 + time.parts[k];
    }
    return total * unit.firstPartSeconds / std::pow(60.0, static_cast<double>(clockParts - 1));
}

} // namespace

std::optional<SpectrumTimes::Unit> SpectrumTimes::unitNamed(std::string_view text)
{
    std::string lowered(SpectrumFields::trim(text));
    for (char& c : lowered) {
        c = ascii::toLower(c);
    }
    if (lowered.size() > 3 && lowered.compare(0, 2, "in") == 0 && ascii::isSpace(lowered[2])) {
        lowered = std::string(SpectrumFields::trim(std::string_view(lowered).substr(3)));
    }
    if (const std::optional<Unit> unit = unitWord(lowered)) {
        return unit;
    }
    return clockUnit(lowered);
}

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
        // The time is the number right after its label, a word or words of
        // their own, past what separates the two and a unit ("Live time: 600
        // s", "Live time:600", "Live time (s): 600", "Live time, s: 600",
        // "LT=600;RT=612.3"), never a number of another label on the same
        // line. A label that a number does not follow ("# Real time and Live
        // time in seconds", "Real time clock: 10:42:17", "Live time preset:
        // 600 s", "Live time (preset): 600") is no time: the search goes on.
        for (std::size_t from = 0; from <= trimmed.size();) {
            const std::optional<std::size_t> end = pattern.wordEndIn(trimmed.substr(from));
            if (!end) {
                break;
            }
            std::string_view rest = trimmed.substr(from + *end);
            from += *end;
            skipPartings(rest);
            std::optional<Unit> unit;
            if (!skipUnit(rest, unit)) {
                continue;
            }
            skipPartings(rest);
            if (const std::optional<double> seconds = checkedTime(rest, true, unit, timeTable, path, line.at.index)) {
                return seconds;
            }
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
                // The fields are the values: a unit glued to one is its own,
                // a word beside it is another field.
                return checkedTime(text, false, std::nullopt, timeTable, path, values.at.index);
            }
            ++position;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> SpectrumTimes::checkedTime(std::string_view text, bool unitAfter,
                                                 const std::optional<Unit>& unitBefore, const toml::table& timeTable,
                                                 const std::string& path, std::size_t lineIndex)
{
    if (!numberBegins(text)) {
        return std::nullopt;
    }
    const WrittenTime time = writtenTimeAt(text, unitAfter);
    if (time.parts.empty()) {
        return std::nullopt;
    }
    // A clock without its unit ("10:00"), a decimal comma ("600,5") or
    // letters that name no unit ("600x") give no number of one unit.
    if (time.spoiled) {
        throw invalidTime(path, lineIndex);
    }
    const Unit definitionUnit = timeScaleToSeconds(timeTable);
    // A unit written in the file says what its number means; two that differ
    // leave it open.
    if (unitBefore && time.unit && *unitBefore != *time.unit) {
        throw SpectrumReadError("Time with two units in spectrum file: " + path +
                                SpectrumLines::lineSuffix(lineIndex));
    }
    const Unit& unit = unitBefore ? *unitBefore : time.unit ? *time.unit : definitionUnit;
    const std::optional<double> seconds = secondsIn(time, unit);
    if (!seconds) {
        throw invalidTime(path, lineIndex);
    }
    return seconds;
}

SpectrumTimes::Unit SpectrumTimes::timeScaleToSeconds(const toml::table& timeTable)
{
    const std::string unit =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(timeTable, "unit").value_or("s"));
    if (const std::optional<Unit> named = unitNamed(unit)) {
        return *named;
    }
    // Taken as seconds, a time in another unit would scale every simulated
    // spectrum by the wrong factor without any sign.
    throw SpectrumReadError("Unknown time unit \"" + unit +
                            "\" in parser definition; use s, ms, us, ns, min, h or a clock such as hh:mm:ss.");
}

} // namespace dorvane

#include "core/SpectrumTimes.h"

#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumField.h"
#include "core/SpectrumFields.h"
#include "core/SpectrumLabel.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumTimeLine.h"
#include "core/species/AsciiClass.h"

#include <algorithm>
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

// The bytes of the micro sign as files write it: U+00B5 in UTF-8
// ("\xC2\xB5") or in Latin-1 ("\xB5"), or the Greek small mu U+03BC in UTF-8
// ("\xCE\xBC"), which fonts draw alike.
bool isMicroSignByte(char c)
{
    return c == '\xC2' || c == '\xB5' || c == '\xCE' || c == '\xBC';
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
        {"us", {1.0, 1e6}},         {"\xC2\xB5s", {1.0, 1e6}},    {"\xB5s", {1.0, 1e6}},
        {"\xCE\xBCs", {1.0, 1e6}},   {"usec", {1.0, 1e6}},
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
    // A quantity over its unit: "Live time/s: 600", "Live time / ms: 600000".
    if (!rest.empty() && rest.front() == '/') {
        std::string_view after = rest.substr(1);
        skipPartings(after);
        const std::string_view word = leadingWord(after);
        unit = SpectrumTimes::unitNamed(word);
        rest = after.substr(word.size());
        return unit.has_value();
    }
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
// unit glued to it or standing after it; or numbers each with a unit, each
// unit smaller than the one before ("5 min 30 s", "1 h 2 min").
struct WrittenTime {
    std::vector<double> parts;  // one: a number; two or three: a clock
    bool outOfRange = false;
    // The number goes on ("600,5", "3.5.1", "10:00:00:00", "6#00", "60-0",
    // "6'000", a control byte among its digits), letters that name no unit
    // are glued to it ("600x"), or a number follows its unit that is no
    // smaller part of the time ("612.3 s 600 s", "5 min 30"): no unit makes
    // it one time.
    bool spoiled = false;
    std::optional<Unit> unit;
    // The seconds of the numbers after the first of a compound time.
    double laterSeconds = 0.0;
    // A word or bracket in the unit's place that names no unit ("600 ks",
    // "10 d", "5 weeks").
    std::string unknownUnit;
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
        const SpectrumField part = SpectrumField::of(text.substr(start, at - start));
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

// What may stand glued after a time's number or unit: nothing, or a mark
// that closes it as an item of a line ("600,", "LT:600,RT:612", "600 s.")
// where no digit goes on after the mark.
bool closesTime(std::string_view rest)
{
    return rest.empty() ||
           ((rest[0] == ',' || rest[0] == ':' || rest[0] == '.') && (rest.size() == 1 || !ascii::isDigit(rest[1])));
}

// The number or clock that begins `own`, a time's own text, with the unit
// glued to it: the length of the two. What a number is, is decided as for
// the counts and channels of the data: a number that goes on past a mark
// other than one that closes it is spoiled, as is one that a control byte
// breaks.
std::size_t readGluedTime(std::string_view own, WrittenTime& time)
{
    std::size_t length = readClock(own, time);
    if (length == 0) {
        const SpectrumField field = SpectrumField::of(own);
        if (!field.beginsAsNumber()) {
            return 0;
        }
        time.parts = {field.value};
        time.outOfRange = field.outOfRange;
        if (field.spoilt) {
            time.spoiled = true;
            return own.size();
        }
        length = field.length;
    }
    std::size_t letters = 0;
    while (length + letters < own.size() && isUnitLetter(own[length + letters])) {
        ++letters;
    }
    if (letters > 0) {
        time.unit = SpectrumTimes::unitNamed(own.substr(length, letters));
        time.spoiled = !time.unit;
    }
    time.spoiled = time.spoiled || !closesTime(own.substr(length + letters));
    return length + letters;
}

// Whether nothing of the time's item follows position `at` of text: the
// end of the line, or what closes an item ("600 ks", "10 d, RT: 612").
bool itemEndsAt(std::string_view text, std::size_t at)
{
    while (at < text.size() && (ascii::isSpace(text[at]) || text[at] == '"' || text[at] == '\'' || text[at] == '.')) {
        ++at;
    }
    return at == text.size() || text[at] == ',' || text[at] == ';' || text[at] == ')' || text[at] == ']';
}

// A unit after the number at position `at` of text, past a blank or in the
// next column ("600 s", "600,s", "\"600\";\"s\""): a word of its own ("10
// min,", "600 s (98 % live)", "00:10:00 hh:mm:ss") or a unit in brackets
// ("600 [s]"). Other words ("of 620 preset", "Live time: ...", "RT=612.3")
// are no unit of it, unless they end the time's item: a word there names
// its unit or none ("600 ks"). The position past the unit; `at` without one.
std::size_t readUnitAfter(std::string_view text, std::size_t at, WrittenTime& time)
{
    std::size_t start = at;
    while (start < text.size() && (ascii::isSpace(text[start]) || text[start] == ',' || text[start] == ';' ||
                                   text[start] == '"' || text[start] == '\'')) {
        ++start;
    }
    if (start == at) {
        return at;
    }
    const std::string_view after = text.substr(start);
    std::string_view inside;
    if (const std::optional<std::size_t> brackets = bracketsAt(after, inside)) {
        time.unit = SpectrumTimes::unitNamed(inside);
        if (!time.unit && !inside.empty() && itemEndsAt(text, start + *brackets)) {
            time.unknownUnit = std::string(after.substr(0, *brackets));
        }
        return time.unit ? start + *brackets : at;
    }
    std::size_t word = 0;
    while (word < after.size() && word <= longestUnitText && (isUnitLetter(after[word]) || after[word] == ':')) {
        ++word;
    }
    const bool wordEnds = word < after.size() ? !ascii::isDigit(after[word]) && !isUnitLetter(after[word]) : true;
    if (word == 0 || !wordEnds) {
        return at;
    }
    time.unit = SpectrumTimes::unitNamed(after.substr(0, word));
    if (time.unit) {
        return start + word;
    }
    if (itemEndsAt(text, start + word)) {
        time.unknownUnit = std::string(after.substr(0, word));
    }
    return at;
}

// Seconds in one of a unit of one number.
double secondsPerUnit(const Unit& unit)
{
    return unit.multiplier / unit.divisor;
}

// The time at the start of text, which a number begins.
WrittenTime writtenTimeAt(std::string_view text, bool unitAfter)
{
    WrittenTime time;
    const std::size_t end = timeTextEnd(text);
    std::size_t at = readGluedTime(text.substr(0, end), time);
    if (time.parts.empty()) {
        return time;
    }
    // A quote between digits parts thousands ("6'000 s").
    if (end > 0 && end + 1 < text.size() && text[end] == '\'' && ascii::isDigit(text[end - 1]) &&
        ascii::isDigit(text[end + 1])) {
        time.spoiled = true;
    }
    if (time.spoiled || !unitAfter) {
        return time;
    }
    if (!time.unit) {
        at = readUnitAfter(text, at, time);
    }
    // A number after the unit, past a blank, is a further part of the time
    // in a smaller unit ("5 min 30 s"), or leaves the time open.
    std::optional<Unit> last = time.unit;
    while (last && last->clockParts == 0 && time.parts.size() == 1) {
        std::size_t next = at;
        while (next < text.size() && ascii::isSpace(text[next])) {
            ++next;
        }
        if (next == at || !numberBegins(text.substr(next))) {
            break;
        }
        WrittenTime later;
        std::size_t laterEnd = next + readGluedTime(text.substr(next, timeTextEnd(text.substr(next))), later);
        if (!later.spoiled && !later.unit) {
            laterEnd = readUnitAfter(text, laterEnd, later);
        }
        const bool smallerPart = !later.spoiled && later.unit && later.unit->clockParts == 0 &&
                                 later.parts.size() == 1 && !later.outOfRange && std::isfinite(later.parts[0]) &&
                                 later.parts[0] >= 0.0 && secondsPerUnit(*later.unit) < secondsPerUnit(*last);
        if (!smallerPart) {
            time.spoiled = true;
            return time;
        }
        time.laterSeconds += later.parts[0] * later.unit->multiplier / later.unit->divisor;
        last = later.unit;
        at = laterEnd;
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
        return time.parts.front() * unit.multiplier / unit.divisor + time.laterSeconds;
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
    const std::optional<SpectrumTimeLine> time = SpectrumTimeLine::of(timeTable);
    if (!time) {
        return std::nullopt;
    }
    // The time's lines are the ones SpectrumTimeLine names, which the walk over the data passes over.
    // A label's lines hold its keys: the lines without them are passed
    // over unread. A marker's values may be any line: every line is read,
    // and `previous` is the line right before; a label asks for none.
    SpectrumLines::Search search(lines, time->keys());
    SpectrumLines::Line line;
    std::string_view previous;
    for (SpectrumLines::Position at = lines.begin(); search.next(at, line); at = line.next) {
        const SpectrumTimeLine::Role role = time->roleOf(line.text, previous);
        previous = line.text;
        if (role == SpectrumTimeLine::Role::Label) {
            const std::string_view trimmed = SpectrumFields::trim(line.text);
            if (const std::optional<double> seconds = timeInLine(*time, trimmed, *timeTable, path, line.at.index)) {
                return seconds;
            }
        } else if (role == SpectrumTimeLine::Role::Values) {
            return timeInValues(SpectrumFields::trim(line.text), *timeTable, path, line.at.index);
        }
    }
    return std::nullopt;
}

std::optional<double> SpectrumTimes::timeInLine(const SpectrumTimeLine& time, std::string_view line,
                                                const toml::table& timeTable, const std::string& path,
                                                std::size_t lineIndex)
{
    // A label that '/' shares with other times gives its number in the
    // order of the labels ("Real/Live time: 612.3 / 600 s"); numbers not as
    // many as the labels leave each time open.
    if (const std::optional<SpectrumTimeLine::Shared> shared = time.sharedIn(line)) {
        if (!shared->text) {
            throw invalidTime(path, lineIndex);
        }
        // A unit may stand among the words of its label after the time's own ("Real/Live time (s)").
        std::string_view rest = shared->afterLabel;
        std::optional<Unit> unit;
        for (skipPartings(rest); !rest.empty() && !unit; skipPartings(rest)) {
            if (!skipUnit(rest, unit)) {
                return std::nullopt;
            }
            if (!unit) {
                rest.remove_prefix(std::max<std::size_t>(leadingWord(rest).size(), 1));
            }
        }
        return checkedTime(*shared->text, true, unit, timeTable, path, lineIndex);
    }
    // The time is the number right after its label, a word or words of
    // their own, past what separates the two and a unit ("Live time: 600 s",
    // "Live time:600", "Live time (s): 600", "Live time, s: 600",
    // "LT=600;RT=612.3"), never a number of another label on the same line.
    // A label that a number does not follow ("# Real time and Live time in
    // seconds", "Real time clock: 10:42:17", "Live time preset: 600 s", "Live
    // time (preset): 600") is no time: the search goes on.
    const SpectrumLabel& pattern = time.label();
    for (std::size_t from = 0; from <= line.size();) {
        const std::optional<std::size_t> end = pattern.wordEndIn(line.substr(from));
        if (!end) {
            break;
        }
        std::string_view rest = line.substr(from + *end);
        from += *end;
        skipPartings(rest);
        std::optional<Unit> unit;
        if (!skipUnit(rest, unit)) {
            continue;
        }
        skipPartings(rest);
        if (const std::optional<double> seconds = checkedTime(rest, true, unit, timeTable, path, lineIndex)) {
            return seconds;
        }
    }
    return std::nullopt;
}

std::optional<double> SpectrumTimes::timeInValues(std::string_view values, const toml::table& timeTable,
                                                  const std::string& path, std::size_t lineIndex)
{
    const long long index = ParserDefinitionKeys::integerKey(timeTable, "index").value_or(0);
    const std::string separator =
        SpectrumFields::lower(ParserDefinitionKeys::stringKey(timeTable, "separator").value_or("whitespace"));
    SpectrumFields cursor(values, SpectrumFields::delimiterOf(separator));
    long long position = 0;
    for (std::string_view text; cursor.next(text);) {
        if (!SpectrumField::of(text).beginsAsNumber()) {
            continue;
        }
        if (position == index) {
            // The fields are the values: a unit glued to one is its own,
            // a word beside it is another field.
            return checkedTime(text, false, std::nullopt, timeTable, path, lineIndex);
        }
        ++position;
    }
    return std::nullopt;
}

std::optional<double> SpectrumTimes::checkedTime(std::string_view text, bool unitAfter,
                                                 const std::optional<Unit>& unitBefore, const toml::table& timeTable,
                                                 const std::string& path, std::size_t lineIndex)
{
    // Digits that a control byte breaks begin no number, yet are one spoiled.
    if (!numberBegins(text) && !SpectrumField::of(text.substr(0, timeTextEnd(text))).spoilt) {
        return std::nullopt;
    }
    const WrittenTime time = writtenTimeAt(text, unitAfter);
    if (time.parts.empty()) {
        return std::nullopt;
    }
    // A clock without its unit ("10:00"), a decimal comma ("600,5"), broken
    // digits ("6#00") or letters that name no unit ("600x") give no number
    // of one unit.
    if (time.spoiled) {
        throw invalidTime(path, lineIndex);
    }
    if (!time.unknownUnit.empty()) {
        throw SpectrumReadError("Unknown time unit \"" + time.unknownUnit + "\" in spectrum file: " + path +
                                SpectrumLines::lineSuffix(lineIndex));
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

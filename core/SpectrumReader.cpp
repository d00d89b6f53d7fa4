#include "core/SpectrumReader.h"

#include "config/CLocaleNumber.h"
#include "config/FileReadError.h"
#include "config/RegularFile.h"
#include "core/SpectrumReadError.h"
#include "core/species/AsciiClass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace dorvane {

namespace {

// Character classes are those of the C locale (ascii::), so that the
// process's locale cannot change how a line splits or what counts as a digit.

std::string_view trimmedText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && ascii::isSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && ascii::isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// A label as it is searched for: lower case, every run of white space one blank.
std::string labelPattern(std::string_view label)
{
    std::string pattern;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (ascii::isSpace(label[i])) {
            while (i + 1 < label.size() && ascii::isSpace(label[i + 1])) {
                ++i;
            }
            pattern += ' ';
        } else {
            pattern += ascii::toLower(label[i]);
        }
    }
    return pattern;
}

// Where a label (as labelPattern gives it) first stands in text, whatever
// the case of its letters and however much white space parts its words
// ("Channel   Counts" holds "channel counts"): the position just after it.
std::optional<std::size_t> labelEnd(std::string_view text, std::string_view pattern)
{
    if (pattern.empty()) {
        return 0;
    }
    for (std::size_t start = 0; start + pattern.size() <= text.size(); ++start) {
        std::size_t at = start;
        std::size_t matched = 0;
        while (matched < pattern.size() && at < text.size()) {
            if (pattern[matched] == ' ') {
                if (!ascii::isSpace(text[at])) {
                    break;
                }
                while (at < text.size() && ascii::isSpace(text[at])) {
                    ++at;
                }
            } else if (ascii::toLower(text[at]) == pattern[matched]) {
                ++at;
            } else {
                break;
            }
            ++matched;
        }
        if (matched == pattern.size()) {
            return at;
        }
    }
    return std::nullopt;
}

// The numeric prefix of a field as strtod reads it in the C locale. Plain
// digit runs, which make up almost every field of a spectrum, are converted
// directly: up to 15 digits the integer is exact in a double, as strtod's
// result is.
NumberPrefix numberPrefixOf(std::string_view field)
{
    // A word such as "Ch:" or "Counts:", which labelled lines repeat on
    // every line, cannot begin a number (a digit, a sign, a point, or inf or
    // nan): strtod is not asked.
    const auto beginsNumber = [](char c) {
        return ascii::isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'i' || c == 'I' || c == 'n' || c == 'N';
    };
    if (field.empty() || !beginsNumber(field[0])) {
        return NumberPrefix{};
    }
    constexpr std::size_t exactDigits = 15;
    if (!field.empty() && field.size() <= exactDigits &&
        std::all_of(field.begin(), field.end(), ascii::isDigit)) {
        std::uint64_t value = 0;
        for (const char c : field) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return NumberPrefix{static_cast<double>(value), field.size(), false};
    }
    // strtod needs a terminated text; fields are short, so a buffer on the
    // stack spares an allocation per field.
    std::array<char, 64> buffer{};
    if (field.size() < buffer.size()) {
        std::memcpy(buffer.data(), field.data(), field.size());
        buffer[field.size()] = '\0';
        return readNumberPrefix(buffer.data());
    }
    const std::string copy(field);
    return readNumberPrefix(copy.c_str());
}

// One field of a line: a number, a number that something spoils, or a word.
struct Field {
    enum class Kind {
        // All of the field, or a number that one ':', ',' or ';' closes:
        // "12", "2.5e1", "0x10", "inf", "1e999", "12:", "0,".
        Number,
        // A number that goes on: "100,5", "3.5.1", "10:00", "5keV", "600s".
        PartlyNumber,
        // Anything else, also words that strtod begins to read ("information", "Nancy").
        Word,
    };
    Kind kind = Kind::Word;
    std::string_view text;
    double value = 0.0;             // the number the field begins with; none for a word
    bool outOfRange = false;        // that number lies beyond double
    bool digitAfterNumber = false;  // more digits follow it: "10:00", "100,5"

    bool beginsAsNumber() const { return kind != Kind::Word; }
};

Field fieldOf(std::string_view text)
{
    Field field;
    field.text = text;
    const NumberPrefix prefix = numberPrefixOf(text);
    if (prefix.length == 0) {
        return field;
    }
    const std::string_view number = text.substr(0, prefix.length);
    const std::string_view rest = text.substr(prefix.length);
    // strtod begins to read "information" and "Nancy" as inf and nan; a
    // number that is only part of a field holds a digit.
    if (!rest.empty() && std::none_of(number.begin(), number.end(), ascii::isDigit)) {
        return field;
    }
    field.value = prefix.value;
    field.outOfRange = prefix.outOfRange;
    const bool closed = rest.size() == 1 && (rest[0] == ':' || rest[0] == ',' || rest[0] == ';');
    if (rest.empty() || closed) {
        field.kind = Field::Kind::Number;
    } else {
        field.kind = Field::Kind::PartlyNumber;
        field.digitAfterNumber = std::any_of(rest.begin(), rest.end(), ascii::isDigit);
    }
    return field;
}

// A field that names the number after it: a word ("Counts", "Counts:",
// "=") or a number closed by a colon ("12:" in "Channel 12: 340"), never a
// plain number ("10" in "ROI 10 20").
bool isLabel(const Field& field)
{
    return field.kind == Field::Kind::Word || (!field.text.empty() && field.text.back() == ':');
}

char fieldDelimiter(const std::string& separator)
{
    if (separator == "tab") {
        return '\t';
    }
    if (separator == "comma") {
        return ',';
    }
    if (separator == "semicolon") {
        return ';';
    }
    return '\0';
}

// The fields of a line one after the other, so that a line of any length is
// read without a copy of its fields. With a delimiter, the pieces between
// delimiters, trimmed; without one, the runs of characters other than white
// space. A field in double quotes ("12", "Live time (s)") is what the quotes
// hold, delimiters included, as a spreadsheet writes it. Empty pieces (two
// delimiters in a row) are no fields, unless the cursor is asked to keep
// them as the columns they stand for.
class FieldCursor {
public:
    FieldCursor(std::string_view line, char delimiter, bool keepEmpty = false)
        : m_line(line), m_delimiter(delimiter), m_keepEmpty(keepEmpty)
    {
    }

    // The next field, or false at the end of the line.
    bool next(std::string_view& field)
    {
        if (m_delimiter != '\0') {
            while (m_pos <= m_line.size()) {
                field = nextPiece();
                if (!field.empty() || m_keepEmpty) {
                    return true;
                }
            }
            return false;
        }
        while (m_pos < m_line.size() && ascii::isSpace(m_line[m_pos])) {
            ++m_pos;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && !ascii::isSpace(m_line[m_pos])) {
            ++m_pos;
        }
        field = m_line.substr(start, m_pos - start);
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
            field = field.substr(1, field.size() - 2);
        }
        return m_pos > start;
    }

private:
    // The piece from m_pos to the next delimiter outside quotes, trimmed and
    // without its quotes; m_pos goes past that delimiter.
    std::string_view nextPiece()
    {
        std::size_t stop = m_line.find(m_delimiter, m_pos);
        if (stop == std::string_view::npos) {
            stop = m_line.size();
        }
        std::string_view piece = trimmedText(m_line.substr(m_pos, stop - m_pos));
        if (!piece.empty() && piece.front() == '"') {
            // A quoted field ends at its closing quote ("" stands for a quote in it).
            const std::size_t open = static_cast<std::size_t>(piece.data() - m_line.data());
            std::size_t close = open + 1;
            while ((close = m_line.find('"', close)) != std::string_view::npos && close + 1 < m_line.size() &&
                   m_line[close + 1] == '"') {
                close += 2;
            }
            if (close != std::string_view::npos) {
                piece = m_line.substr(open + 1, close - open - 1);
                stop = m_line.find(m_delimiter, close + 1);
                if (stop == std::string_view::npos) {
                    stop = m_line.size();
                }
            }
        }
        m_pos = stop + 1;
        return piece;
    }

    std::string_view m_line;
    char m_delimiter;
    bool m_keepEmpty;
    std::size_t m_pos = 0;
};

bool holdsNumber(std::string_view line, char delimiter)
{
    FieldCursor cursor(line, delimiter);
    for (std::string_view text; cursor.next(text);) {
        if (fieldOf(text).beginsAsNumber()) {
            return true;
        }
    }
    return false;
}

// A line that titles a part of the file: a line in square brackets
// ("[Calibration]", "[DATA1,8 ]"), or words that end in ':' ("$ROI:",
// "ROIs:"). What follows it is another part, whatever its numbers. A
// comment ("# detector reset") titles nothing.
bool isSectionTitle(std::string_view line, char delimiter)
{
    if (line.size() < 2) {
        return false;
    }
    if (line.front() == '[' && line.back() == ']') {
        return true;
    }
    return line.back() == ':' && (line.front() == '$' || ascii::isAlpha(line.front())) &&
           !holdsNumber(line, delimiter);
}

std::string lineSuffix(std::size_t lineIndex)
{
    return " line " + std::to_string(lineIndex + 1);
}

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
// Text in an encoding whose characters are not single bytes: every digit
// would stand between zero bytes, and no line would read. Named by its byte
// order mark, or, without one, by where the zero bytes of ASCII text in
// UTF-16 stand.
std::optional<std::string> unreadEncoding(std::string_view content)
{
    const auto startsWith = [content](std::string_view mark) { return content.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\xFE\xFF"sv)) {
        return startsWith("\xFF"sv) ? "UTF-32LE" : "UTF-32BE";
    }
    if (startsWith("\xFF\xFE"sv)) {
        return "UTF-16LE";
    }
    if (startsWith("\xFE\xFF"sv)) {
        return "UTF-16BE";
    }
    const std::string_view head = content.substr(0, 4096);
    std::size_t zerosAtEven = 0;
    std::size_t zerosAtOdd = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0') {
            ++(i % 2 == 0 ? zerosAtEven : zerosAtOdd);
        }
    }
    const std::size_t pairs = head.size() / 2;
    if (zerosAtOdd * 2 > pairs && zerosAtEven * 8 < zerosAtOdd) {
        return "UTF-16LE";
    }
    if (zerosAtEven * 2 > pairs && zerosAtOdd * 8 < zerosAtEven) {
        return "UTF-16BE";
    }
    return std::nullopt;
}

} // namespace

// The text is kept whole and walked forward; nothing is kept per line, so
// that a file of many short lines costs no more than its own size.
class SpectrumReader::Lines {
public:
    explicit Lines(std::string content) : m_content(std::move(content))
    {
        // Editors on Windows put a byte order mark before UTF-8 text; it is
        // no character of the first line, which would otherwise lose its
        // first field.
        const std::string_view byteOrderMark = "\xEF\xBB\xBF";
        if (m_content.compare(0, byteOrderMark.size(), byteOrderMark) == 0) {
            m_begin.offset = byteOrderMark.size();
        }
        // Programs of the DOS age end a text with Ctrl-Z, glued to its last
        // line or after its line end: no character of the text.
        constexpr char endOfText = '\x1A';
        std::size_t end = m_content.size();
        while (end > m_begin.offset &&
               (m_content[end - 1] == endOfText || m_content[end - 1] == '\r' || m_content[end - 1] == '\n')) {
            --end;
        }
        const std::size_t mark = m_content.find(endOfText, end);
        if (mark != std::string::npos) {
            m_content.resize(mark);
        }
        m_carriageReturns = m_content.find('\r', m_begin.offset) != std::string::npos;
    }

    LinePosition begin() const { return m_begin; }

    // The line at `at`, without its line end; false past the last line. The
    // last line, when no line end closes it, keeps every character.
    //
    // A line ends at LF, CR LF, CR CR LF (a CR LF text written again on
    // Windows) or a lone CR (old Mac files): at the first CR or LF, the
    // line end taking the characters that make one. The line feed is found
    // first, the fastest search, and a CR looked for only before it, in
    // text that holds any: a CR LF text costs no more than an LF one.
    bool read(LinePosition at, Line& line) const
    {
        const std::size_t size = m_content.size();
        if (at.offset >= size) {
            return false;
        }
        const char* const text = m_content.data();
        const std::size_t feed = nextFeed(at.offset);
        std::size_t end = feed;
        std::size_t next = feed < size ? feed + 1 : size;
        if (m_carriageReturns) {
            if (const void* found = std::memchr(text + at.offset, '\r', feed - at.offset)) {
                end = static_cast<std::size_t>(static_cast<const char*>(found) - text);
                next = end + carriageReturnEnding(end);
            }
        }
        line.text = std::string_view(text + at.offset, end - at.offset);
        line.at = at;
        line.next = LinePosition{next, at.index + 1};
        return true;
    }

private:
    // Where the first LF at or after `from` stands (the text's size when
    // none does). The last one found is kept: lines ended by lone CRs before
    // a far LF are read without searching to it again for each.
    std::size_t nextFeed(std::size_t from) const
    {
        if (!m_feedKnown || from < m_feedFrom || from > m_feed) {
            const void* found = std::memchr(m_content.data() + from, '\n', m_content.size() - from);
            m_feed = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_content.data())
                                      : m_content.size();
            m_feedFrom = from;
            m_feedKnown = true;
        }
        return m_feed;
    }

    // How many characters the line end that begins with the CR at `at`
    // takes: CR LF, CR CR LF or a lone CR.
    std::size_t carriageReturnEnding(std::size_t at) const
    {
        const std::size_t size = m_content.size();
        if (at + 1 < size && m_content[at + 1] == '\n') {
            return 2;
        }
        if (at + 2 < size && m_content[at + 1] == '\r' && m_content[at + 2] == '\n') {
            return 3;
        }
        return 1;
    }

    std::string m_content;
    LinePosition m_begin;
    bool m_carriageReturns = false;  // the text holds a CR
    mutable bool m_feedKnown = false;
    mutable std::size_t m_feedFrom = 0;
    mutable std::size_t m_feed = 0;
};

struct SpectrumReader::DataLineRules {
    std::string startMode;
    std::string startValue;
    // "label" mode: the start value as labelEnd searches for it, made once for every line.
    std::string startLabel;
    std::string separator;
    std::string endMarker;
    bool stopOnBlank = false;
    bool stopOnNonNumeric = true;
    // Read once, not per line: a definition lookup costs more than a line.
    char delimiter = '\0';
    long long channelColumn = 0;
    long long countsColumn = 1;
};

SpectrumData SpectrumReader::readWithDefinition(const std::string& path, const toml::table& definition)
{
    const Lines lines = readLines(path);

    SpectrumData data;
    if (const toml::table* timeTable = definition["time"].as_table()) {
        data.realTime = readTime(lines, (*timeTable)["real"].as_table(), path);
        data.liveTime = readTime(lines, (*timeTable)["live"].as_table(), path);
    }

    const toml::table* dataTable = definition["data"].as_table();
    if (dataTable == nullptr) {
        throw SpectrumReadError("Parser definition missing [data] table.");
    }

    const std::string layout = lower(stringKey(*dataTable, "layout").value_or(""));
    if (layout == "pairs" || layout == "channel-count-pairs") {
        parsePairs(data, lines, *dataTable, path);
    } else if (layout == "count-only") {
        parseCountOnly(data, lines, *dataTable, path);
    } else {
        throw SpectrumReadError("Unsupported parser definition data.layout: " + layout);
    }
    return data;
}

SpectrumReader::Lines SpectrumReader::readLines(const std::string& path)
{
    // A FIFO or device named like a spectrum would block the reading worker
    // beyond any stop request, or never end; only regular files of a bounded
    // size are read, and the content read is that of the file checked.
    std::string content;
    try {
        content = readRegularFile(path, maxFileBytes);
    } catch (const FileReadError& error) {
        switch (error.reason()) {
            case FileReadError::Reason::Missing:
            case FileReadError::Reason::CannotOpen:
                throw SpectrumReadError("Failed to open spectrum file: " + path);
            case FileReadError::Reason::TooLarge:
                throw SpectrumReadError("Spectrum file larger than 256 MiB: " + path);
            case FileReadError::Reason::ReadFailed:
                throw SpectrumReadError("I/O error while reading spectrum file: " + path);
            case FileReadError::Reason::NotRegular:
                break;
        }
        throw SpectrumReadError(error.what());
    }
    if (const std::optional<std::string> encoding = unreadEncoding(content)) {
        throw SpectrumReadError("Spectrum file in " + *encoding + ", not in ASCII or UTF-8: " + path);
    }
    return Lines(std::move(content));
}

std::string_view SpectrumReader::trim(std::string_view text)
{
    return trimmedText(text);
}

std::string SpectrumReader::lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = ascii::toLower(c);
    }
    return result;
}

std::vector<double> SpectrumReader::numericFields(std::string_view line, const std::string& separator)
{
    std::vector<double> values;
    FieldCursor cursor(line, fieldDelimiter(separator));
    for (std::string_view text; cursor.next(text);) {
        const Field field = fieldOf(text);
        if (field.beginsAsNumber() && !field.outOfRange) {
            values.push_back(field.value);
        }
    }
    return values;
}

bool SpectrumReader::lineStartsData(std::string_view trimmedLine, const DataLineRules& rules)
{
    if (rules.startMode == "immediate") {
        return true;
    }
    if (rules.startValue.empty()) {
        return false;
    }
    if (rules.startMode == "marker") {
        return trimmedLine == rules.startValue;
    }
    if (rules.startMode == "label") {
        // A header written with other spacing ("Channel   Counts", "Channel\tCounts") holds the label too.
        return labelEnd(trimmedLine, rules.startLabel).has_value();
    }
    return false;
}

std::size_t SpectrumReader::checkedChannel(double channel, const std::string& path, std::size_t lineIndex)
{
    // NaN fails every comparison, so the test is written to let only sound values through.
    if (!(channel >= 0.0 && channel <= maxChannel)) {
        throw SpectrumReadError("Channel number out of range in spectrum file: " + path + lineSuffix(lineIndex));
    }
    return static_cast<std::size_t>(channel);
}

void SpectrumReader::storeCountAt(std::vector<double>& counts, std::size_t channel, double value)
{
    // Channels mostly come in order, each one past the last.
    if (channel == counts.size()) {
        counts.push_back(value);
        return;
    }
    if (channel > counts.size()) {
        counts.resize(channel + 1, 0.0);
    }
    counts[channel] = value;
}

SpectrumReader::DataLineRules SpectrumReader::dataLineRules(const toml::table& dataTable,
                                                            const std::string& defaultStartMode)
{
    DataLineRules rules;
    rules.startMode = lower(stringKey(dataTable, "start_mode").value_or(defaultStartMode));
    rules.startValue = stringKey(dataTable, "start_value").value_or("");
    rules.startLabel = labelPattern(trim(rules.startValue));
    rules.separator = lower(stringKey(dataTable, "separator").value_or("whitespace"));
    rules.delimiter = fieldDelimiter(rules.separator);
    rules.endMarker = stringKey(dataTable, "end_marker").value_or("");
    rules.stopOnBlank = booleanKey(dataTable, "stop_on_blank").value_or(false);
    rules.stopOnNonNumeric = booleanKey(dataTable, "stop_on_non_numeric").value_or(true);
    rules.channelColumn = integerKey(dataTable, "channel_column").value_or(0);
    rules.countsColumn = integerKey(dataTable, "counts_column").value_or(1);
    return rules;
}

std::optional<SpectrumReader::LinePosition> SpectrumReader::firstDataLine(const Lines& lines,
                                                                          const DataLineRules& rules)
{
    if (rules.startMode == "immediate") {
        return lines.begin();
    }
    Line line;
    for (LinePosition at = lines.begin(); lines.read(at, line); at = line.next) {
        if (lineStartsData(trim(line.text), rules)) {
            return line.next;
        }
    }
    return std::nullopt;
}

// The data part of a file begins after the start line (at the first line
// when the data start at once) and holds the data lines. The rule, in two
// sentences:
//
//   A data line is a line whose fields that the definition reads are
//   numbers, in the form of the data: the form that most lines shaped like
//   data lines share, from the start of the data to the end marker (of two
//   forms as common, the one met first). The lines before the first data
//   line are header.
//
// So header lines of whatever shape, alike or not ("Detector: 1 Angle:
// 165" above "Detector: 2 Angle: 170", "ROI 1: 120 180"), never outvote a
// spectrum's many data lines; they stay header.
//
// A field is a number when all of it is one, or a number closed by one ':',
// ',' or ';' ("12:", "0,"); "100,5" and "5keV" are only partly numbers. A
// line that begins with a number is a plain line: its fields are the
// columns, every column up to the last one read holds a number at its start
// ("0 12,300 10" read in columns 0 and 2), and the columns read are numbers;
// where two delimiters in a row leave a column read without a field, each
// delimiter parts a column ("0,,12" read in columns 0 and 2). A count-only
// line is read whole: all its fields are counts, but for a channel closed by
// ':' before them ("8: 542 12 ..."), which must be the channel of its first
// count; so a line with a word beside its number ("2048 channels", "12345
// total counts") is never one, and count-only data have one form. A line
// that begins with a word is a labelled line (pairs only): its fields are
// words and whole numbers, its numbers are the columns, and its count
// follows a label, a word or a number closed by ':' ("Ch: 12 Counts: 340",
// "Channel 12 Counts 340", "Channel 12: 340", "Channel 12 = 340", "Ch: 12
// Counts: 340 cts"); its form is its words, which later data lines repeat.
// So "ROI 10 20" (its count follows a number) and "Live time: 600 s" (one
// number) are no data lines.
//
// From the first data line on, the data end at the end marker, at a blank
// line when the definition stops on blank lines, at a line without numbers
// or a section title ("[Calibration]", "[DATA1,8 ]", "$ROI:", "ROIs:") when
// it stops on lines without numbers, and at a line "-1" (an end sentinel);
// what follows is another part of the file. Only a line that continues the
// data refuses the line that ended them: the first data line after it,
// before any section title, when it names a channel above the last one read
// (pairs) or holds as many counts as the last data line (count-only). A
// section title, the end marker and a blank line the definition stops on
// end the data whatever follows.
//
// Refused, naming the line: a data line whose count is not a number of zero
// or more or whose channel cannot be an index, a channel given twice, a
// channel before counts that is not theirs, and a line that begins like a
// data line (its channel or first count stands where a data line has it)
// but is none, when a data line follows it, when it names the channel after
// the last one read without a readable count (a cut last line), or when the
// file has no data line; a file without data lines whose lines hold the
// columns after a name ("RBS 0 12"); and a plain line that would be a data
// line right after a labelled data line, when a data line or another such
// plain line follows it before the data end (the data change their form;
// the last one is a footer). Other lines among the data ("Live time: 580 s"
// among pairs, labelled lines among plain ones, the numbers of a section
// under its title when the data do not stop on words) are passed over.
class SpectrumReader::DataBlock {
public:
    // Implicit numbering (count-only files) stores the counts of each data
    // line at the next channels, from firstChannel on, until the counts reach
    // the range line's bound, if there is one.
    struct Numbering {
        bool implicit = false;
        double firstChannel = 0.0;
        std::optional<double> stopBound;
        std::size_t rangeLine = 0;  // the line that gives the bound
    };

    DataBlock(const Lines& lines, const DataLineRules& rules, const std::string& path, Numbering numbering)
        : m_lines(lines), m_rules(rules), m_path(path), m_numbering(numbering)
    {
        if (numbering.implicit) {
            return;
        }
        // A negative column names no field: no line is a data line.
        m_usable = rules.channelColumn >= 0 && rules.countsColumn >= 0;
        m_channelColumn = static_cast<std::size_t>(std::max(rules.channelColumn, 0LL));
        m_countColumn = static_cast<std::size_t>(std::max(rules.countsColumn, 0LL));
        m_lastColumn = std::max(m_channelColumn, m_countColumn);
    }

    // Reads the data part from line `first` on into counts.
    void read(LinePosition first, std::vector<double>& counts)
    {
        if (!m_usable) {
            return;
        }
        // Pairs: the data part is read in the form of its first data-shaped
        // line while every line votes; only when most lines share another
        // form is it read again in that form, so that a file is read once.
        m_voting = !m_numbering.implicit;
        std::exception_ptr refusal;
        try {
            readData(first, counts);
        } catch (const SpectrumReadError&) {
            if (!m_voting) {
                throw;
            }
            refusal = std::current_exception();
        }
        if (!m_voting) {
            return;
        }
        finishVote();
        m_voting = false;
        const std::optional<std::size_t> chosen = chosenForm();
        if (chosen != m_adopted) {
            counts.clear();
            m_given.clear();
            m_lastChannel.reset();
            m_form = Form::Unknown;
            if (chosen) {
                adopt(*chosen);
            }
            readData(first, counts);
            return;
        }
        if (refusal) {
            std::rethrow_exception(refusal);
        }
    }

private:
    enum class Form { Unknown, Plain, Labelled };

    // What one line of the data part is to the reader.
    struct Reading {
        bool data = false;          // a data line of the data's form
        bool likeData = false;      // none, but it begins like one
        bool otherForm = false;     // a data line of the other form: a plain one among labelled lines
        bool anyNumber = false;     // a field begins as a number (when known to be so)
        bool countMissing = false;  // like data: the line ends before its count
        bool partlyNumber = false;  // a field read is only partly a number
        Field channel;              // pairs: the channel it names
        Field count;                // pairs: its count
        std::size_t counts = 0;     // count-only: how many counts it holds
        bool beginsWithNumber = false;
        bool plainShape = false;    // pairs: a plain data line by its columns, whatever the data's form
    };

    // A labelled form that lines vote for.
    struct Candidate {
        std::string_view line;  // a line of the form, the first one met
        std::size_t first = 0;  // its index
        std::size_t votes = 0;
    };
    // The plain form among the forms voted for; labelled ones are numbered from 0.
    static constexpr std::size_t plainForm = std::numeric_limits<std::size_t>::max();

    // A field of a labelled data line: a number, or a word that every
    // labelled data line repeats.
    struct LabelField {
        bool number = false;
        std::string_view text;
    };

    // What a line that begins with a word is to the choice of the form.
    enum class WordLine {
        Other,
        Labelled,  // a labelled data line's shape: its count follows a label
        Named,     // the columns read are among its numbers, but its count follows a number: "RBS 0 12"
    };

    // One pass over the data part from line `first` on, in the form
    // adopted (when voting, the form of the first data-shaped line).
    void readData(LinePosition first, std::vector<double>& counts)
    {
        std::optional<Line> firstData;
        std::optional<Line> firstLikeData;  // before the first data line
        std::optional<Line> likeDataSince;  // since the last data line
        std::optional<Line> otherFormSince;  // a data line of the other form, right after a data line
        bool afterData = false;              // the last line that is not blank is a data line
        std::optional<Line> endedAt;         // a line that ended the data without being asked to
        bool rangeFilled = false;
        m_nextChannel = m_numbering.firstChannel;
        m_unvoted = first;
        Line line;
        for (LinePosition at = first; !rangeFilled && m_lines.read(at, line); at = line.next) {
            const std::string_view text = trim(line.text);
            if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
                break;
            }
            m_unvoted = line.next;
            if (text.empty()) {
                if (firstData && m_rules.stopOnBlank) {
                    break;
                }
                continue;
            }
            if (text == "-1") {
                if (firstData) {
                    endedAt = line;
                    break;
                }
                continue;
            }
            const bool rightAfterData = afterData;
            afterData = false;
            Reading reading = readLine(text, &counts, line.at.index);
            if (m_voting && vote(text, reading, line)) {
                // The line's form is adopted: it is read in it.
                reading = readLine(text, &counts, line.at.index);
            }
            if (reading.data) {
                if (otherFormSince) {
                    throw formChangeError(*otherFormSince);
                }
                if (likeDataSince) {
                    throw likeDataError(*likeDataSince);
                }
                firstData = firstData.value_or(line);
                if (m_numbering.implicit) {
                    rangeFilled = m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound;
                } else {
                    store(reading, firstData->at, line.at.index, counts);
                }
                afterData = true;
                continue;
            }
            if (!firstData) {
                if (reading.likeData) {
                    firstLikeData = firstLikeData.value_or(line);
                }
                continue;
            }
            if (m_rules.stopOnNonNumeric && ((!reading.anyNumber && !holdsNumber(text, m_rules.delimiter)) ||
                                             isSectionTitle(text, m_rules.delimiter))) {
                endedAt = line;
                break;
            }
            if (reading.otherForm) {
                if (otherFormSince) {
                    throw formChangeError(*otherFormSince);
                }
                if (rightAfterData) {
                    otherFormSince = line;
                }
                continue;
            }
            if (reading.likeData) {
                if (!m_numbering.implicit && namesNextChannel(reading) &&
                    (reading.countMissing || reading.count.kind == Field::Kind::PartlyNumber)) {
                    throw likeDataError(line);
                }
                likeDataSince = likeDataSince.value_or(line);
            }
        }
        if (!firstData && firstLikeData) {
            throw likeDataError(*firstLikeData);
        }
        if (!firstData && m_firstNamed) {
            throw SpectrumReadError("A name before the channel in spectrum file: " + m_path +
                                    lineSuffix(m_firstNamed->at.index));
        }
        if (endedAt && !isSectionTitle(trim(endedAt->text), m_rules.delimiter) && dataContinueAfter(*endedAt)) {
            throw SpectrumReadError("Data lines follow the line that ends the data in spectrum file: " + m_path +
                                    lineSuffix(endedAt->at.index));
        }
        if (m_numbering.stopBound && !rangeFilled) {
            throw SpectrumReadError("Fewer counts than the range line gives in spectrum file: " + m_path +
                                    lineSuffix(m_numbering.rangeLine));
        }
    }

    // Pairs: the data take the form that most lines of a data form share,
    // counted from the start of the data to the end marker, so that header
    // lines shaped like data lines of another form, however many alike,
    // decide nothing against the data. Of two forms as common, the one met
    // first is taken. Labelled forms are told apart by their words.
    //
    // Counts the vote of one line as readLine read it; true when the line's
    // form is adopted for the pass, no form having been before.
    bool vote(std::string_view text, const Reading& reading, const Line& line)
    {
        if (reading.beginsWithNumber) {
            if (!reading.plainShape) {
                return false;
            }
            ++m_plainVotes;
            m_plainFirst = m_plainFirst.value_or(line.at.index);
            if (m_form != Form::Unknown) {
                return false;
            }
            m_form = Form::Plain;
            m_adopted = plainForm;
            return true;
        }
        if (m_form == Form::Labelled && reading.data) {
            ++m_candidates[*m_adopted].votes;
            return false;
        }
        const std::optional<std::size_t> candidate = labelledForm(text, line);
        if (!candidate) {
            return false;
        }
        ++m_candidates[*candidate].votes;
        if (m_form != Form::Unknown) {
            return false;
        }
        adopt(*candidate);
        return true;
    }

    // The votes of the lines after those the pass read, to the end marker.
    void finishVote()
    {
        Line line;
        for (LinePosition at = m_unvoted; m_lines.read(at, line); at = line.next) {
            const std::string_view text = trim(line.text);
            if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
                break;
            }
            if (text.empty() || text == "-1") {
                continue;
            }
            FieldCursor cursor(text, m_rules.delimiter);
            std::string_view firstText;
            cursor.next(firstText);
            const Field first = fieldOf(firstText);
            if (first.beginsAsNumber()) {
                if (readPlain(text, first, cursor).plainShape) {
                    ++m_plainVotes;
                    m_plainFirst = m_plainFirst.value_or(line.at.index);
                }
            } else if (const std::optional<std::size_t> candidate = labelledForm(text, line)) {
                ++m_candidates[*candidate].votes;
            }
        }
    }

    // The labelled form of a line that begins with a word, when it has one
    // (a line with the columns after a name is kept for the refusal of a
    // file without data lines).
    std::optional<std::size_t> labelledForm(std::string_view text, const Line& line)
    {
        const WordLine kind = wordLine(text, &m_signature);
        if (kind == WordLine::Named) {
            m_firstNamed = m_firstNamed.value_or(line);
        }
        if (kind != WordLine::Labelled) {
            return std::nullopt;
        }
        // Data lines of one form come in a row: most lines are the last one's form.
        if (!m_lastCandidate || m_signature != m_lastSignature) {
            const auto [found, added] = m_bySignature.try_emplace(m_signature, m_candidates.size());
            if (added) {
                m_candidates.push_back(Candidate{text, line.at.index, 0});
            }
            m_lastCandidate = found->second;
            m_lastSignature = m_signature;
        }
        return m_lastCandidate;
    }

    // The form most lines share (plainForm or a labelled form), nothing when no line has one.
    std::optional<std::size_t> chosenForm() const
    {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            if (!best || m_candidates[i].votes > m_candidates[*best].votes) {
                best = i;
            }
        }
        if (m_plainVotes > 0 &&
            (!best || m_plainVotes > m_candidates[*best].votes ||
             (m_plainVotes == m_candidates[*best].votes && *m_plainFirst < m_candidates[*best].first))) {
            return plainForm;
        }
        return best;
    }

    void adopt(std::size_t form)
    {
        m_adopted = form;
        if (form == plainForm) {
            m_form = Form::Plain;
            return;
        }
        adoptLabelled(m_candidates[form].line);
    }

    void adoptLabelled(std::string_view line)
    {
        m_form = Form::Labelled;
        m_labels.clear();
        FieldCursor cursor(line, m_rules.delimiter);
        for (std::string_view text; cursor.next(text);) {
            m_labels.push_back(LabelField{fieldOf(text).kind == Field::Kind::Number, text});
        }
        std::size_t seen = 0;
        for (std::size_t position = 0; position < m_labels.size(); ++position) {
            if (!m_labels[position].number) {
                continue;
            }
            if (seen == m_channelColumn) {
                m_channelPosition = position;
            }
            if (seen == m_countColumn) {
                m_countPosition = position;
            }
            ++seen;
        }
    }

    // Reads a line of the data part. With `counts`, a count-only data line's
    // counts are stored (lineIndex names the line in a refusal); without,
    // the line is only looked at.
    Reading readLine(std::string_view line, std::vector<double>* counts = nullptr, std::size_t lineIndex = 0)
    {
        FieldCursor cursor(line, m_rules.delimiter);
        std::string_view text;
        if (!cursor.next(text)) {
            return Reading{};
        }
        const Field first = fieldOf(text);
        if (first.beginsAsNumber()) {
            if (m_numbering.implicit) {
                return readCounts(first, cursor, line, counts, lineIndex);
            }
            Reading reading = readPlain(line, first, cursor);
            reading.beginsWithNumber = true;
            return reading;
        }
        return m_form == Form::Labelled ? readLabelled(text, cursor) : Reading{};
    }

    // A count-only line: every field a count, but for a channel closed by
    // ':' before them. The counts of a data line go to the next channels as
    // they are met, so that a line of millions of counts costs the counts
    // alone; those of a line that turns out to be none are taken back.
    Reading readCounts(const Field& first, FieldCursor& cursor, std::string_view line, std::vector<double>* counts,
                       std::size_t lineIndex)
    {
        Reading reading;
        reading.anyNumber = true;
        const std::size_t sizeBefore = counts != nullptr ? counts->size() : 0;
        const double nextBefore = m_nextChannel;
        bool allNumbers = true;
        bool storing = counts != nullptr;
        std::optional<double> prefix;
        bool badCount = false;
        bool pastLimit = false;
        Field field = first;
        std::string_view text;
        bool more = cursor.next(text);
        if (more && first.kind == Field::Kind::Number && first.text.back() == ':') {
            prefix = first.outOfRange ? std::nan("") : first.value;
            // Counts after a channel that is not theirs would be stored shifted.
            storing = storing && *prefix == m_nextChannel;
            field = fieldOf(text);
            more = cursor.next(text);
        }
        if (storing && line.size() > longLine) {
            // A long line may hold many counts: they get their room at once,
            // not by the doubling that would hold them twice over, and a line
            // of more counts than a spectrum may hold stores none. Room for
            // one line alone would move every count of the lines before it
            // again for each long line: past the room there is, it at least
            // doubles.
            std::size_t fields = 0;
            FieldCursor all(line, m_rules.delimiter);
            for (std::string_view piece; all.next(piece);) {
                ++fields;
            }
            const double end = m_nextChannel + static_cast<double>(fields - (prefix ? 1 : 0));
            if (!m_numbering.stopBound && end > maxChannel + 1.0) {
                pastLimit = true;
                storing = false;
            } else {
                const auto room = static_cast<std::size_t>(std::min(end, m_numbering.stopBound.value_or(end)));
                if (room > counts->capacity()) {
                    counts->reserve(std::max(room, 2 * counts->capacity()));
                }
            }
        }
        for (;;) {
            allNumbers = allNumbers && field.kind == Field::Kind::Number;
            reading.partlyNumber = reading.partlyNumber || field.kind == Field::Kind::PartlyNumber;
            ++reading.counts;
            // From a field that is no count on, the line is only looked at.
            storing = storing && allNumbers;
            if (storing && !(m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound)) {
                if (m_nextChannel > maxChannel) {
                    // No count is stored past the limit: the line is refused once known to be a data line.
                    pastLimit = true;
                    storing = false;
                } else {
                    badCount = badCount || !validCount(field);
                    storeCountAt(*counts, static_cast<std::size_t>(m_nextChannel), field.value);
                    m_nextChannel += 1.0;
                }
            }
            if (!more) {
                break;
            }
            field = fieldOf(text);
            more = cursor.next(text);
        }
        reading.data = allNumbers;
        reading.likeData = !allNumbers;
        if (counts == nullptr) {
            return reading;
        }
        if (!reading.data) {
            counts->resize(sizeBefore);
            m_nextChannel = nextBefore;
            return reading;
        }
        if (prefix && *prefix != nextBefore) {
            throw SpectrumReadError("Channel " + cLocaleNumberText(*prefix) + ": before the counts of channel " +
                                    std::to_string(static_cast<std::uint64_t>(nextBefore)) +
                                    " in spectrum file: " + m_path + lineSuffix(lineIndex));
        }
        if (pastLimit) {
            throw SpectrumReadError("Channel number out of range in spectrum file: " + m_path + lineSuffix(lineIndex));
        }
        if (badCount) {
            throw SpectrumReadError("Invalid counts in spectrum file: " + m_path + lineSuffix(lineIndex));
        }
        m_lastLineCounts = reading.counts;
        return reading;
    }

    // Lines longer than this may hold many counts.
    static constexpr std::size_t longLine = 65536;

    // A plain pair line, from its first field on (the cursor past it): its
    // fields are the columns. Among labelled data lines it is none, but may
    // be a data line of the other form.
    Reading readPlain(std::string_view line, const Field& first, FieldCursor& cursor) const
    {
        Reading reading = readColumns(first, cursor, false);
        // Two delimiters in a row part an empty column where the line would
        // otherwise lack a column read ("0,,12" read in columns 0 and 2).
        if (reading.countMissing && m_rules.delimiter != '\0') {
            FieldCursor columnsCursor(line, m_rules.delimiter, true);
            std::string_view text;
            columnsCursor.next(text);
            const Reading columns = readColumns(fieldOf(text), columnsCursor, true);
            if (columns.data) {
                reading = columns;
            }
        }
        reading.plainShape = reading.data;
        if (m_form == Form::Labelled) {
            reading.otherForm = reading.data;
            reading.data = false;
            reading.likeData = false;
        }
        return reading;
    }

    Reading readColumns(const Field& first, FieldCursor& cursor, bool emptyColumns) const
    {
        Reading reading;
        reading.anyNumber = true;
        std::string_view text = first.text;
        Field field = first;
        std::size_t column = 0;
        bool ended = false;
        for (;;) {
            const bool read = column == m_channelColumn || column == m_countColumn;
            // An empty column is no word: one that is not read may stand among the columns.
            if (!field.beginsAsNumber() && !(emptyColumns && text.empty() && !read)) {
                break;
            }
            reading.partlyNumber = reading.partlyNumber || field.kind == Field::Kind::PartlyNumber;
            if (column == m_channelColumn) {
                reading.channel = field;
            }
            if (column == m_countColumn) {
                reading.count = field;
            }
            if (column == m_lastColumn) {
                break;
            }
            ++column;
            if (!cursor.next(text)) {
                ended = true;
                break;
            }
            field = fieldOf(text);
        }
        const bool allColumns = column == m_lastColumn && !ended && field.beginsAsNumber();
        reading.data = allColumns && reading.channel.kind == Field::Kind::Number &&
                       reading.count.kind == Field::Kind::Number;
        reading.likeData = !reading.data && reading.channel.beginsAsNumber();
        reading.countMissing = ended && column <= m_countColumn;
        return reading;
    }

    // A labelled line compared with the labelled data lines' fields.
    Reading readLabelled(std::string_view firstText, FieldCursor& cursor) const
    {
        Reading reading;
        std::size_t position = 0;
        std::size_t numbers = 0;
        bool matches = true;
        for (std::string_view text = firstText;; ++position) {
            if (position >= m_labels.size()) {
                matches = false;
                break;
            }
            const LabelField& label = m_labels[position];
            if (label.number) {
                const Field field = fieldOf(text);
                reading.anyNumber = reading.anyNumber || field.beginsAsNumber();
                if (numbers == m_channelColumn) {
                    reading.channel = field;
                }
                if (numbers == m_countColumn) {
                    reading.count = field;
                }
                ++numbers;
                if (field.kind != Field::Kind::Number) {
                    reading.partlyNumber = field.kind == Field::Kind::PartlyNumber;
                    matches = false;
                    break;
                }
            } else if (text != label.text) {
                matches = false;
                break;
            }
            if (!cursor.next(text)) {
                matches = position + 1 == m_labels.size();
                reading.countMissing = position < m_countPosition;
                break;
            }
        }
        reading.data = matches;
        reading.likeData = !matches && position >= m_channelPosition && reading.channel.beginsAsNumber();
        return reading;
    }

    // What a line that begins with a word is: the shape of a labelled data
    // line (its fields words and whole numbers, the columns read among its
    // numbers, its count after a label), a line with the columns after a
    // name, or neither. A labelled line's signature, which tells its words
    // and where its numbers stand, goes to `signature`.
    WordLine wordLine(std::string_view line, std::string* signature) const
    {
        signature->clear();
        std::size_t numbers = 0;
        bool countLabelled = false;
        FieldCursor cursor(line, m_rules.delimiter);
        std::optional<Field> previous;
        for (std::string_view text; cursor.next(text);) {
            const Field field = fieldOf(text);
            if (field.kind == Field::Kind::PartlyNumber || (!previous && field.beginsAsNumber())) {
                return WordLine::Other;
            }
            const bool number = field.kind == Field::Kind::Number;
            if (number && numbers == m_countColumn) {
                countLabelled = previous && isLabel(*previous);
            }
            numbers += number ? 1 : 0;
            // A number is a mark, a word its length and its text: no two shapes share a signature.
            if (number) {
                signature->push_back('#');
            } else {
                const auto length = static_cast<std::uint32_t>(text.size());
                signature->push_back('w');
                signature->append(reinterpret_cast<const char*>(&length), sizeof length);
                signature->append(text);
            }
            previous = field;
        }
        if (numbers <= m_lastColumn) {
            return WordLine::Other;
        }
        return countLabelled ? WordLine::Labelled : WordLine::Named;
    }

    bool namesNextChannel(const Reading& reading) const
    {
        return m_lastChannel && reading.channel.beginsAsNumber() &&
               std::trunc(reading.channel.value) == static_cast<double>(*m_lastChannel) + 1.0;
    }

    SpectrumReadError formChangeError(const Line& line) const
    {
        return SpectrumReadError("Data lines change their form in spectrum file: " + m_path +
                                 lineSuffix(line.at.index));
    }

    SpectrumReadError likeDataError(const Line& line)
    {
        const char* what = readLine(trim(line.text)).partlyNumber ? "Invalid number" : "Invalid counts";
        return SpectrumReadError(std::string(what) + " in spectrum file: " + m_path + lineSuffix(line.at.index));
    }

    // Every chi-square form divides by counts or takes their logarithm.
    static bool validCount(const Field& count)
    {
        return !count.outOfRange && std::isfinite(count.value) && count.value >= 0.0;
    }

    double checkedCount(const Field& count, std::size_t lineIndex) const
    {
        if (!validCount(count)) {
            throw SpectrumReadError("Invalid counts in spectrum file: " + m_path + lineSuffix(lineIndex));
        }
        return count.value;
    }

    std::size_t channelOf(const Reading& reading, std::size_t lineIndex) const
    {
        return checkedChannel(reading.channel.outOfRange ? std::nan("") : reading.channel.value, m_path, lineIndex);
    }

    // Stores a pair data line's count at its channel.
    void store(const Reading& reading, LinePosition first, std::size_t lineIndex, std::vector<double>& counts)
    {
        const std::size_t channel = channelOf(reading, lineIndex);
        const double count = checkedCount(reading.count, lineIndex);
        if (channel == m_given.size()) {
            m_given.push_back(false);
        } else if (channel > m_given.size()) {
            m_given.resize(channel + 1, false);
        }
        // Two lines for one channel mean a file put together wrongly;
        // keeping either count would hide that.
        if (m_given[channel]) {
            throw SpectrumReadError("Channel " + std::to_string(channel) + " given twice in spectrum file: " +
                                    m_path + lineSuffix(lineIndex) + ", first given on" +
                                    lineSuffix(firstLineGiving(channel, first, lineIndex)));
        }
        m_given[channel] = true;
        storeCountAt(counts, channel, count);
        m_lastChannel = channel;
    }

    // The data line from `first` on, before line `before`, that gives `channel`.
    std::size_t firstLineGiving(std::size_t channel, LinePosition first, std::size_t before)
    {
        Line line;
        for (LinePosition at = first; at.index < before && m_lines.read(at, line); at = line.next) {
            const std::string_view text = trim(line.text);
            if (text.empty()) {
                continue;
            }
            const Reading reading = readLine(text);
            if (reading.data && channelOf(reading, line.at.index) == channel) {
                return line.at.index;
            }
        }
        return before;
    }

    // Whether the first data line after the line that ended the data, and
    // before any section title, goes on with them.
    bool dataContinueAfter(const Line& endedAt)
    {
        Line line;
        for (LinePosition at = endedAt.next; m_lines.read(at, line); at = line.next) {
            const std::string_view text = trim(line.text);
            if (!m_rules.endMarker.empty() && text == m_rules.endMarker) {
                return false;
            }
            if (text.empty() || text == "-1") {
                continue;
            }
            if (isSectionTitle(text, m_rules.delimiter)) {
                return false;
            }
            const Reading reading = readLine(text);
            if (!reading.data) {
                continue;
            }
            if (m_numbering.implicit) {
                return reading.counts == m_lastLineCounts;
            }
            return m_lastChannel && !reading.channel.outOfRange &&
                   reading.channel.value >= static_cast<double>(*m_lastChannel) + 1.0;
        }
        return false;
    }

    const Lines& m_lines;
    const DataLineRules& m_rules;
    const std::string& m_path;
    const Numbering m_numbering;
    bool m_usable = true;
    std::size_t m_channelColumn = 0;
    std::size_t m_countColumn = 0;
    std::size_t m_lastColumn = 0;
    Form m_form = Form::Unknown;
    // Labelled form: the fields that its data lines repeat, and where their
    // channel and their count stand among them.
    std::vector<LabelField> m_labels;
    std::size_t m_channelPosition = 0;
    std::size_t m_countPosition = 0;
    // The vote on the data's form.
    bool m_voting = false;
    std::size_t m_plainVotes = 0;
    std::optional<std::size_t> m_plainFirst;
    std::vector<Candidate> m_candidates;  // in the order met
    std::unordered_map<std::string, std::size_t> m_bySignature;
    std::string m_signature;
    std::string m_lastSignature;
    std::optional<std::size_t> m_lastCandidate;  // the form of the last labelled line
    std::optional<std::size_t> m_adopted;        // the form read in
    LinePosition m_unvoted;                      // the first line the pass did not read
    std::optional<Line> m_firstNamed;            // the first line with the columns after a name
    std::size_t m_lastLineCounts = 0;          // count-only: how many the last data line held
    std::vector<bool> m_given;                 // the channels stored so far
    std::optional<std::size_t> m_lastChannel;
    double m_nextChannel = 0.0;
};

void SpectrumReader::parsePairs(SpectrumData& data, const Lines& lines,
                                const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "immediate");
    const std::optional<LinePosition> first = firstDataLine(lines, rules);
    if (!first) {
        return;
    }
    DataBlock(lines, rules, path, DataBlock::Numbering{}).read(*first, data.counts);
}

void SpectrumReader::parseCountOnly(SpectrumData& data, const Lines& lines,
                                    const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "marker");
    std::optional<LinePosition> first = firstDataLine(lines, rules);
    if (!first) {
        return;
    }

    DataBlock::Numbering numbering;
    numbering.implicit = lower(stringKey(dataTable, "index_mode").value_or("implicit")) != "explicit";
    const long long startChannel = integerKey(dataTable, "start_channel").value_or(0);
    // Implicit numbering is bounded like any other channel number, so that
    // neither a huge start channel nor an endless file drives the allocation.
    // Clamped just past the bound, the first store raises the range error.
    numbering.firstChannel = startChannel > 0 ? std::min(static_cast<double>(startChannel), maxChannel + 1.0) : 0.0;

    const bool startLineSeen = rules.startMode != "immediate";
    Line rangeLine;
    if (startLineSeen && booleanKey(dataTable, "use_range_line").value_or(false) && lines.read(*first, rangeLine)) {
        const std::vector<double> range = numericFields(rangeLine.text, rules.separator);
        first = rangeLine.next;
        // Lines that name their channels take neither a first channel nor a bound from it.
        if (numbering.implicit && range.size() >= 2 && range[1] >= range[0]) {
            const double firstOfRange = range[0];
            const double lastOfRange = range[1];
            if (!std::isfinite(firstOfRange) || !std::isfinite(lastOfRange) || firstOfRange > maxChannel ||
                lastOfRange > maxChannel) {
                throw SpectrumReadError("Channel number out of range in spectrum file: " + path +
                                        lineSuffix(rangeLine.at.index));
            }
            numbering.firstChannel = std::trunc(std::max(firstOfRange, 0.0));
            // The range names its own first channel, so the data end where the range ends.
            numbering.stopBound = numbering.firstChannel + std::trunc(lastOfRange - firstOfRange + 1.0);
            numbering.rangeLine = rangeLine.at.index;
        }
    }
    DataBlock(lines, rules, path, numbering).read(*first, data.counts);
}

std::optional<double> SpectrumReader::readTime(const Lines& lines, const toml::table* timeTable,
                                               const std::string& path)
{
    if (timeTable == nullptr) {
        return std::nullopt;
    }
    const std::string source = lower(stringKey(*timeTable, "source").value_or("none"));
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
    std::string_view inside = trimmedText(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    if (inside.empty()) {
        return true;
    }
    factor = leadingUnit(inside);
    return factor.has_value() && trimmedText(inside).empty();
}

} // namespace

std::optional<double> SpectrumReader::readTimeFromLabel(const Lines& lines, const toml::table& timeTable,
                                                        const std::string& path)
{
    const std::optional<std::string> label = stringKey(timeTable, "label");
    if (!label) {
        return std::nullopt;
    }
    const std::string pattern = labelPattern(*label);
    // An empty label stands before every number of the file: it labels none.
    if (pattern.empty()) {
        return std::nullopt;
    }
    Line line;
    for (LinePosition at = lines.begin(); lines.read(at, line); at = line.next) {
        const std::string_view trimmed = trim(line.text);
        // The time is the number right after its label, past what separates
        // the two and a unit ("Live time: 600 s", "Live time:600", "Live
        // time (s): 600", "Live time, s: 600"), never a number of another
        // label on the same line. A label that a number does not follow
        // ("# Real time and Live time in seconds", "Real time clock:
        // 10:42:17", "Live time preset: 600 s", "Live time (preset): 600")
        // is no time: the search goes on.
        for (std::size_t from = 0; from <= trimmed.size();) {
            const std::optional<std::size_t> end = labelEnd(trimmed.substr(from), pattern);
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
            FieldCursor cursor(rest, '\0');
            if (!cursor.next(text) || !fieldOf(text).beginsAsNumber()) {
                continue;
            }
            const double value = checkedTime(text, path, line.at.index);
            const double scale = timeScaleToSeconds(timeTable);
            // A time written in another unit than the definition's would
            // scale every simulated spectrum by the wrong factor.
            if (unit && *unit != scale) {
                throw SpectrumReadError("Time in another unit than the parser definition's \"" +
                                        lower(stringKey(timeTable, "unit").value_or("s")) + "\" in spectrum file: " +
                                        path + lineSuffix(line.at.index));
            }
            return value * scale;
        }
    }
    return std::nullopt;
}

std::optional<double> SpectrumReader::readTimeFromMarkerValues(const Lines& lines, const toml::table& timeTable,
                                                               const std::string& path)
{
    const std::optional<std::string> marker = stringKey(timeTable, "marker");
    if (!marker) {
        return std::nullopt;
    }
    const long long index = integerKey(timeTable, "index").value_or(0);
    const std::string separator = lower(stringKey(timeTable, "separator").value_or("whitespace"));
    Line line;
    for (LinePosition at = lines.begin(); lines.read(at, line); at = line.next) {
        if (trim(line.text) != *marker) {
            continue;
        }
        Line values;
        if (!lines.read(line.next, values)) {
            return std::nullopt;
        }
        FieldCursor cursor(values.text, fieldDelimiter(separator));
        long long position = 0;
        for (std::string_view text; cursor.next(text);) {
            if (!fieldOf(text).beginsAsNumber()) {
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

double SpectrumReader::checkedTime(std::string_view text, const std::string& path, std::size_t lineIndex)
{
    const Field field = fieldOf(text);
    // A clock ("10:00", "00:09:40") or a decimal comma ("600,5") is no time
    // in the definition's unit, and the number it begins with would scale
    // every simulated spectrum wrongly; letters after the number ("600s")
    // name the unit, which the definition gives.
    if (field.outOfRange || field.digitAfterNumber || !(std::isfinite(field.value) && field.value >= 0.0)) {
        throw SpectrumReadError("Invalid time in spectrum file: " + path + lineSuffix(lineIndex));
    }
    return field.value;
}

double SpectrumReader::timeScaleToSeconds(const toml::table& timeTable)
{
    const std::string unit = lower(stringKey(timeTable, "unit").value_or("s"));
    if (const std::optional<double> factor = timeUnitFactor(unit)) {
        return *factor;
    }
    // Taken as seconds, a time in another unit would scale every simulated
    // spectrum by the wrong factor without any sign.
    throw SpectrumReadError("Unknown time unit \"" + unit +
                            "\" in parser definition; use s, ms, us, ns, min or h.");
}

std::optional<std::string> SpectrumReader::stringKey(const toml::table& table, const char* key)
{
    if (const toml::value<std::string>* value = table[key].as_string()) {
        return value->get();
    }
    return std::nullopt;
}

std::optional<long long> SpectrumReader::integerKey(const toml::table& table, const char* key)
{
    const toml::node_view<const toml::node> node = table[key];
    if (const toml::value<int64_t>* integer = node.as_integer()) {
        return integer->get();
    }
    if (const toml::value<double>* floating = node.as_floating_point()) {
        const double value = floating->get();
        // 2^63 itself is not representable as a 64-bit integer.
        constexpr double bound = 9223372036854775808.0;
        if (std::isfinite(value) && std::trunc(value) == value && value >= -bound && value < bound) {
            return static_cast<long long>(value);
        }
        return std::nullopt;
    }
    if (const toml::value<bool>* boolean = node.as_boolean()) {
        return boolean->get() ? 1 : 0;
    }
    return std::nullopt;
}

std::optional<bool> SpectrumReader::booleanKey(const toml::table& table, const char* key)
{
    const toml::node_view<const toml::node> node = table[key];
    if (const toml::value<bool>* boolean = node.as_boolean()) {
        return boolean->get();
    }
    if (const toml::value<int64_t>* integer = node.as_integer()) {
        return integer->get() != 0;
    }
    return std::nullopt;
}

} // namespace dorvane

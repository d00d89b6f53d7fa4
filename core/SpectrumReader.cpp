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
#include <limits>
#include <string>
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
// delimiters, trimmed, and no empty one (two delimiters in a row make no
// field); without one, the runs of characters other than white space.
class FieldCursor {
public:
    FieldCursor(std::string_view line, char delimiter) : m_line(line), m_delimiter(delimiter) {}

    // The next field, or false at the end of the line.
    bool next(std::string_view& field)
    {
        if (m_delimiter != '\0') {
            while (m_pos <= m_line.size()) {
                std::size_t stop = m_line.find(m_delimiter, m_pos);
                if (stop == std::string_view::npos) {
                    stop = m_line.size();
                }
                field = trimmedText(m_line.substr(m_pos, stop - m_pos));
                m_pos = stop + 1;
                if (!field.empty()) {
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
        return m_pos > start;
    }

private:
    std::string_view m_line;
    char m_delimiter;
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

std::string lineSuffix(std::size_t lineIndex)
{
    return " line " + std::to_string(lineIndex + 1);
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

// Offsets rather than strings: a file of many short lines would otherwise
// cost several times its own size.
class SpectrumReader::Lines {
public:
    explicit Lines(std::string content) : m_content(std::move(content))
    {
        static_assert(maxFileBytes < std::numeric_limits<std::uint32_t>::max(), "line offsets are 32 bits");
        m_starts.reserve(static_cast<std::size_t>(std::count(m_content.begin(), m_content.end(), '\n')) + 2);
        // Editors on Windows put a byte order mark before UTF-8 text; it is
        // no character of the first line, which would otherwise lose its
        // first field.
        const std::string_view byteOrderMark = "\xEF\xBB\xBF";
        std::size_t start = m_content.compare(0, byteOrderMark.size(), byteOrderMark) == 0 ? byteOrderMark.size() : 0;
        // A line ends at LF, CR LF, or a lone CR (old Mac files). Most files
        // hold no CR at all and are split at LF alone, the fastest search.
        const bool carriageReturns = m_content.find('\r', start) != std::string::npos;
        while (start < m_content.size()) {
            m_starts.push_back(static_cast<std::uint32_t>(start));
            std::size_t end = carriageReturns ? m_content.find_first_of("\r\n", start) : m_content.find('\n', start);
            if (end == std::string::npos) {
                break;
            }
            if (m_content[end] == '\r' && end + 1 < m_content.size() && m_content[end + 1] == '\n') {
                ++end;
            }
            start = end + 1;
        }
        m_starts.push_back(static_cast<std::uint32_t>(m_content.size()));
    }

    std::size_t size() const { return m_starts.size() - 1; }

    // Line i without its line end (LF, CR LF or CR). The last line, when no
    // line end closes it, keeps every character.
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = m_starts[i];
        std::size_t end = m_starts[i + 1];
        if (end > begin && m_content[end - 1] == '\n') {
            --end;
        }
        if (end > begin && m_content[end - 1] == '\r') {
            --end;
        }
        return std::string_view(m_content).substr(begin, end - begin);
    }

private:
    std::string m_content;
    std::vector<std::uint32_t> m_starts;  // one past the last line: the content's end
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

std::optional<std::size_t> SpectrumReader::firstDataLine(const Lines& lines,
                                                         const DataLineRules& rules)
{
    if (rules.startMode == "immediate") {
        return 0;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lineStartsData(trim(lines[i]), rules)) {
            return i + 1;
        }
    }
    return std::nullopt;
}

// The data part of a file begins after the start line (at the first line
// when the data start at once) and holds the data lines. The rule, in two
// sentences:
//
//   A data line is a line whose fields that the definition reads are
//   numbers, in the form of the data: the form that two successive lines
//   shaped like data lines first share (when none do, the last such line's).
//   The lines before the first data line are header.
//
// A field is a number when all of it is one, or a number closed by one ':',
// ',' or ';' ("12:", "0,"); "100,5" and "5keV" are only partly numbers. A
// line that begins with a number is a plain line: its fields are the
// columns, every column up to the last one read holds a number at its start
// ("0 12,300 10" read in columns 0 and 2), and the columns read are numbers.
// A count-only line is read whole: all its fields are counts, so a line
// with a word beside its number ("2048 channels", "12345 total counts") is
// never one, and count-only data have one form. A line that begins with a
// word is a labelled line (pairs only): its fields are words and whole
// numbers, its numbers are the columns, and its count follows a label, a
// word or a number closed by ':' ("Ch: 12 Counts: 340", "Channel 12 Counts
// 340", "Channel 12: 340", "Channel 12 = 340", "Ch: 12 Counts: 340 cts");
// its form is its words, which later data lines repeat. So "ROI 10 20" (its
// count follows a number) and "Live time: 600 s" (one number) are no data
// lines, and a lone header shaped like a data line of another form
// ("Detector: 1 Angle: 165" or "0 1023" above the data) decides nothing.
//
// From the first data line on, the data end at the end marker, at a blank
// line when the definition stops on blank lines, at a line without numbers
// when it stops on those, and at a line "-1" (an end sentinel); what follows
// is another part of the file ("[Calibration]", "$ROI:"). Only a line that
// continues the data refuses the line that ended them: the first data line
// after it, when it names a channel above the last one read (pairs), or
// holds as many counts as the last data line (count-only). The end marker
// and a blank line the definition stops on end the data whatever follows.
//
// Refused, naming the line: a data line whose count is not a number of zero
// or more or whose channel cannot be an index, a channel given twice, and a
// line that begins like a data line (its channel or first count stands
// where a data line has it) but is none, when a data line follows it, when
// it names the channel after the last one read without a readable count (a
// cut last line), or when the file has no data line; and a plain line that
// would be a data line right after a labelled data line, when a data line or
// another such plain line follows it before the data end (the data change
// their form; the last one is a footer). Other lines among the data ("Live
// time: 580 s" among pairs, labelled lines among plain ones, the numbers of
// a section under its title when the data do not stop on words) are passed
// over.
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
    void read(std::size_t first, std::vector<double>& counts)
    {
        if (!m_usable) {
            return;
        }
        m_nextChannel = m_numbering.firstChannel;
        if (!m_numbering.implicit) {
            chooseForm(first);
        }
        std::optional<std::size_t> firstData;
        std::optional<std::size_t> firstLikeData;  // before the first data line
        std::optional<std::size_t> likeDataSince;  // since the last data line
        std::optional<std::size_t> otherFormSince;  // a data line of the other form, right after a data line
        bool afterData = false;                     // the last line that is not blank is a data line
        std::optional<std::size_t> endedAt;        // a line that ended the data without being asked to
        bool rangeFilled = false;
        for (std::size_t i = first; i < m_lines.size() && !rangeFilled; ++i) {
            const std::string_view line = trim(m_lines[i]);
            if (!m_rules.endMarker.empty() && line == m_rules.endMarker) {
                break;
            }
            if (line.empty()) {
                if (firstData && m_rules.stopOnBlank) {
                    break;
                }
                continue;
            }
            if (line == "-1") {
                if (firstData) {
                    endedAt = i;
                    break;
                }
                continue;
            }
            const bool rightAfterData = afterData;
            afterData = false;
            const Reading reading = readLine(line);
            if (reading.data) {
                if (otherFormSince) {
                    throw formChangeError(*otherFormSince);
                }
                if (likeDataSince) {
                    throw likeDataError(*likeDataSince);
                }
                firstData = firstData.value_or(i);
                rangeFilled = store(reading, *firstData, i, counts);
                afterData = true;
                continue;
            }
            if (!firstData) {
                if (reading.likeData) {
                    firstLikeData = firstLikeData.value_or(i);
                }
                continue;
            }
            if (m_rules.stopOnNonNumeric && !reading.anyNumber && !holdsNumber(line, m_rules.delimiter)) {
                endedAt = i;
                break;
            }
            if (reading.otherForm) {
                if (otherFormSince) {
                    throw formChangeError(*otherFormSince);
                }
                if (rightAfterData) {
                    otherFormSince = i;
                }
                continue;
            }
            if (reading.likeData) {
                if (!m_numbering.implicit && namesNextChannel(reading) &&
                    (reading.countMissing || reading.count.kind == Field::Kind::PartlyNumber)) {
                    throw likeDataError(i);
                }
                likeDataSince = likeDataSince.value_or(i);
            }
        }
        if (!firstData && firstLikeData) {
            throw likeDataError(*firstLikeData);
        }
        if (endedAt && dataContinueAfter(*endedAt)) {
            throw SpectrumReadError("Data lines follow the line that ends the data in spectrum file: " + m_path +
                                    lineSuffix(*endedAt));
        }
        if (m_numbering.stopBound && !rangeFilled) {
            throw SpectrumReadError("Fewer counts than the range line gives in spectrum file: " + m_path +
                                    lineSuffix(m_numbering.rangeLine));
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
    };

    // A field of a labelled data line: a number, or a word that every
    // labelled data line repeats.
    struct LabelField {
        bool number = false;
        std::string_view text;

        bool operator==(const LabelField& other) const
        {
            return number == other.number && (number || text == other.text);
        }
    };

    // The form of a line that could be a data line: plain, or labelled with these fields.
    struct Shape {
        Form form = Form::Unknown;
        std::vector<LabelField> labels;

        bool sharedWith(const Shape& other) const { return form == other.form && labels == other.labels; }
    };

    // Pairs: the data take the form that two successive lines of a data
    // form first share, so that a lone header line shaped like data
    // ("Detector: 1 Angle: 165", "0 1023") does not decide it; a line of
    // another form between them ("Live time 580 s at 165 deg") decides
    // nothing either. When no two share one, the last such line gives it.
    void chooseForm(std::size_t first)
    {
        std::optional<Shape> previous;
        for (std::size_t i = first; i < m_lines.size(); ++i) {
            const std::string_view line = trim(m_lines[i]);
            if (!m_rules.endMarker.empty() && line == m_rules.endMarker) {
                break;
            }
            if (line.empty() || line == "-1") {
                continue;
            }
            Shape shape = shapeOf(line);
            if (shape.form == Form::Unknown) {
                continue;
            }
            if (previous && previous->sharedWith(shape)) {
                break;
            }
            previous = std::move(shape);
        }
        if (previous) {
            adopt(std::move(*previous));
        }
    }

    // Before a form is adopted, readLine reads a line that begins with a
    // number as a plain line and takes no line that begins with a word for
    // a data line.
    Shape shapeOf(std::string_view line)
    {
        Shape shape;
        if (readLine(line).data) {
            shape.form = Form::Plain;
        } else if (labelledShape(line, shape.labels)) {
            shape.form = Form::Labelled;
        }
        return shape;
    }

    void adopt(Shape shape)
    {
        m_form = shape.form;
        if (m_form != Form::Labelled) {
            return;
        }
        m_labels = std::move(shape.labels);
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

    Reading readLine(std::string_view line)
    {
        FieldCursor cursor(line, m_rules.delimiter);
        std::string_view text;
        if (!cursor.next(text)) {
            return Reading{};
        }
        const Field first = fieldOf(text);
        if (first.beginsAsNumber()) {
            if (m_numbering.implicit) {
                return readCounts(first, cursor);
            }
            return readPlain(first, cursor);
        }
        return m_form == Form::Labelled ? readLabelled(text, cursor) : Reading{};
    }

    // A count-only line: every field a count, kept in m_counts.
    Reading readCounts(const Field& first, FieldCursor& cursor)
    {
        Reading reading;
        reading.anyNumber = true;
        m_counts.clear();
        bool allNumbers = true;
        Field field = first;
        for (std::string_view text;;) {
            allNumbers = allNumbers && field.kind == Field::Kind::Number;
            reading.partlyNumber = reading.partlyNumber || field.kind == Field::Kind::PartlyNumber;
            m_counts.push_back(field);
            if (!cursor.next(text)) {
                break;
            }
            field = fieldOf(text);
        }
        reading.data = allNumbers;
        reading.likeData = !allNumbers;
        return reading;
    }

    // A plain pair line: its fields are the columns. Among labelled data
    // lines it is none, but may be a data line of the other form.
    Reading readPlain(const Field& first, FieldCursor& cursor) const
    {
        Reading reading;
        reading.anyNumber = true;
        Field field = first;
        std::size_t column = 0;
        bool ended = false;
        for (std::string_view text;;) {
            if (!field.beginsAsNumber()) {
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
        if (m_form == Form::Labelled) {
            reading.otherForm = reading.data;
            reading.data = false;
            reading.likeData = false;
        }
        return reading;
    }

    // A labelled line compared with the labelled data lines' fields.
    Reading readLabelled(std::string_view firstText, FieldCursor& cursor)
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

    // Whether a line that begins with a word has the shape of a labelled
    // data line: its fields are words and whole numbers, the columns read are
    // among its numbers, and its count follows a label. Its fields go to `fields`.
    bool labelledShape(std::string_view line, std::vector<LabelField>& fields) const
    {
        fields.clear();
        std::size_t numbers = 0;
        bool countLabelled = false;
        FieldCursor cursor(line, m_rules.delimiter);
        std::optional<Field> previous;
        for (std::string_view text; cursor.next(text);) {
            const Field field = fieldOf(text);
            if (field.kind == Field::Kind::PartlyNumber || (!previous && field.beginsAsNumber())) {
                return false;
            }
            const bool number = field.kind == Field::Kind::Number;
            if (number && numbers == m_countColumn) {
                countLabelled = previous && isLabel(*previous);
            }
            numbers += number ? 1 : 0;
            fields.push_back(LabelField{number, text});
            previous = field;
        }
        return countLabelled && numbers > m_lastColumn;
    }

    bool namesNextChannel(const Reading& reading) const
    {
        return m_lastChannel && reading.channel.beginsAsNumber() &&
               std::trunc(reading.channel.value) == static_cast<double>(*m_lastChannel) + 1.0;
    }

    SpectrumReadError formChangeError(std::size_t lineIndex) const
    {
        return SpectrumReadError("Data lines change their form in spectrum file: " + m_path + lineSuffix(lineIndex));
    }

    SpectrumReadError likeDataError(std::size_t lineIndex)
    {
        const char* what = readLine(trim(m_lines[lineIndex])).partlyNumber ? "Invalid number" : "Invalid counts";
        return SpectrumReadError(std::string(what) + " in spectrum file: " + m_path + lineSuffix(lineIndex));
    }

    double checkedCount(const Field& count, std::size_t lineIndex) const
    {
        // Every chi-square form divides by counts or takes their logarithm.
        if (count.outOfRange || !(std::isfinite(count.value) && count.value >= 0.0)) {
            throw SpectrumReadError("Invalid counts in spectrum file: " + m_path + lineSuffix(lineIndex));
        }
        return count.value;
    }

    std::size_t channelOf(const Reading& reading, std::size_t lineIndex) const
    {
        return checkedChannel(reading.channel.outOfRange ? std::nan("") : reading.channel.value, m_path, lineIndex);
    }

    // Stores a data line's counts; true once the counts fill the range line's channels.
    bool store(const Reading& reading, std::size_t first, std::size_t lineIndex, std::vector<double>& counts)
    {
        if (m_numbering.implicit) {
            for (const Field& count : m_counts) {
                if (m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound) {
                    break;
                }
                const std::size_t channel = checkedChannel(m_nextChannel, m_path, lineIndex);
                storeCountAt(counts, channel, checkedCount(count, lineIndex));
                m_nextChannel += 1.0;
            }
            m_lastLineCounts = m_counts.size();
            return m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound;
        }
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
        return false;
    }

    // The data line from `first` on, before `before`, that gives `channel`.
    std::size_t firstLineGiving(std::size_t channel, std::size_t first, std::size_t before)
    {
        for (std::size_t i = first; i < before; ++i) {
            const std::string_view line = trim(m_lines[i]);
            if (line.empty()) {
                continue;
            }
            const Reading reading = readLine(line);
            if (reading.data && channelOf(reading, i) == channel) {
                return i;
            }
        }
        return before;
    }

    // Whether the first data line after the line that ended the data goes on with them.
    bool dataContinueAfter(std::size_t endedAt)
    {
        for (std::size_t i = endedAt + 1; i < m_lines.size(); ++i) {
            const std::string_view line = trim(m_lines[i]);
            if (!m_rules.endMarker.empty() && line == m_rules.endMarker) {
                return false;
            }
            if (line.empty() || line == "-1") {
                continue;
            }
            const Reading reading = readLine(line);
            if (!reading.data) {
                continue;
            }
            if (m_numbering.implicit) {
                return m_counts.size() == m_lastLineCounts;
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
    std::vector<Field> m_counts;  // count-only: the counts of the line read last
    std::size_t m_lastLineCounts = 0;  // count-only: how many the last data line held
    std::vector<bool> m_given;  // the channels stored so far
    std::optional<std::size_t> m_lastChannel;
    double m_nextChannel = 0.0;
};

void SpectrumReader::parsePairs(SpectrumData& data, const Lines& lines,
                                const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "immediate");
    const std::optional<std::size_t> first = firstDataLine(lines, rules);
    if (!first) {
        return;
    }
    DataBlock(lines, rules, path, DataBlock::Numbering{}).read(*first, data.counts);
}

void SpectrumReader::parseCountOnly(SpectrumData& data, const Lines& lines,
                                    const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "marker");
    std::optional<std::size_t> first = firstDataLine(lines, rules);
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
    if (startLineSeen && booleanKey(dataTable, "use_range_line").value_or(false) && *first < lines.size()) {
        const std::size_t rangeLine = *first;
        const std::vector<double> range = numericFields(lines[rangeLine], rules.separator);
        ++*first;
        // Lines that name their channels take neither a first channel nor a bound from it.
        if (numbering.implicit && range.size() >= 2 && range[1] >= range[0]) {
            const double firstOfRange = range[0];
            const double lastOfRange = range[1];
            if (!std::isfinite(firstOfRange) || !std::isfinite(lastOfRange) || firstOfRange > maxChannel ||
                lastOfRange > maxChannel) {
                throw SpectrumReadError("Channel number out of range in spectrum file: " + path +
                                        lineSuffix(rangeLine));
            }
            numbering.firstChannel = std::trunc(std::max(firstOfRange, 0.0));
            // The range names its own first channel, so the data end where the range ends.
            numbering.stopBound = numbering.firstChannel + std::trunc(lastOfRange - firstOfRange + 1.0);
            numbering.rangeLine = rangeLine;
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

std::optional<double> SpectrumReader::readTimeFromLabel(const Lines& lines, const toml::table& timeTable,
                                                        const std::string& path)
{
    const std::optional<std::string> label = stringKey(timeTable, "label");
    if (!label) {
        return std::nullopt;
    }
    const std::string pattern = labelPattern(*label);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view trimmed = trim(lines[i]);
        const std::optional<std::size_t> end = labelEnd(trimmed, pattern);
        if (!end) {
            continue;
        }
        // The time is the number right after its label, past what separates
        // the two ("Live time: 600 s", "Live time:600", "Live time,600",
        // "Live time = 600") and a unit in brackets ("Live time (s): 600"),
        // never a number of another label on the same line. Only the first
        // labelled line counts, even when no number follows its label.
        std::string_view rest = trimmed.substr(*end);
        const auto skipSeparators = [&rest] {
            while (!rest.empty() && (ascii::isSpace(rest.front()) || rest.front() == ':' || rest.front() == '=' ||
                                     rest.front() == ',' || rest.front() == ';')) {
                rest.remove_prefix(1);
            }
        };
        skipSeparators();
        if (!rest.empty() && (rest.front() == '(' || rest.front() == '[')) {
            const std::size_t close = rest.find(rest.front() == '(' ? ')' : ']');
            rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + 1);
            skipSeparators();
        }
        std::string_view text;
        FieldCursor cursor(rest, '\0');
        if (cursor.next(text) && fieldOf(text).beginsAsNumber()) {
            return checkedTime(text, path, i) * timeScaleToSeconds(timeTable);
        }
        return std::nullopt;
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
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trim(lines[i]) != *marker) {
            continue;
        }
        if (i + 1 >= lines.size()) {
            return std::nullopt;
        }
        FieldCursor cursor(lines[i + 1], fieldDelimiter(separator));
        long long position = 0;
        for (std::string_view text; cursor.next(text);) {
            if (!fieldOf(text).beginsAsNumber()) {
                continue;
            }
            if (position == index) {
                return checkedTime(text, path, i + 1) * timeScaleToSeconds(timeTable);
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
    if (unit == "s" || unit == "sec" || unit == "second" || unit == "seconds") {
        return 1.0;
    }
    if (unit == "ms" || unit == "millisecond" || unit == "milliseconds") {
        return 1e-3;
    }
    // "\xC2\xB5s" is the micro sign (U+00B5) in UTF-8; the Greek mu is a different character.
    if (unit == "us" || unit == "\xC2\xB5s" || unit == "microsecond" || unit == "microseconds") {
        return 1e-6;
    }
    if (unit == "ns" || unit == "nanosecond" || unit == "nanoseconds") {
        return 1e-9;
    }
    if (unit == "min" || unit == "minute" || unit == "minutes") {
        return 60.0;
    }
    if (unit == "h" || unit == "hour" || unit == "hours") {
        return 3600.0;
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

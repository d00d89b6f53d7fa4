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
#include <cstdlib>
#include <cstring>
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

// Whether text, lower-cased, contains `lowered`, without building the
// lower-cased copy: label searches may run over every line of a large file.
bool containsIgnoringCase(std::string_view text, std::string_view lowered)
{
    if (lowered.size() > text.size()) {
        return false;
    }
    for (std::size_t start = 0; start + lowered.size() <= text.size(); ++start) {
        std::size_t matched = 0;
        while (matched < lowered.size() && ascii::toLower(text[start + matched]) == lowered[matched]) {
            ++matched;
        }
        if (matched == lowered.size()) {
            return true;
        }
    }
    return false;
}

// The numeric prefix of a field as strtod reads it in the C locale. Plain
// digit runs, which make up almost every field of a spectrum, are converted
// directly: up to 15 digits the integer is exact in a double, as strtod's
// result is.
NumberPrefix numberPrefixOf(std::string_view field)
{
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

// One field of a line, told apart as a number, a number that something
// spoils, or a word.
struct Field {
    enum class Kind {
        Number,         // all of the field: "12", "2.5e1", "0x10", "inf", "1e999"
        BrokenNumber,   // a number that goes on with no letter: "100,5", "3.5.1", "10:00"
        NumberAndWord,  // a number that goes on with letters: "5keV", "600s"
        Word,           // anything else
    };
    Kind kind = Kind::Word;
    std::string_view text;
    double value = 0.0;             // the number the field begins with; none for a word
    bool outOfRange = false;        // that number lies beyond double
    bool digitAfterNumber = false;  // more digits follow it: "10:00", "100,5"

    bool beginsAsNumber() const { return kind != Kind::Word; }
    bool numberOrBroken() const { return kind == Kind::Number || kind == Kind::BrokenNumber; }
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
    if (rest.empty()) {
        field.kind = Field::Kind::Number;
    } else {
        field.kind = ascii::isAlpha(rest.front()) ? Field::Kind::NumberAndWord : Field::Kind::BrokenNumber;
        field.digitAfterNumber = std::any_of(rest.begin(), rest.end(), ascii::isDigit);
    }
    return field;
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

std::string lineSuffix(std::size_t lineIndex)
{
    return " line " + std::to_string(lineIndex + 1);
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
        while (start < m_content.size()) {
            m_starts.push_back(static_cast<std::uint32_t>(start));
            const std::size_t end = m_content.find('\n', start);
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        m_starts.push_back(static_cast<std::uint32_t>(m_content.size()));
    }

    std::size_t size() const { return m_starts.size() - 1; }

    // Line i without its line end. Files written on Windows end their lines
    // with CR LF; the CR belongs to the line end, not to the line. The last
    // line, when no line feed ends it, keeps every character.
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = m_starts[i];
        std::size_t end = m_starts[i + 1];
        if (end > begin && m_content[end - 1] == '\n') {
            --end;
            if (end > begin && m_content[end - 1] == '\r') {
                --end;
            }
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
    try {
        return Lines(readRegularFile(path, maxFileBytes));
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

bool SpectrumReader::lineStartsData(std::string_view trimmedLine, const std::string& mode, const std::string& value)
{
    if (mode == "immediate") {
        return true;
    }
    if (value.empty()) {
        return false;
    }
    if (mode == "marker") {
        return trimmedLine == value;
    }
    if (mode == "label") {
        return containsIgnoringCase(trimmedLine, lower(trim(value)));
    }
    return false;
}

std::size_t SpectrumReader::checkedChannel(double channel, const std::string& path)
{
    // NaN fails every comparison, so the test is written to let only sound values through.
    if (!(channel >= 0.0 && channel <= maxChannel)) {
        throw SpectrumReadError("Channel number out of range in spectrum file: " + path);
    }
    return static_cast<std::size_t>(channel);
}

void SpectrumReader::storeCountAt(std::vector<double>& counts, std::size_t channel, double value)
{
    if (channel >= counts.size()) {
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
        if (lineStartsData(trim(lines[i]), rules.startMode, rules.startValue)) {
            return i + 1;
        }
    }
    return std::nullopt;
}

// The data lines of a file have one form. Plain lines begin with a number,
// and their fields are the columns ("100 878"). Labelled lines begin with a
// word, and their whole numbers are the columns, among the same words on
// every line ("Ch: 100 Counts: 878"). The form is the one that most lines
// of the data part have, plain on a tie; a line of the other form is no
// data line.
//
// Header and footer lines stand around the data lines and are skipped,
// whatever they hold ("2048 channels", "Detector 1 at 165 deg", "12345 total
// counts", "-1"). Among the data lines, a line of their form that begins
// where a data line names its channel but is none ("100 abc", "100", "1 abc
// 3.3" in a plain file) is an error of that line, as is a line without
// numbers that ends the data while data lines follow it. Other lines among
// the data ("Live time: 580 s" in a plain file) are skipped. A file without
// any data line is judged by the first line that began like one.
class SpectrumReader::DataBlock {
public:
    // Implicit numbering (count-only files) stores the first number of each
    // data line at the next channel, from firstChannel on, until the counts
    // reach the range line's bound, if there is one.
    struct Numbering {
        bool implicit = false;
        double firstChannel = 0.0;
        std::optional<double> stopBound;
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

    // Reads the data lines from line `first` on into counts.
    void read(std::size_t first, std::vector<double>& counts)
    {
        if (!m_usable) {
            return;
        }
        Scan scan = scanData(first, counts, true);
        if (const std::optional<LabelKind> labels = mostCommonLabels(); labels && labels->lines > scan.dataLines) {
            m_form = Form::Labelled;
            m_labelFields = fieldsOf(m_lines[labels->firstLine]);
            m_labelsBeforeChannel = labelsBeforeChannel();
            scan = scanData(first, counts, false);
        }
        if (!scan.error.empty()) {
            throw SpectrumReadError(scan.error);
        }
        if (scan.dataLines == 0 && scan.corruptBeforeData) {
            throw corruptLineError(*scan.corruptBeforeData);
        }
        if (scan.dataLines > 0 && scan.endedWithoutNumbers && dataLineFollows(*scan.endedWithoutNumbers + 1)) {
            throw SpectrumReadError("Data lines follow the line that ends the data in spectrum file: " + m_path +
                                    lineSuffix(*scan.endedWithoutNumbers));
        }
    }

private:
    enum class Form { Plain, Labelled };
    enum class Role { Other, Data, Corrupt };

    // What a line holds, gathered in one walk over its fields.
    struct Summary {
        std::size_t fields = 0;
        bool anyNumber = false;     // a field begins as a number
        bool partlyNumber = false;  // a field is only partly a number
        bool wordLed = false;       // the first field is a word
        std::size_t leadingNumbers = 0;  // fields before the first word
        // Read as a plain line: whether every field up to the last column
        // begins as a number and none goes on with letters, and the fields
        // in the columns.
        bool plainShaped = true;
        Field plainChannel;
        Field plainCount;
        // Read as a labelled line: its whole numbers, those in the columns,
        // and a hash of its words and of where its numbers stand.
        std::size_t numbers = 0;
        Field labelledChannel;
        Field labelledCount;
        std::uint64_t labels = 14695981039346656037ULL;
        // Labelled form: how many fields, from the first on, the line shares
        // with the data lines (see sharesLabel).
        std::size_t labelsShared = 0;
    };

    // The lines that share one set of labels, and the first of them.
    struct LabelKind {
        std::size_t lines = 0;
        std::size_t firstLine = 0;
    };

    // What one walk over the data part met.
    struct Scan {
        std::size_t dataLines = 0;
        std::optional<std::size_t> corruptBeforeData;  // the first, before any data line
        std::optional<std::size_t> corruptSinceData;   // the first since the last data line
        std::string error;                             // the first error among the data lines
        std::optional<std::size_t> endedWithoutNumbers;  // the line that ended the data
    };

    // Kinds of labelled line counted at most: a few of header lines and one
    // of data lines is what a file holds, and a file of countless kinds
    // must not make the count grow with it.
    static constexpr std::size_t maxLabelKinds = 256;

    // Walks the data part from `first` until a stop rule ends it, storing
    // the data lines of the current form. Errors wait in the result: the
    // walk in the plain form may yet turn out to read the wrong form.
    Scan scanData(std::size_t first, std::vector<double>& counts, bool countLabels)
    {
        Scan scan;
        counts.clear();
        m_given.clear();
        m_nextChannel = m_numbering.firstChannel;
        for (std::size_t i = first; i < m_lines.size(); ++i) {
            const std::string_view line = m_lines[i];
            const std::string_view trimmed = trim(line);
            const bool blank = trimmed.empty();
            if (m_rules.stopOnBlank && blank) {
                break;
            }
            if (!m_rules.endMarker.empty() && trimmed == m_rules.endMarker) {
                break;
            }
            if (blank) {
                continue;
            }
            const Summary summary = summarise(line);
            if (m_rules.stopOnNonNumeric && !summary.anyNumber) {
                scan.endedWithoutNumbers = i;
                break;
            }
            if (countLabels && summary.wordLed && summary.numbers > m_lastColumn) {
                countLabelKind(summary.labels, i);
            }
            const Role role = roleOf(summary);
            if (role == Role::Corrupt) {
                std::optional<std::size_t>& slot = scan.dataLines == 0 ? scan.corruptBeforeData : scan.corruptSinceData;
                slot = slot.value_or(i);
            }
            if (role != Role::Data) {
                continue;
            }
            if (scan.corruptSinceData && scan.error.empty()) {
                scan.error = corruptLineError(*scan.corruptSinceData).what();
            }
            scan.corruptSinceData.reset();
            ++scan.dataLines;
            store(summary, first, i, counts, scan);
            if (m_numbering.stopBound && m_nextChannel >= *m_numbering.stopBound) {
                break;
            }
        }
        return scan;
    }

    Summary summarise(std::string_view line) const
    {
        Summary summary;
        FieldCursor cursor(line, m_rules.delimiter);
        for (std::string_view text; cursor.next(text); ++summary.fields) {
            const Field field = fieldOf(text);
            const std::size_t position = summary.fields;
            if (position == 0) {
                summary.wordLed = !field.beginsAsNumber();
            }
            summary.anyNumber = summary.anyNumber || field.beginsAsNumber();
            summary.partlyNumber = summary.partlyNumber || (field.beginsAsNumber() && field.kind != Field::Kind::Number);
            if (field.beginsAsNumber() && summary.leadingNumbers == position) {
                ++summary.leadingNumbers;
            }
            if (position <= m_lastColumn && !field.numberOrBroken()) {
                summary.plainShaped = false;
            }
            if (position == m_channelColumn) {
                summary.plainChannel = field;
            }
            if (position == m_countColumn) {
                summary.plainCount = field;
            }
            if (field.kind == Field::Kind::Number) {
                if (summary.numbers == m_channelColumn) {
                    summary.labelledChannel = field;
                }
                if (summary.numbers == m_countColumn) {
                    summary.labelledCount = field;
                }
                ++summary.numbers;
            }
            if (summary.wordLed) {
                mixLabels(summary.labels, field);
            }
            if (summary.labelsShared == position && position < m_labelFields.size() &&
                sharesLabel(field, m_labelFields[position])) {
                ++summary.labelsShared;
            }
        }
        summary.plainShaped = summary.plainShaped && summary.fields > m_lastColumn;
        return summary;
    }

    // FNV-1a over the words of a line and a mark for each whole number.
    static void mixLabels(std::uint64_t& hash, const Field& field)
    {
        const auto mix = [&hash](unsigned char byte) {
            hash ^= byte;
            hash *= 1099511628211ULL;
        };
        if (field.kind == Field::Kind::Number) {
            mix(1);
        } else {
            mix(2);
            for (const char c : field.text) {
                mix(static_cast<unsigned char>(c));
            }
        }
        mix(0);
    }

    Role roleOf(const Summary& summary) const
    {
        if (summary.fields == 0) {
            return Role::Other;
        }
        if (m_form == Form::Plain) {
            if (summary.wordLed) {
                return Role::Other;
            }
            if (summary.plainShaped) {
                return Role::Data;
            }
            // Numbers up to the channel column name a channel where the data stand.
            return summary.leadingNumbers > m_channelColumn ? Role::Corrupt : Role::Other;
        }
        if (!summary.wordLed) {
            return Role::Other;
        }
        if (summary.labelsShared == summary.fields && summary.fields == m_labelFields.size()) {
            return Role::Data;
        }
        return summary.labelsShared >= m_labelsBeforeChannel ? Role::Corrupt : Role::Other;
    }

    // Whether a field stands where a labelled data line has the same: a
    // whole number where it has one, the same word where it has a word.
    static bool sharesLabel(const Field& field, const Field& label)
    {
        const bool number = field.kind == Field::Kind::Number;
        return number == (label.kind == Field::Kind::Number) && (number || field.text == label.text);
    }

    std::vector<Field> fieldsOf(std::string_view line) const
    {
        std::vector<Field> fields;
        FieldCursor cursor(line, m_rules.delimiter);
        for (std::string_view text; cursor.next(text);) {
            fields.push_back(fieldOf(text));
        }
        return fields;
    }

    // The fields a labelled line must share with the data lines to name a
    // channel where they do: up to the channel's number, or, numbered
    // implicitly, the words before the count.
    std::size_t labelsBeforeChannel() const
    {
        std::size_t numbers = 0;
        std::size_t position = 0;
        for (; position < m_labelFields.size(); ++position) {
            if (m_labelFields[position].kind != Field::Kind::Number) {
                continue;
            }
            if (m_numbering.implicit) {
                return position;
            }
            if (numbers == m_channelColumn) {
                return position + 1;
            }
            ++numbers;
        }
        return position;
    }

    void countLabelKind(std::uint64_t labels, std::size_t lineIndex)
    {
        const auto found = m_labelKinds.find(labels);
        if (found != m_labelKinds.end()) {
            ++found->second.lines;
        } else if (m_labelKinds.size() < maxLabelKinds) {
            m_labelKinds.emplace(labels, LabelKind{1, lineIndex});
        }
    }

    // The labels most lines share, the earliest of equally many.
    std::optional<LabelKind> mostCommonLabels() const
    {
        std::optional<LabelKind> best;
        for (const auto& [labels, count] : m_labelKinds) {
            if (!best || count.lines > best->lines ||
                (count.lines == best->lines && count.firstLine < best->firstLine)) {
                best = count;
            }
        }
        return best;
    }

    SpectrumReadError corruptLineError(std::size_t lineIndex) const
    {
        const char* what = summarise(m_lines[lineIndex]).partlyNumber ? "Invalid number" : "Invalid counts";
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

    std::size_t channelOf(const Summary& summary) const
    {
        const Field& channel = m_form == Form::Plain ? summary.plainChannel : summary.labelledChannel;
        return checkedChannel(channel.outOfRange ? std::nan("") : channel.value, m_path);
    }

    void store(const Summary& summary, std::size_t first, std::size_t lineIndex, std::vector<double>& counts,
               Scan& scan)
    {
        const double implicitChannel = m_nextChannel;
        m_nextChannel += 1.0;
        if (!scan.error.empty()) {
            return;
        }
        try {
            // Only words are dropped from a data line: a field that is only
            // partly a number ("100,5" split at white space) would be read
            // as its first part.
            if (m_form == Form::Plain && summary.partlyNumber) {
                throw SpectrumReadError("Invalid number in spectrum file: " + m_path + lineSuffix(lineIndex));
            }
            const std::size_t channel =
                m_numbering.implicit ? checkedChannel(implicitChannel, m_path) : channelOf(summary);
            const double count =
                checkedCount(m_form == Form::Plain ? summary.plainCount : summary.labelledCount, lineIndex);
            if (!m_numbering.implicit) {
                if (channel >= m_given.size()) {
                    m_given.resize(channel + 1, false);
                }
                // Two lines for one channel mean a file put together
                // wrongly; keeping either count would hide that.
                if (m_given[channel]) {
                    throw SpectrumReadError("Channel " + std::to_string(channel) + " given twice in spectrum file: " +
                                            m_path + lineSuffix(lineIndex) + ", first given on" +
                                            lineSuffix(firstLineGiving(channel, first, lineIndex)));
                }
                m_given[channel] = true;
            }
            storeCountAt(counts, channel, count);
        } catch (const SpectrumReadError& error) {
            scan.error = error.what();
        }
    }

    // The data line before `before` that gives `channel` (which one does).
    std::size_t firstLineGiving(std::size_t channel, std::size_t first, std::size_t before) const
    {
        for (std::size_t i = first; i < before; ++i) {
            const std::string_view line = m_lines[i];
            if (trim(line).empty()) {
                continue;
            }
            const Summary summary = summarise(line);
            if (roleOf(summary) == Role::Data && channelOf(summary) == channel) {
                return i;
            }
        }
        return before;
    }

    // Whether a data line follows, had the line that ended the data been
    // one more line to skip.
    bool dataLineFollows(std::size_t from) const
    {
        for (std::size_t i = from; i < m_lines.size(); ++i) {
            const std::string_view line = m_lines[i];
            const std::string_view trimmed = trim(line);
            if (trimmed.empty()) {
                if (m_rules.stopOnBlank) {
                    return false;
                }
                continue;
            }
            if (!m_rules.endMarker.empty() && trimmed == m_rules.endMarker) {
                return false;
            }
            if (roleOf(summarise(line)) == Role::Data) {
                return true;
            }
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
    Form m_form = Form::Plain;
    // Labelled form: the fields of the first data line, read once, which
    // every data line repeats.
    std::vector<Field> m_labelFields;
    std::size_t m_labelsBeforeChannel = 0;  // labelled form: see labelsBeforeChannel
    std::unordered_map<std::uint64_t, LabelKind> m_labelKinds;
    std::vector<bool> m_given;  // the channels stored so far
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
        const std::vector<double> range = numericFields(lines[*first], rules.separator);
        ++*first;
        if (range.size() >= 2 && range[1] >= range[0]) {
            const double firstOfRange = range[0];
            const double lastOfRange = range[1];
            if (!std::isfinite(firstOfRange) || !std::isfinite(lastOfRange) || firstOfRange > maxChannel ||
                lastOfRange > maxChannel) {
                throw SpectrumReadError("Channel number out of range in spectrum file: " + path);
            }
            numbering.firstChannel = std::trunc(std::max(firstOfRange, 0.0));
            // The range names its own first channel, so the data end where the range ends.
            numbering.stopBound = numbering.firstChannel + std::trunc(lastOfRange - firstOfRange + 1.0);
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
    const std::string wanted = lower(*label);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view trimmed = trim(lines[i]);
        if (!containsIgnoringCase(trimmed, wanted)) {
            continue;
        }
        // Only the first labelled line counts, even when it carries no number.
        FieldCursor cursor(trimmed, '\0');
        for (std::string_view text; cursor.next(text);) {
            if (fieldOf(text).beginsAsNumber()) {
                return checkedTime(text, path, i) * timeScaleToSeconds(timeTable);
            }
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

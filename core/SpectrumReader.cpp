#include "core/SpectrumReader.h"

#include "config/CLocaleNumber.h"
#include "config/FileReadError.h"
#include "config/RegularFile.h"
#include "core/SpectrumReadError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace dorvane {

namespace {

// The white-space set of C's isspace in the C locale, fixed so that the
// process's locale cannot change how a line splits.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmedText(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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
        while (matched < lowered.size() && lowerAscii(text[start + matched]) == lowered[matched]) {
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
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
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

// Like std::stod: a numeric prefix is enough, a field without one or with a
// value out of range for double yields nothing.
std::optional<double> parseNumber(std::string_view field)
{
    const NumberPrefix prefix = numberPrefixOf(field);
    if (prefix.length == 0 || prefix.outOfRange) {
        return std::nullopt;
    }
    return prefix.value;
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

// Calls visit with every field of a line (see SpectrumReader::splitFields).
template <typename Visit>
void forEachField(std::string_view line, char delimiter, Visit&& visit)
{
    if (delimiter != '\0') {
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t stop = line.find(delimiter, start);
            if (stop == std::string_view::npos) {
                stop = line.size();
            }
            const std::string_view field = trimmedText(line.substr(start, stop - start));
            if (!field.empty()) {
                visit(field);
            }
            start = stop + 1;
        }
        return;
    }
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && isSpace(line[pos])) {
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < line.size() && !isSpace(line[pos])) {
            ++pos;
        }
        if (pos > start) {
            visit(line.substr(start, pos - start));
        }
    }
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
        std::size_t start = 0;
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
    long long channelColumn = 0;
    long long countsColumn = 1;
};

SpectrumData SpectrumReader::readWithDefinition(const std::string& path, const toml::table& definition)
{
    const Lines lines = readLines(path);

    SpectrumData data;
    if (const toml::table* timeTable = definition["time"].as_table()) {
        data.realTime = readTime(lines, (*timeTable)["real"].as_table());
        data.liveTime = readTime(lines, (*timeTable)["live"].as_table());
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
        c = lowerAscii(c);
    }
    return result;
}

std::vector<std::string_view> SpectrumReader::splitFields(std::string_view line, const std::string& separator)
{
    std::vector<std::string_view> fields;
    forEachField(line, fieldDelimiter(separator), [&](std::string_view field) { fields.push_back(field); });
    return fields;
}

std::vector<double> SpectrumReader::numericFields(std::string_view line, const std::string& separator)
{
    std::vector<double> values;
    for (const std::string_view field : splitFields(line, separator)) {
        if (const std::optional<double> value = parseNumber(field)) {
            values.push_back(*value);
        }
    }
    return values;
}

void SpectrumReader::dataFields(std::string_view line, const std::string& separator, const std::string& path,
                                std::size_t lineIndex, DataFields& fields)
{
    fields.values.clear();
    fields.leadingNumbers = 0;
    bool onlyNumbersSoFar = true;
    forEachField(line, fieldDelimiter(separator), [&](std::string_view field) {
        const NumberPrefix prefix = numberPrefixOf(field);
        if (prefix.length == 0) {
            onlyNumbersSoFar = false;
            return;
        }
        // A field that starts like a number but goes on ("100,5" in a file
        // split at white space) would otherwise read as its prefix. Fields
        // carry no surrounding white space, so all of it must be the number.
        if (prefix.length != field.size()) {
            throw SpectrumReadError("Invalid number in spectrum file: " + path + " line " +
                                    std::to_string(lineIndex + 1));
        }
        if (onlyNumbersSoFar) {
            ++fields.leadingNumbers;
        }
        if (!prefix.outOfRange) {
            fields.values.push_back(prefix.value);
        }
    });
}

double SpectrumReader::checkedCount(double count, const std::string& path, std::size_t lineIndex)
{
    // Every chi-square form divides by counts or takes their logarithm.
    if (!(std::isfinite(count) && count >= 0.0)) {
        throw SpectrumReadError("Invalid counts in spectrum file: " + path + " line " + std::to_string(lineIndex + 1));
    }
    return count;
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

template <typename Store>
void SpectrumReader::scanDataLines(const Lines& lines, std::size_t first, const DataLineRules& rules,
                                   const std::string& path, Store&& store)
{
    DataFields fields;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view trimmed = trim(line);
        const bool blank = trimmed.empty();
        if (rules.stopOnBlank && blank) {
            return;
        }
        if (!rules.endMarker.empty() && trimmed == rules.endMarker) {
            return;
        }
        // Surrounding white space never changes the fields of a line, so
        // the trimmed and the untrimmed line yield the same numbers.
        dataFields(line, rules.separator, path, i, fields);
        if (rules.stopOnNonNumeric && !blank && fields.values.empty()) {
            return;
        }
        if (blank) {
            continue;
        }
        if (!store(fields, i)) {
            return;
        }
    }
}

void SpectrumReader::storeExplicitPair(std::vector<double>& counts, std::vector<bool>& given, const DataFields& fields,
                                       const DataLineRules& rules, const std::string& path, std::size_t lineIndex)
{
    const long long channelColumn = rules.channelColumn;
    const long long countsColumn = rules.countsColumn;
    const auto fieldCount = static_cast<long long>(fields.values.size());
    if (channelColumn < 0 || countsColumn < 0) {
        return;
    }
    if (channelColumn >= fieldCount || countsColumn >= fieldCount) {
        // Words are dropped so that "Ch: 12 Counts: 340" reads, and a header
        // such as "Real time: 600 s" is skipped for want of a count. A line
        // whose fields are numbers up to the channel column, though, names
        // its channel where the data stand: without a count it is corrupt
        // ("100 abc", "100", "100 1e999"), and taking it as no count at all
        // would fit a spectrum with a hole in it.
        if (static_cast<long long>(fields.leadingNumbers) > channelColumn) {
            throw SpectrumReadError("Invalid counts in spectrum file: " + path + " line " +
                                    std::to_string(lineIndex + 1));
        }
        return;
    }
    const std::size_t channel = checkedChannel(fields.values[static_cast<std::size_t>(channelColumn)], path);
    const double count = checkedCount(fields.values[static_cast<std::size_t>(countsColumn)], path, lineIndex);
    if (channel >= given.size()) {
        given.resize(channel + 1, false);
    }
    // Two lines for one channel mean a file put together wrongly; keeping
    // either count would hide that.
    if (given[channel]) {
        throw SpectrumReadError("Channel " + std::to_string(channel) + " given twice in spectrum file: " + path +
                                " line " + std::to_string(lineIndex + 1));
    }
    given[channel] = true;
    storeCountAt(counts, channel, count);
}

void SpectrumReader::parsePairs(SpectrumData& data, const Lines& lines,
                                const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "immediate");
    const std::optional<std::size_t> first = firstDataLine(lines, rules);
    if (!first) {
        return;
    }
    std::vector<bool> given;
    scanDataLines(lines, *first, rules, path, [&](const DataFields& fields, std::size_t lineIndex) {
        storeExplicitPair(data.counts, given, fields, rules, path, lineIndex);
        return true;
    });
}

void SpectrumReader::parseCountOnly(SpectrumData& data, const Lines& lines,
                                    const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "marker");
    std::optional<std::size_t> first = firstDataLine(lines, rules);
    if (!first) {
        return;
    }

    const long long startChannel = integerKey(dataTable, "start_channel").value_or(0);
    // Implicit numbering is bounded like any other channel number, so that
    // neither a huge start channel nor an endless file drives the allocation.
    // Clamped just past the bound, the first store raises the range error.
    double nextChannel = startChannel > 0 ? std::min(static_cast<double>(startChannel), maxChannel + 1.0) : 0.0;
    // Kept as doubles: a range line is file content and may hold any value.
    double rangeCount = 0.0;
    double stopBound = 0.0;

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
            nextChannel = std::trunc(std::max(firstOfRange, 0.0));
            rangeCount = std::trunc(lastOfRange - firstOfRange + 1.0);
            // The range names its own first channel, so the data end where the range ends.
            stopBound = nextChannel + rangeCount;
        }
    }

    const bool explicitIndex = lower(stringKey(dataTable, "index_mode").value_or("implicit")) == "explicit";
    std::vector<bool> given;
    scanDataLines(lines, *first, rules, path, [&](const DataFields& fields, std::size_t lineIndex) {
        if (explicitIndex) {
            storeExplicitPair(data.counts, given, fields, rules, path, lineIndex);
            return true;
        }
        if (fields.values.empty()) {
            return true;
        }
        storeCountAt(data.counts, checkedChannel(nextChannel, path), checkedCount(fields.values[0], path, lineIndex));
        nextChannel += 1.0;
        return !(rangeCount != 0.0 && static_cast<double>(data.counts.size()) >= stopBound);
    });
}

std::optional<double> SpectrumReader::readTime(const Lines& lines, const toml::table* timeTable)
{
    if (timeTable == nullptr) {
        return std::nullopt;
    }
    const std::string source = lower(stringKey(*timeTable, "source").value_or("none"));
    if (source == "line_label") {
        return readTimeFromLabel(lines, *timeTable);
    }
    if (source == "marker_values") {
        return readTimeFromMarkerValues(lines, *timeTable);
    }
    return std::nullopt;
}

std::optional<double> SpectrumReader::readTimeFromLabel(const Lines& lines,
                                                        const toml::table& timeTable)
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
        const std::vector<double> values = numericFields(trimmed, "whitespace");
        if (values.empty()) {
            return std::nullopt;
        }
        return values.front() * timeScaleToSeconds(timeTable);
    }
    return std::nullopt;
}

std::optional<double> SpectrumReader::readTimeFromMarkerValues(const Lines& lines,
                                                               const toml::table& timeTable)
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
        const std::vector<double> values = numericFields(lines[i + 1], separator);
        if (index < 0 || index >= static_cast<long long>(values.size())) {
            return std::nullopt;
        }
        return values[static_cast<std::size_t>(index)] * timeScaleToSeconds(timeTable);
    }
    return std::nullopt;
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

#include "core/SpectrumReader.h"

#include "config/CLocaleNumber.h"
#include "config/RegularFile.h"
#include "core/SpectrumReadError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Like std::stod: a numeric prefix is enough, a field without one or with a
// value out of range for double yields nothing.
std::optional<double> parseNumber(const std::string& field)
{
    const NumberPrefix prefix = readNumberPrefix(field.c_str());
    if (prefix.length == 0 || prefix.outOfRange) {
        return std::nullopt;
    }
    return prefix.value;
}

} // namespace

struct SpectrumReader::DataLineRules {
    std::string startMode;
    std::string startValue;
    std::string separator;
    std::string endMarker;
    bool stopOnBlank = false;
    bool stopOnNonNumeric = true;
};

SpectrumData SpectrumReader::readWithDefinition(const std::string& path, const toml::table& definition)
{
    const std::vector<std::string> lines = readLines(path);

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

std::vector<std::string> SpectrumReader::readLines(const std::string& path)
{
    // A FIFO or device named like a spectrum would block the reading worker
    // beyond any stop request, or never end; only regular files of a bounded
    // size are read.
    if (const std::string problem = nonRegularFileProblem(path); !problem.empty()) {
        throw SpectrumReadError(problem);
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > maxFileBytes) {
        throw SpectrumReadError("Spectrum file larger than 256 MiB: " + path);
    }
    std::ifstream in(path);
    if (!in.is_open()) {
        throw SpectrumReadError("Failed to open spectrum file: " + path);
    }
    std::vector<std::string> lines;
    std::string line;
    std::uintmax_t bytesRead = 0;
    while (std::getline(in, line)) {
        // The file may grow while it is read.
        bytesRead += line.size() + 1;
        if (bytesRead > maxFileBytes + 1) {
            throw SpectrumReadError("Spectrum file larger than 256 MiB: " + path);
        }
        // Files written on Windows end their lines with CR LF; the CR belongs
        // to the line end, not to the line.
        const bool endedByLineFeed = !in.eof();
        if (endedByLineFeed && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    if (in.bad()) {
        throw SpectrumReadError("I/O error while reading spectrum file: " + path);
    }
    return lines;
}

std::string SpectrumReader::trim(const std::string& text)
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

std::string SpectrumReader::lower(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::vector<std::string> SpectrumReader::splitFields(const std::string& line, const std::string& separator)
{
    std::vector<std::string> fields;
    char delimiter = '\0';
    if (separator == "tab") {
        delimiter = '\t';
    } else if (separator == "comma") {
        delimiter = ',';
    } else if (separator == "semicolon") {
        delimiter = ';';
    }

    if (delimiter != '\0') {
        std::size_t start = 0;
        while (start <= line.size()) {
            std::size_t stop = line.find(delimiter, start);
            if (stop == std::string::npos) {
                stop = line.size();
            }
            std::string field = trim(line.substr(start, stop - start));
            if (!field.empty()) {
                fields.push_back(std::move(field));
            }
            start = stop + 1;
        }
        return fields;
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
            fields.push_back(line.substr(start, pos - start));
        }
    }
    return fields;
}

std::vector<double> SpectrumReader::numericFields(const std::string& line, const std::string& separator)
{
    std::vector<double> values;
    for (const std::string& field : splitFields(line, separator)) {
        if (const std::optional<double> value = parseNumber(field)) {
            values.push_back(*value);
        }
    }
    return values;
}

std::vector<double> SpectrumReader::dataFields(const std::string& line, const std::string& separator,
                                               const std::string& path, std::size_t lineIndex)
{
    std::vector<double> values;
    for (const std::string& field : splitFields(line, separator)) {
        if (!parseNumber(field)) {
            continue;
        }
        // A field that starts like a number but goes on ("100,5" in a file
        // split at white space) would otherwise read as its prefix.
        const std::optional<double> value = wholeNumber(field);
        if (!value) {
            throw SpectrumReadError("Invalid number in spectrum file: " + path + " line " +
                                    std::to_string(lineIndex + 1));
        }
        values.push_back(*value);
    }
    return values;
}

double SpectrumReader::checkedCount(double count, const std::string& path, std::size_t lineIndex)
{
    // Every chi-square form divides by counts or takes their logarithm.
    if (!(std::isfinite(count) && count >= 0.0)) {
        throw SpectrumReadError("Invalid counts in spectrum file: " + path + " line " + std::to_string(lineIndex + 1));
    }
    return count;
}

bool SpectrumReader::lineStartsData(const std::string& trimmedLine, const std::string& mode, const std::string& value)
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
        return lower(trimmedLine).find(lower(trim(value))) != std::string::npos;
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
    return rules;
}

std::optional<std::size_t> SpectrumReader::firstDataLine(const std::vector<std::string>& lines,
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
void SpectrumReader::scanDataLines(const std::vector<std::string>& lines, std::size_t first,
                                   const DataLineRules& rules, const std::string& path, Store&& store)
{
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string trimmed = trim(lines[i]);
        const bool blank = trimmed.empty();
        if (rules.stopOnBlank && blank) {
            return;
        }
        if (!rules.endMarker.empty() && trimmed == rules.endMarker) {
            return;
        }
        // Surrounding white space never changes the fields of a line, so
        // the trimmed and the untrimmed line yield the same numbers.
        const std::vector<double> fields = dataFields(lines[i], rules.separator, path, i);
        if (rules.stopOnNonNumeric && !blank && fields.empty()) {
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

void SpectrumReader::storeExplicitPair(std::vector<double>& counts, const std::vector<double>& fields,
                                       const toml::table& dataTable, const std::string& path, std::size_t lineIndex)
{
    const long long channelColumn = integerKey(dataTable, "channel_column").value_or(0);
    const long long countsColumn = integerKey(dataTable, "counts_column").value_or(1);
    const auto fieldCount = static_cast<long long>(fields.size());
    if (channelColumn < 0 || countsColumn < 0 || channelColumn >= fieldCount || countsColumn >= fieldCount) {
        return;
    }
    const std::size_t channel = checkedChannel(fields[static_cast<std::size_t>(channelColumn)], path);
    storeCountAt(counts, channel, checkedCount(fields[static_cast<std::size_t>(countsColumn)], path, lineIndex));
}

void SpectrumReader::parsePairs(SpectrumData& data, const std::vector<std::string>& lines,
                                const toml::table& dataTable, const std::string& path)
{
    const DataLineRules rules = dataLineRules(dataTable, "immediate");
    const std::optional<std::size_t> first = firstDataLine(lines, rules);
    if (!first) {
        return;
    }
    scanDataLines(lines, *first, rules, path, [&](const std::vector<double>& fields, std::size_t lineIndex) {
        storeExplicitPair(data.counts, fields, dataTable, path, lineIndex);
        return true;
    });
}

void SpectrumReader::parseCountOnly(SpectrumData& data, const std::vector<std::string>& lines,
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
    scanDataLines(lines, *first, rules, path, [&](const std::vector<double>& fields, std::size_t lineIndex) {
        if (fields.empty()) {
            return true;
        }
        if (explicitIndex) {
            storeExplicitPair(data.counts, fields, dataTable, path, lineIndex);
            return true;
        }
        storeCountAt(data.counts, checkedChannel(nextChannel, path), checkedCount(fields[0], path, lineIndex));
        nextChannel += 1.0;
        return !(rangeCount != 0.0 && static_cast<double>(data.counts.size()) >= stopBound);
    });
}

std::optional<double> SpectrumReader::readTime(const std::vector<std::string>& lines, const toml::table* timeTable)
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

std::optional<double> SpectrumReader::readTimeFromLabel(const std::vector<std::string>& lines,
                                                        const toml::table& timeTable)
{
    const std::optional<std::string> label = stringKey(timeTable, "label");
    if (!label) {
        return std::nullopt;
    }
    const std::string wanted = lower(*label);
    for (const std::string& line : lines) {
        const std::string trimmed = trim(line);
        if (lower(trimmed).find(wanted) == std::string::npos) {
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

std::optional<double> SpectrumReader::readTimeFromMarkerValues(const std::vector<std::string>& lines,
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

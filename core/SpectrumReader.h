#pragma once

#include "core/SpectrumData.h"

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// Reads a measured spectrum text file in whatever instrument format a parser
// definition (a TOML table with a "data" and an optional "time" table)
// describes. One generic reader serves every format, so a new instrument
// needs a new definition file, never new code.
//
// Stateless: any number of threads may read at once without a lock.
class SpectrumReader {
public:
    SpectrumReader() = delete;

    // Throws SpectrumReadError when the file cannot be read (also when it is
    // no regular file, larger than maxFileBytes, or text in UTF-16 or
    // UTF-32), the definition has no usable data layout or names an unknown
    // time unit, a time is not a number of zero or more, or the data cannot
    // be read right. What a data line is, what ends the data and what is
    // refused, naming its line, is said in one place: the DataBlock class in
    // SpectrumReader.cpp. Other mistakes of the definition fall back to
    // defaults and show up as empty counts or missing times; an empty result
    // is left for the caller to judge.
    static SpectrumData readWithDefinition(const std::string& path, const toml::table& definition);

    // Highest channel number a file may name. A measured file is outside
    // input: without a bound, one line such as "1e18 5" would make the reader
    // allocate the whole address space.
    static constexpr double maxChannel = 16777216.0;
    // Largest file read (256 MiB): far above any measured spectrum, far
    // below what would exhaust memory when several workers read at once.
    static constexpr std::uintmax_t maxFileBytes = 256u * 1024u * 1024u;

private:
    // The text of a file, read once, walked line by line.
    class Lines;
    // Where a line starts: its byte in the text and its index (from 0).
    struct LinePosition {
        std::size_t offset = 0;
        std::size_t index = 0;
    };
    // One line of the text, without its line end, and where it and the next line start.
    struct Line {
        std::string_view text;
        LinePosition at;
        LinePosition next;
    };
    // Where the data start, what ends them and which fields hold the channel
    // and the count, shared by both layouts.
    struct DataLineRules;
    // Reads the data part of one file into counts: the rule for what a data
    // line is lives there.
    class DataBlock;

    static Lines readLines(const std::string& path);
    static std::string_view trim(std::string_view text);
    static std::string lower(std::string_view text);
    // The numbers that fields begin with; words, also those that begin like
    // "inf" or "nan", hold none.
    static std::vector<double> numericFields(std::string_view line, const std::string& separator);
    static bool lineStartsData(std::string_view trimmedLine, const DataLineRules& rules);
    static void storeCountAt(std::vector<double>& counts, std::size_t channel, double value);
    static void parsePairs(SpectrumData& data, const Lines& lines, const toml::table& dataTable,
                           const std::string& path);
    static void parseCountOnly(SpectrumData& data, const Lines& lines, const toml::table& dataTable,
                               const std::string& path);
    static std::optional<double> readTime(const Lines& lines, const toml::table* timeTable, const std::string& path);
    static std::optional<double> readTimeFromLabel(const Lines& lines, const toml::table& timeTable,
                                                   const std::string& path);
    static std::optional<double> readTimeFromMarkerValues(const Lines& lines, const toml::table& timeTable,
                                                          const std::string& path);
    // The time that a field of line lineIndex (from 0) gives, in the file's unit.
    static double checkedTime(std::string_view field, const std::string& path, std::size_t lineIndex);
    static double timeScaleToSeconds(const toml::table& timeTable);

    static DataLineRules dataLineRules(const toml::table& dataTable, const std::string& defaultStartMode);
    // Where the line after the start line starts, or nothing when no line starts the data.
    static std::optional<LinePosition> firstDataLine(const Lines& lines, const DataLineRules& rules);
    // Every channel number passes here before it may index or grow the
    // counts; a refusal names line lineIndex (from 0).
    static std::size_t checkedChannel(double channel, const std::string& path, std::size_t lineIndex);

    static std::optional<std::string> stringKey(const toml::table& table, const char* key);
    static std::optional<long long> integerKey(const toml::table& table, const char* key);
    static std::optional<bool> booleanKey(const toml::table& table, const char* key);
};

} // namespace dorvane

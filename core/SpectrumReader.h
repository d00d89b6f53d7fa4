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
    // no regular file or larger than maxFileBytes), the definition has no
    // usable data layout or names an unknown time unit, a data line holds a
    // field that is only partly a number, a line names a channel but no
    // readable count, a count is negative or not finite, a channel is given
    // twice, or a channel number of the file cannot serve as an index. Other
    // mistakes of the definition fall back to defaults and show up as empty
    // counts or missing times; an empty result is left for the caller to judge.
    static SpectrumData readWithDefinition(const std::string& path, const toml::table& definition);

    // Highest channel number a file may name. A measured file is outside
    // input: without a bound, one line such as "1e18 5" would make the reader
    // allocate the whole address space.
    static constexpr double maxChannel = 16777216.0;
    // Largest file read (256 MiB): far above any measured spectrum, far
    // below what would exhaust memory when several workers read at once.
    static constexpr std::uintmax_t maxFileBytes = 256u * 1024u * 1024u;

private:
    // The lines of a file: its content, read once, and where each line starts.
    class Lines;

    static Lines readLines(const std::string& path);
    static std::string_view trim(std::string_view text);
    static std::string lower(std::string_view text);
    static std::vector<std::string_view> splitFields(std::string_view line, const std::string& separator);
    static std::vector<double> numericFields(std::string_view line, const std::string& separator);
    // The numbers of a data line, and how many of its fields, from the
    // first on, are numbers (out of range for double or not).
    struct DataFields {
        std::vector<double> values;
        std::size_t leadingNumbers = 0;
    };
    // A field that starts as a number but is not wholly one is an error of
    // that line (lineIndex counts from 0).
    static void dataFields(std::string_view line, const std::string& separator, const std::string& path,
                           std::size_t lineIndex, DataFields& fields);
    static double checkedCount(double count, const std::string& path, std::size_t lineIndex);
    static bool lineStartsData(std::string_view trimmedLine, const std::string& mode, const std::string& value);
    static void storeCountAt(std::vector<double>& counts, std::size_t channel, double value);
    static void parsePairs(SpectrumData& data, const Lines& lines, const toml::table& dataTable,
                           const std::string& path);
    static void parseCountOnly(SpectrumData& data, const Lines& lines, const toml::table& dataTable,
                               const std::string& path);
    static std::optional<double> readTime(const Lines& lines, const toml::table* timeTable);
    static std::optional<double> readTimeFromLabel(const Lines& lines, const toml::table& timeTable);
    static std::optional<double> readTimeFromMarkerValues(const Lines& lines, const toml::table& timeTable);
    static double timeScaleToSeconds(const toml::table& timeTable);

    // Where the data start and what ends them, shared by both layouts.
    struct DataLineRules;
    static DataLineRules dataLineRules(const toml::table& dataTable, const std::string& defaultStartMode);
    // Index of the first line after the start line, or nothing when no line starts the data.
    static std::optional<std::size_t> firstDataLine(const Lines& lines, const DataLineRules& rules);
    // Feeds the numeric fields of every data line from `first` on to `store`
    // until a stop rule fires or `store` returns false.
    template <typename Store>
    static void scanDataLines(const Lines& lines, std::size_t first, const DataLineRules& rules,
                              const std::string& path, Store&& store);

    // Shared by both layouts: stores one numeric data line with its own
    // channel number, taken from the configured columns. `given` marks the
    // channels stored so far, so that a channel given twice is caught.
    static void storeExplicitPair(std::vector<double>& counts, std::vector<bool>& given, const DataFields& fields,
                                  const DataLineRules& rules, const std::string& path, std::size_t lineIndex);
    // Every channel number passes here before it may index or grow the counts.
    static std::size_t checkedChannel(double channel, const std::string& path);

    static std::optional<std::string> stringKey(const toml::table& table, const char* key);
    static std::optional<long long> integerKey(const toml::table& table, const char* key);
    static std::optional<bool> booleanKey(const toml::table& table, const char* key);
};

} // namespace dorvane

#pragma once

#include "core/SpectrumData.h"
#include "core/SpectrumLines.h"

#include <toml++/toml.h>

#include <cstdint>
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
    // be read right. Where the data are, what a data line is, what ends the
    // data and what is refused, naming its line, is said once, by
    // SpectrumDataBlock and the classes it names; what a time line is, by
    // SpectrumTimeLine.
    // Other mistakes of the definition fall back to defaults and show up as
    // empty counts or missing times; an empty result is left for the caller
    // to judge.
    static SpectrumData readWithDefinition(const std::string& path, const toml::table& definition);

    // Highest channel number a file may name. A measured file is outside
    // input: without a bound, one line such as "1e18 5" would make the reader
    // allocate the whole address space.
    static constexpr double maxChannel = 16777216.0;
    // Largest file read (256 MiB): far above any measured spectrum, far
    // below what would exhaust memory when several workers read at once.
    static constexpr std::uintmax_t maxFileBytes = 256u * 1024u * 1024u;

private:
    static SpectrumLines readLines(const std::string& path);
    // The numbers that fields begin with; words, also those that begin like
    // "inf" or "nan", hold none.
    static std::vector<double> numericFields(std::string_view line, const std::string& separator);
    static void parsePairs(SpectrumData& data, const SpectrumLines& lines, const toml::table& dataTable,
                           const toml::table* timeTable, const std::string& path);
    static void parseCountOnly(SpectrumData& data, const SpectrumLines& lines, const toml::table& dataTable,
                               const toml::table* timeTable, const std::string& path);
};

} // namespace dorvane

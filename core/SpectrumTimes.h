#pragma once

#include "core/SpectrumLines.h"

#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// The measuring times of a spectrum file, found where a definition's
// "time.real" or "time.live" table says they stand, in seconds.
class SpectrumTimes {
public:
    SpectrumTimes() = delete;

    // The time a sub-table tells how to read (none for a null table or an
    // unknown source); a refusal names the file at `path` and its line.
    static std::optional<double> readTime(const SpectrumLines& lines, const toml::table* timeTable,
                                          const std::string& path);

private:
    static std::optional<double> readTimeFromLabel(const SpectrumLines& lines, const toml::table& timeTable,
                                                   const std::string& path);
    static std::optional<double> readTimeFromMarkerValues(const SpectrumLines& lines, const toml::table& timeTable,
                                                          const std::string& path);
    // The time that a field of line lineIndex (from 0) gives, in the file's unit.
    static double checkedTime(std::string_view field, const std::string& path, std::size_t lineIndex);
    static double timeScaleToSeconds(const toml::table& timeTable);
};

} // namespace dorvane

#pragma once

#include "core/SpectrumLines.h"

#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

class SpectrumTimeLine;

// The measuring times of a spectrum file, found where a definition's
// "time.real" or "time.live" table says they stand, in seconds.
//
// A time is a number, or a clock of hours, minutes and seconds, in one unit:
// the unit the file writes with it (between label and number, glued to the
// number or after it), else the definition's "unit"; or numbers each with
// its unit, each smaller than the one before, which add up ("5 min 30 s").
// A number is what it is for the data's counts and channels (SpectrumField).
// A label whose words '/' joins gives its numbers in their order ("Real/Live
// time: 612.3 / 600 s", "Real time/Live time: 612.3/600 s"), a unit written
// once for them being that of each ("Real/Live time (hh:mm:ss): 00:10:12 /
// 00:10:00"). The lines a
// time is read from are those SpectrumTimeLine names. A time that cannot be
// read in one unit right is refused naming its line: a number given two
// units, broken digits ("6#00", "60-0", "6'000"), letters glued to it or a
// word in the place of its unit that name no unit ("600x", "600 ks"), a
// clock without a clock unit, a decimal comma, a negative or no number.
class SpectrumTimes {
public:
    SpectrumTimes() = delete;

    // A unit of time, as a file or a definition writes it.
    struct Unit {
        // Seconds are a number times `multiplier` over `divisor`, so that
        // whole numbers of milliseconds or microseconds convert exactly.
        double multiplier = 1.0;
        double divisor = 1.0;
        // A clock: the number of its parts (0 for a unit of one number), and
        // the seconds in one of its first part (3600 for hours, 60 for minutes).
        std::size_t clockParts = 0;
        double firstPartSeconds = 0.0;

        bool operator==(const Unit& other) const
        {
            return multiplier == other.multiplier && divisor == other.divisor && clockParts == other.clockParts &&
                   firstPartSeconds == other.firstPartSeconds;
        }
        bool operator!=(const Unit& other) const { return !(*this == other); }
    };

    // The unit a text names, in any letter case: a word ("s", "sec",
    // "seconds", "ms", "us" or "\xC2\xB5s" with the micro sign, "ns", "min",
    // "h", their long and short forms), the same after "in" ("in seconds"),
    // or a clock of hours, minutes and seconds ("hh:mm:ss", "h:mm:ss",
    // "mm:ss", "hh:mm"). Nothing for any other text.
    static std::optional<Unit> unitNamed(std::string_view text);

    // The time a sub-table tells how to read (none for a null table or an
    // unknown source); a refusal names the file at `path` and its line.
    static std::optional<double> readTime(const SpectrumLines& lines, const toml::table* timeTable,
                                          const std::string& path);

private:
    // The time in a line of its label: right after the label, searched
    // for as a word of its own, or where '/' shares the label with other
    // times, in their order; lineIndex names the line in a refusal.
    static std::optional<double> timeInLine(const SpectrumTimeLine& time, std::string_view line,
                                            const toml::table& timeTable, const std::string& path,
                                            std::size_t lineIndex);
    // The time among the values that follow a marker line, by its index.
    static std::optional<double> timeInValues(std::string_view values, const toml::table& timeTable,
                                              const std::string& path, std::size_t lineIndex);
    // The seconds of the time written at the start of text on line
    // lineIndex (from 0): nothing when no number begins there. Its unit is
    // decided once, from the unit written before it, the one written with
    // it (glued, or after it where `unitAfter` allows) and the definition's.
    static std::optional<double> checkedTime(std::string_view text, bool unitAfter,
                                             const std::optional<Unit>& unitBefore, const toml::table& timeTable,
                                             const std::string& path, std::size_t lineIndex);
    // The definition's unit, which takes the numbers a file writes without
    // a unit to seconds.
    static Unit timeScaleToSeconds(const toml::table& timeTable);
};

} // namespace dorvane

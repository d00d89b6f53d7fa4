#pragma once

#include "core/SpectrumLabel.h"
#include "core/SpectrumLines.h"
#include "core/SpectrumTimeLine.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// The data part of a spectrum file, read by both layouts of the
// definitions. Each decision has its own place, in the order of authority:
// where the data start is said here (after the start line, or at the first
// line); what a line is, what ends data among them, in SpectrumLineReader;
// which block holds the data, in SpectrumDataChoice; the reading of that
// block and what is refused in and around it, naming the line, in
// SpectrumDataReading.
class SpectrumDataBlock {
public:
    SpectrumDataBlock() = delete;

    // Where the data start, what ends them and which fields hold the channel
    // and the count, read once from a definition's "data" table.
    struct Rules {
        std::string startMode;
        std::string startValue;
        // "label" mode: the start value as lines are searched for it, made once for every line.
        SpectrumLabel startLabel{""};
        std::string separator;
        std::string endMarker;
        bool stopOnBlank = false;
        bool stopOnNonNumeric = true;
        // Read once, not per line: a definition lookup costs more than a line.
        char delimiter = '\0';
        long long channelColumn = 0;
        long long countsColumn = 1;
        // The definition's own times, whose lines (SpectrumTimeLine) the
        // data walk passes over: never a spoiled data line, counts or a
        // line that ends the data.
        std::vector<SpectrumTimeLine> times;
        // Where every time is a label's, the bytes one of which each of
        // their lines holds (SpectrumTimeLine::keys): the many lines of data
        // hold none, and are told from one look at each of their bytes.
        bool timeKeysTell = false;
        std::array<bool, 256> timeKeys{};

        // Whether `line` is one of them; `previous` is the line right
        // before it. Both with or without white space around them.
        bool isTimeLine(std::string_view line, std::string_view previous) const
        {
            if (timeKeysTell && std::none_of(line.begin(), line.end(), [this](char c) {
                    return timeKeys[static_cast<unsigned char>(c)];
                })) {
                return false;
            }
            return holdsTimeLine(line, previous);
        }

    private:
        bool holdsTimeLine(std::string_view line, std::string_view previous) const;
    };

    // Implicit numbering (count-only files) stores the counts of each data
    // line at the next channels, from firstChannel on, until the counts reach
    // the range line's bound, if there is one.
    struct Numbering {
        bool implicit = false;
        double firstChannel = 0.0;
        std::optional<double> stopBound;
        std::size_t rangeLine = 0;  // the line that gives the bound
    };

    // `timeTable` is the definition's "time" table, or null.
    static Rules rules(const toml::table& dataTable, const toml::table* timeTable,
                       const std::string& defaultStartMode);

    // Where the line after the start line starts. A file without the start
    // line the definition names is refused naming that setting: its data
    // cannot be found, which is no empty spectrum.
    static SpectrumLines::Position firstDataLine(const SpectrumLines& lines, const Rules& rules,
                                                 const std::string& path);

    // Reads the data part from line `first` on into counts; a refusal names
    // the file at `path` and its line.
    static void read(const SpectrumLines& lines, const Rules& rules, const std::string& path,
                     const Numbering& numbering, SpectrumLines::Position first, std::vector<double>& counts);

    // Every channel number passes here before it may index or grow the
    // counts; a refusal names line lineIndex (from 0).
    static std::size_t checkedChannel(double channel, const std::string& path, std::size_t lineIndex);

    // Stores `value` at `channel`, growing the counts with zeros to it.
    static void storeCountAt(std::vector<double>& counts, std::size_t channel, double value)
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

private:
    // Walks one file's data part.
    class Reader;

    // Whether a line is the start marker, or holds the start label.
    static bool lineStartsData(std::string_view trimmedLine, const Rules& rules);
};

} // namespace dorvane

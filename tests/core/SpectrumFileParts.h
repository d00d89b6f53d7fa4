#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace dorvane::testing {

// Spectrum files put together from the parts labs write them with, so that
// what each one means is known by construction: a header block, the data in
// one layout of the parser definitions (16 to 65,536 channels), a line among
// them that does not belong there or none, a section, table, second spectrum
// or footer after them, a line end, a byte order mark, and time lines. Each
// built file either reads as it was built or, where its parts make it wrong
// or truly ambiguous (a comment that cuts data which go on after it, a
// spoiled data line), is refused naming that line.
struct BuiltSpectrumFile {
    std::string name;        // the parts it is made of
    std::string definition;  // the parser definition, TOML
    std::string content;
    std::vector<double> counts;
    std::optional<double> realTime;
    std::optional<double> liveTime;
    std::string error;  // empty when the file reads; "{}" stands for its path
};

namespace spectrum_parts {

// The counts a built file of `channels` channels holds; some are zero.
inline std::vector<double> builtCounts(std::size_t channels = 64)
{
    std::vector<double> counts;
    for (std::size_t channel = 0; channel < channels; ++channel) {
        counts.push_back(channel % 17 == 3 ? 0.0 : static_cast<double>((channel * 7919) % 997 + 1));
    }
    return counts;
}

inline std::string number(double value)
{
    const long long whole = static_cast<long long>(value);
    return std::to_string(whole);
}

enum class Form { Plain, Labelled, Counts };

// One layout of the data and the definition that reads it.
struct Layout {
    std::string name;
    std::string dataTable;      // the [data] table's keys
    std::string startLine;      // the line the data start after; empty when they start at once
    Form form = Form::Plain;
    bool stopsOnWords = true;   // a line without numbers ends the data
    bool stopsOnBlank = false;  // a blank line ends them (one is written after the data)
    std::string endMarker;      // written after the data
    bool rangeLine = false;     // a range line gives the channels
    bool csv = false;           // time lines as a spreadsheet writes them
    std::vector<std::string> (*dataLines)(const std::vector<double>& counts) = nullptr;
    std::size_t perLine = 1;     // Counts: how many counts a row holds
    bool channelsNamed = false;  // Counts: each row begins with the channel of its first count
    // A cell that no data line fills, which is no column: the columns count the cells after it.
    std::optional<std::size_t> passedCell = std::nullopt;
};

// Whether the blocks of the file are compared: the data start at the first
// line, so that no start line names them, whatever ends them.
inline bool blocksCompared(const Layout& layout)
{
    return layout.startLine.empty();
}

// Whether two blocks that could each be the spectrum leave the data open:
// the blocks are compared and no end rule of the definition (a line without
// numbers or a title, a blank line, the end marker) ends the data's block.
inline bool placeOpen(const Layout& layout)
{
    return blocksCompared(layout) && !layout.stopsOnWords && !layout.stopsOnBlank && layout.endMarker.empty();
}

inline std::vector<std::string> plainLines(const std::vector<double>& counts, const std::string& between)
{
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        lines.push_back(std::to_string(c) + between + number(counts[c]));
    }
    return lines;
}

// What stands before a row's counts.
enum class RowChannel { None, Colon, Plain };

inline std::vector<std::string> countRows(const std::vector<double>& counts, std::size_t perLine,
                                          RowChannel channel = RowChannel::None)
{
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < counts.size(); c += perLine) {
        std::string line = channel == RowChannel::Colon   ? std::to_string(c) + ":"
                           : channel == RowChannel::Plain ? std::to_string(c)
                                                          : "";
        for (std::size_t k = c; k < c + perLine && k < counts.size(); ++k) {
            line += (line.empty() ? "" : " ") + number(counts[k]);
        }
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<Layout> layouts()
{
    const std::string labelStart = "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n";
    const std::string immediate = "layout = \"pairs\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n";
    const std::string csvStart = "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel\"\n";
    std::vector<Layout> all;
    all.push_back({"pairs after a label", labelStart, "Channel Counts", Form::Plain, true, false, "", false, false,
                   [](const std::vector<double>& c) { return plainLines(c, " "); }});
    all.push_back({"pairs after a label, aligned", labelStart, "Channel   Counts", Form::Plain, true, false, "", false,
                   false, [](const std::vector<double>& c) { return plainLines(c, "     "); }});
    all.push_back({"pairs from the first line", immediate, "", Form::Plain, false, false, "", false, false,
                   [](const std::vector<double>& c) { return plainLines(c, " "); }});
    all.push_back({"pairs ending at a blank line", labelStart + "stop_on_blank = true\n", "Channel Counts",
                   Form::Plain, true, true, "", false, false,
                   [](const std::vector<double>& c) { return plainLines(c, "\t"); }});
    all.push_back({"pairs between markers",
                   "layout = \"pairs\"\nstart_mode = \"marker\"\nstart_value = \"<<DATA>>\"\nend_marker = \"<<END>>\"\n",
                   "<<DATA>>", Form::Plain, true, false, "<<END>>", false, false,
                   [](const std::vector<double>& c) { return plainLines(c, " "); }});
    all.push_back({"labelled pairs", immediate, "", Form::Labelled, false, false, "", false, false,
                   [](const std::vector<double>& c) {
                       std::vector<std::string> lines;
                       for (std::size_t k = 0; k < c.size(); ++k) {
                           lines.push_back("Ch: " + std::to_string(k) + " Counts: " + number(c[k]));
                       }
                       return lines;
                   }});
    all.push_back({"labelled pairs without colons", immediate, "", Form::Labelled, false, false, "", false, false,
                   [](const std::vector<double>& c) {
                       std::vector<std::string> lines;
                       for (std::size_t k = 0; k < c.size(); ++k) {
                           lines.push_back("Channel " + std::to_string(k) + " Counts " + number(c[k]) + " cts");
                       }
                       return lines;
                   }});
    all.push_back({"comma-separated pairs", csvStart + "separator = \"comma\"\n", "Channel,Counts", Form::Plain, true,
                   false, "", false, true, [](const std::vector<double>& c) { return plainLines(c, ","); }});
    all.push_back({"quoted comma-separated pairs", csvStart + "separator = \"comma\"\n", "\"Channel\",\"Counts\"",
                   Form::Plain, true, false, "", false, true,
                   [](const std::vector<double>& c) {
                       std::vector<std::string> lines;
                       for (std::size_t k = 0; k < c.size(); ++k) {
                           lines.push_back("\"" + std::to_string(k) + "\",\"" + number(c[k]) + "\"");
                       }
                       return lines;
                   }});
    all.push_back({"semicolon-separated pairs", csvStart + "separator = \"semicolon\"\n", "Channel;Counts",
                   Form::Plain, true, false, "", false, true,
                   [](const std::vector<double>& c) { return plainLines(c, "; "); }});
    all.push_back({"tab-separated pairs", csvStart + "separator = \"tab\"\n", "Channel\tCounts", Form::Plain, true,
                   false, "", false, false, [](const std::vector<double>& c) { return plainLines(c, "\t"); }});
    all.push_back({"channel, energy and counts", csvStart + "counts_column = 2\n", "Channel Energy Counts",
                   Form::Plain, true, false, "", false, false,
                   [](const std::vector<double>& c) {
                       std::vector<std::string> lines;
                       for (std::size_t k = 0; k < c.size(); ++k) {
                           lines.push_back(std::to_string(k) + " " + std::to_string(100 + k) + ".5 " + number(c[k]));
                       }
                       return lines;
                   }});
    all.push_back({"channel, empty energy and counts", csvStart + "separator = \"comma\"\ncounts_column = 2\n",
                   "Channel,Energy,Counts", Form::Plain, true, false, "", false, true,
                   [](const std::vector<double>& c) {
                       std::vector<std::string> lines;
                       for (std::size_t k = 0; k < c.size(); ++k) {
                           lines.push_back(std::to_string(k) + (k % 2 == 0 ? ",," : ",1.5,") + number(c[k]));
                       }
                       return lines;
                   }});
    // A tab before every line, and an energy column empty in every line with the counts read in column 1.
    Layout tabLed{"tab-separated pairs, a tab before each", csvStart + "separator = \"tab\"\n", "Channel\tCounts",
                  Form::Plain, true, false, "", false, false, [](const std::vector<double>& c) {
                      std::vector<std::string> lines;
                      for (std::size_t k = 0; k < c.size(); ++k) {
                          lines.push_back("\t" + std::to_string(k) + "\t" + number(c[k]));
                      }
                      return lines;
                  }};
    tabLed.passedCell = 0;
    all.push_back(tabLed);
    Layout emptyEnergy{"channel, energy empty in every line and counts in column 1",
                       csvStart + "separator = \"comma\"\ncounts_column = 1\n", "Channel,Energy,Counts", Form::Plain,
                       true, false, "", false, true,
                       [](const std::vector<double>& c) { return plainLines(c, ",,"); }};
    emptyEnergy.passedCell = 1;
    all.push_back(emptyEnergy);
    // The definition's defaults: the data start at the first line of their form, a line without numbers ends them.
    all.push_back({"pairs from the first line, ending at words", "layout = \"pairs\"\n", "", Form::Plain, true, false,
                   "", false, false, [](const std::vector<double>& c) { return plainLines(c, " "); }});
    // Data from the first line that a blank line, or the end marker, ends, and no line without numbers.
    all.push_back({"pairs from the first line, ending at a blank line",
                   "layout = \"pairs\"\nstop_on_non_numeric = false\nstop_on_blank = true\n", "", Form::Plain, false,
                   true, "", false, false, [](const std::vector<double>& c) { return plainLines(c, " "); }});
    all.push_back({"pairs from the first line, ending at a marker",
                   "layout = \"pairs\"\nstop_on_non_numeric = false\nend_marker = \"<<END>>\"\n", "", Form::Plain,
                   false, false, "<<END>>", false, false,
                   [](const std::vector<double>& c) { return plainLines(c, " "); }});
    all.push_back({"counts from the first line, ending at words",
                   "layout = \"count-only\"\nstart_mode = \"immediate\"\n", "", Form::Counts, true, false, "", false,
                   false, [](const std::vector<double>& c) { return countRows(c, 1); }});
    all.push_back({"counts after a marker", "layout = \"count-only\"\nstart_value = \"[DATA]\"\n", "[DATA]",
                   Form::Counts, true, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 1); }});
    all.push_back({"eight counts a line after a marker", "layout = \"count-only\"\nstart_value = \"[DATA]\"\n",
                   "[DATA]", Form::Counts, true, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 8); }, 8});
    all.push_back({"counts after a dollar key", "layout = \"count-only\"\nstart_value = \"$DATA:\"\n", "$DATA:",
                   Form::Counts, true, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 1); }});
    all.push_back({"counts under a range line",
                   "layout = \"count-only\"\nstart_value = \"$DATA:\"\nuse_range_line = true\n", "$DATA:",
                   Form::Counts, true, false, "", true, false,
                   [](const std::vector<double>& c) { return countRows(c, 8); }, 8});
    all.push_back({"counts after their channel",
                   "layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n", "",
                   Form::Counts, false, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 8, RowChannel::Colon); }, 8, true});
    all.push_back({"counts after their plain channel",
                   "layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n", "",
                   Form::Counts, false, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 8, RowChannel::Plain); }, 8, true});
    all.push_back({"counts from the first line",
                   "layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n", "",
                   Form::Counts, false, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 1); }});
    return all;
}

// Header lines of many shapes: pairs and runs of similar lines, numbers,
// dates and labels. None is data, whatever the layout.
struct Header {
    std::string name;
    std::vector<std::string> lines;
    bool table = false;  // a table of 16 to 40 lines shaped like data lines, parted from them by a title
};

// A header table of `rows` lines made by `line`, under a title and before another.
template <typename Line>
Header headerTable(std::string name, std::size_t rows, const std::string& title, const std::string& next, Line line)
{
    Header header{std::move(name), {title}, true};
    for (std::size_t k = 0; k < rows; ++k) {
        header.lines.push_back(line(k));
    }
    header.lines.push_back(next);
    return header;
}

inline std::vector<Header> headers()
{
    return {
        {"no header", {}},
        {"words, a date and numbers beside words",
         {"Spectrum file Lab MCA 8000", "Date: 2026-12-01 10:00:00", "Spectrum of 2048 points", "1 MeV He",
          "Detector 1 at 165 deg"}},
        {"two detector lines", {"Detector: 1 Angle: 165", "Detector: 2 Angle: 170"}},
        {"two regions of three numbers", {"ROI: 1 Start: 300 End: 400", "ROI: 2 Start: 500 End: 600"}},
        {"one line twice", {"ROI gain 1 offset 2 width 3", "ROI gain 1 offset 2 width 3"}},
        {"regions with numbered labels", {"ROI 1: 120 180", "ROI 2: 300 360"}},
        {"a detector line twice, a comment between", {"Detector 1: 165 deg", "# second detector", "Detector 1: 165 deg"}},
        {"a gain line twice", {"Detector 1 gain 2.5", "Detector 1 gain 2.5"}},
        {"a run of peaks",
         {"Peak: 1 Ch: 310 Area: 5000", "Peak: 2 Ch: 320 Area: 5100", "Peak: 3 Ch: 330 Area: 5200",
          "Peak: 4 Ch: 340 Area: 5300", "Peak: 5 Ch: 350 Area: 5400", "Peak: 6 Ch: 360 Area: 5500"}},
        {"regions after a word", {"ROI 10 20", "ROI 30 40", "ROI 50 60"}},
        {"two times on one line", {"Real: 612 Live: 600"}},
        {"dates alone", {"2026-12-01 10:00:00", "01.12.2026 10:00"}},
        // Tables before the data as labs keep them, in every form of data line.
        headerTable("16 regions", 16, "[Regions]", "[Spectrum]",
                    [](std::size_t k) {
                        return "ROI " + std::to_string(k) + ": " + std::to_string(50 * k) + " " +
                               std::to_string(50 * k + 40);
                    }),
        headerTable("24 energy edges", 24, "[Energy calibration]", "[Spectrum]",
                    [](std::size_t k) {
                        return "Channel " + std::to_string(k) + " edge: " + std::to_string(12 + 2 * k) + ".5 keV";
                    }),
        headerTable("40 peaks", 40, "Peaks:", "Spectrum:",
                    [](std::size_t k) {
                        return "Peak " + std::to_string(k) + ": " + std::to_string(300 + 10 * k) + " area 5000";
                    }),
        headerTable("32 channels and energies", 32, "[Energy]", "[Spectrum]",
                    [](std::size_t k) { return std::to_string(k) + " " + std::to_string(100 + 2 * k) + ".5"; }),
        headerTable("20 single sums", 20, "[Sums]", "[Spectrum]",
                    [](std::size_t k) { return std::to_string(1000 + 37 * k); }),
        headerTable("40 labelled channels", 40, "[Detector 2]", "[Spectrum]",
                    [](std::size_t k) { return "Ch " + std::to_string(k) + " = " + std::to_string(7 * k); }),
    };
}

// What follows the data: a section under its title, a table or a second
// spectrum as long as the data or longer, or a footer.
struct Section {
    std::string name;
    std::vector<std::string> lines;
    bool numbers = false;          // holds lines that could be data lines
    bool titled = true;            // a title stands before its numbers
    bool repeatsTheData = false;   // a second block of the same data
    bool anotherForm = false;      // a table of labelled lines of another form, longer than the data
    bool dataLines = true;         // its numbers stand in lines of a data line's form, which regions are not
};

// Data lines of a labelled form that no layout's data have.
inline std::vector<std::string> energyTable(std::size_t lines)
{
    std::vector<std::string> table;
    for (std::size_t k = 0; k < lines; ++k) {
        table.push_back("Channel " + std::to_string(k) + " edge: " + std::to_string(12 + 2 * k) + ".5 keV");
    }
    return table;
}

// The sections that may follow the data: all of them, those that are as
// long as the data or longer (with nothing), or nothing.
enum class Sections { All, Long, Nothing };

inline std::vector<Section> sections(const Layout& layout, const std::vector<double>& counts, Sections which)
{
    const std::size_t n = counts.size();
    std::vector<Section> all = {{"nothing", {}}};
    if (which == Sections::Nothing) {
        return all;
    }
    if (which == Sections::All) {
        all.insert(all.end(),
                   {
                       {"a calibration", {"[Calibration]", "12.3 1.95"}, true},
                       {"regions", {"$ROI:", "1", "100 200"}, true},
                       {"a list of regions", {"ROIs:", "300 400"}, true},
                       {"a table of regions under a comment", {"# ROI table", "1 300 400 12345"}, true, false},
                       {"a total", {"12345 total counts"}},
                       {"an end sentinel", {"-1"}},
                       {"a comment and words", {"# end of spectrum", "End of file"}},
                       {"a second detector's block", {"[DATA1,8 ]"}, true, true, true},
                       {"presets and a calibration", {"$PRESETS:", "None", "$MCA_CAL:", "3", "1.2 2.5 0.001"}, true},
                   });
    }
    Section energies{"an energy table, one line longer than the data", {"[Energy calibration]"}, true};
    const std::vector<std::string> table = energyTable(n + 1);
    energies.lines.insert(energies.lines.end(), table.begin(), table.end());
    all.push_back(energies);
    Section detector{"a second detector of labelled lines, half as long again", {"[Detector 2]"}, true};
    for (std::size_t k = 0; k < n + n / 2; ++k) {
        detector.lines.push_back("Ch " + std::to_string(k) + ": " + number(counts[k % n]));
    }
    all.push_back(detector);
    // "ROI k: a b": a number right after a number, no data line of any form.
    Section regions{"regions, one more than the channels", {"[ROI]"}, true};
    regions.dataLines = false;
    for (std::size_t k = 0; k <= n; ++k) {
        regions.lines.push_back("ROI " + std::to_string(k) + ": " + std::to_string(100 + k) + " " +
                                std::to_string(200 + k));
    }
    all.push_back(regions);
    Section second{"a second spectrum in another form", {"[Spectrum 2]"}, true};
    for (std::size_t k = 0; k < n; ++k) {
        second.lines.push_back(layout.form == Form::Labelled ? std::to_string(k) + " " + number(counts[k])
                                                             : "Ch: " + std::to_string(k) + " Counts: " +
                                                                   number(counts[k]));
    }
    all.push_back(second);
    Section underComment{"an energy table under a comment, one line longer than the data", {"# energy table"}, true,
                         false, false, true};
    underComment.lines.insert(underComment.lines.end(), table.begin(), table.end());
    all.push_back(underComment);
    return all;
}

// The real time 612.3 s and the live time 600 s as labs write them, or none.
struct TimeLines {
    std::string name;
    std::vector<std::string> lines;
    bool given = true;
    // The labels the definition searches, and its unit for numbers without one.
    std::string realLabel = "Real time";
    std::string liveLabel = "Live time";
    std::string definitionUnit = "";
    // Where the lines hold a time that cannot be read right: the refusal's
    // text before " in spectrum file", and the line it names (from 1, among
    // the time lines, which open the file).
    std::string refusal = "";
    std::size_t refusedLine = 0;
};

// ---- Time lines with units, clocks and short labels ----
// Units after the number, spaced or glued, in other units than the
// definition's; labels that other words of the header hold; hours, minutes
// and seconds. Each reads as 612.3 s and 600 s, or is refused naming its line.
inline std::vector<TimeLines> timeLinesWithUnits()
{
    TimeLines inMilliseconds{"seconds under a definition in milliseconds", {"Real time: 612.3 s", "Live time: 600000"}};
    inMilliseconds.definitionUnit = "ms";
    TimeLines insideWords{"short labels that other words hold",
                          {"Tilt: 7 deg", "Start: 10:42:17", "Detector port 2", "Bias volt: 100", "Insert 3",
                           "RT: 612.3", "LT: 600"}};
    insideWords.realLabel = "RT";
    insideWords.liveLabel = "LT";
    TimeLines oneLine{"short labels on one line", {"LT=600;RT=612.3"}};
    oneLine.realLabel = "RT";
    oneLine.liveLabel = "LT";
    TimeLines twoUnits{"two units for one number", {"Real time: 612.3 s", "Live time (s): 600000 ms"}};
    twoUnits.refusal = "Time with two units";
    twoUnits.refusedLine = 2;
    TimeLines bareClock{"a clock without its unit", {"Real time: 612.3 s", "Live time: 00:10:00"}};
    bareClock.refusal = "Invalid time";
    bareClock.refusedLine = 2;
    // Broken digits, words in the unit's place that name no unit, and a
    // compound time without its last unit: each refused naming its line.
    const auto refused = [](const std::string& name, const std::vector<std::string>& lines,
                            const std::string& refusal, std::size_t line) {
        TimeLines time{name, lines};
        time.refusal = refusal;
        time.refusedLine = line;
        return time;
    };
    return {
        {"units after the number in others than the definition's", {"Real time: 612300 ms", "Live time: 10 min"}},
        {"units glued to the number", {"Real time: 612.3s", "Live time: 600000ms"}},
        inMilliseconds,
        {"a unit before the number and one after", {"Real time (ms): 612300", "Live time: 10 [min]"}},
        insideWords,
        oneLine,
        {"hours, minutes and seconds", {"Real time (hh:mm:ss): 00:10:12.3", "Live time (hh:mm:ss): 00:10:00"}},
        twoUnits,
        bareClock,
        {"minutes and seconds in words", {"Real time: 10 min 12.3 s", "Live time: 0 h 10 min"}},
        {"real and live time under one label", {"Real/Live time: 612.3 / 600 s"}},
        {"real and live clocks under one label with their clock unit",
         {"Real/Live time (hh:mm:ss): 00:10:12.3 / 00:10:00"}},
        {"microseconds with the Latin-1 micro sign and the Greek mu",
         {"Real time [\xB5s]: 612300000", "Live time: 600000000 \xCE\xBCs"}},
        refused("a mark among the digits", {"Real time: 612.3 s", "Live time: 6#00"}, "Invalid time", 2),
        refused("a sign among the digits", {"Real time: 612.3 s", "Live time: 60-0"}, "Invalid time", 2),
        refused("a quote among the digits", {"Real time: 6'12.3 s", "Live time: 600 s"}, "Invalid time", 1),
        refused("a control byte among the digits", {"Real time: 612.3 s", "Live time: 6\x01" "00 s"},
                "Invalid time", 2),
        refused("kiloseconds", {"Real time: 612.3 s", "Live time: 0.6 ks"}, "Unknown time unit \"ks\"", 2),
        refused("days", {"Real time: 612.3 s", "Live time: 10 d"}, "Unknown time unit \"d\"", 2),
        refused("weeks", {"Real time: 612.3 weeks", "Live time: 600 s"}, "Unknown time unit \"weeks\"", 1),
        refused("a compound without its last unit", {"Real time: 10 min 12.3", "Live time: 600 s"}, "Invalid time",
                1),
    };
}
// ---- end of the time lines with units, clocks and short labels ----

inline std::vector<TimeLines> timeLines(bool csv)
{
    std::vector<TimeLines> forms = {
        {"no times", {}, false},
        {"labels and units", {"Real time: 612.3 s", "Live time: 600 s"}},
        {"no blank after the colon", {"Real time:612.3", "Live time:600"}},
        {"equals signs", {"Real time = 612.3", "Live time=600"}},
        {"a label above without its number",
         {"# Real time and Live time in seconds", "Real time: 612.3 s", "Live time: 600 s"}},
        {"a clock and a preset first",
         {"Real time clock: 2026-12-16 10:42:17", "Live time preset: 620 s", "Real time: 612.3 s",
          "Live time: 600 s"}},
        {"the unit after a comma", {"Real time, s: 612.3", "Live time, s: 600"}},
        {"the unit in words", {"Real time in seconds: 612.3", "Live time in seconds: 600"}},
        {"both on one line", {"Real time: 612.3 s  Live time: 600 s"}},
    };
    if (csv) {
        forms.push_back({"quoted labels", {"\"Real time (s)\",612.3", "\"Live time (s)\",600"}});
    }
    for (TimeLines& form : timeLinesWithUnits()) {
        forms.push_back(std::move(form));
    }
    return forms;
}

inline const std::vector<std::string>& lineEnds()
{
    static const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\r\r\n"};
    return ends;
}

inline std::string lineEndName(const std::string& end)
{
    return end == "\n" ? "LF" : end == "\r\n" ? "CR LF" : end == "\r" ? "CR" : "CR CR LF";
}

// Whether the data end before what follows them: at a line without numbers, a blank line or the end marker.
inline bool endedBeforeSection(const Layout& layout)
{
    return layout.stopsOnWords || layout.stopsOnBlank || !layout.endMarker.empty();
}

// Whether a section may follow the layout's data: what follows a title is
// another part of the file, and so is what follows a line that ends the
// data. Where none does, the numbers of a table are more data lines.
inline bool fits(const Layout& layout, const Section& section)
{
    if (!section.numbers || section.titled || endedBeforeSection(layout) || layout.rangeLine) {
        return true;
    }
    // Among labelled data lines, plain numbers are a footer; a table of
    // another form among data lines is refused.
    return layout.form == Form::Labelled || section.anotherForm;
}

// A line among the data that does not belong there.
enum class Among {
    Comment,      // "# detector reset" between two data lines
    Words,        // "Note: detector reset" between two data lines
    Title,        // "[continued]" between two data lines
    WordBefore,   // a data line with a word before it: "x31 599"
    SpoiltCount,  // a data line whose count goes on: "31 599*"
    NulBefore,    // a data line after a NUL byte
    SpoiltFirst,  // the first data line, its count going on
    TimeLine,     // the definition's live time line between two data lines
    EmptyCell,    // a data line of a character-separated table with one cell empty
    FirstRowComment,  // a comment on the first row of counts: "12 ; peak"
};

inline const std::vector<std::pair<Among, std::string>>& amongTheData()
{
    static const std::vector<std::pair<Among, std::string>> kinds = {
        {Among::Comment, "a comment among the data"},
        {Among::Words, "words among the data"},
        {Among::Title, "a title among the data"},
        {Among::WordBefore, "a word before a data line"},
        {Among::SpoiltCount, "a data line's count spoilt"},
        {Among::NulBefore, "a NUL byte before a data line"},
        {Among::SpoiltFirst, "the first data line's count spoilt"},
        {Among::TimeLine, "a time line among the data"},
        {Among::EmptyCell, "an empty cell"},
        {Among::FirstRowComment, "a comment on the first row"},
    };
    return kinds;
}

// The data line `line` spoilt as `kind` says; `count` is the count it holds last.
inline std::string spoilt(Among kind, const std::string& line, double count)
{
    if (kind == Among::WordBefore) {
        return "x" + line;
    }
    if (kind == Among::NulBefore) {
        return std::string(1, '\0') + line;
    }
    const std::string text = number(count);
    std::string spoiltLine = line;
    spoiltLine.insert(line.rfind(text) + text.size(), "*");
    return spoiltLine;
}

// What a file is refused for where `kind` stands among the layout's data, at
// line `lineNumber` (from 1) where channel `channel` would be read; empty
// when the file reads as built. "{}" stands for the file's path.
inline std::string refusalAmongTheData(const Layout& layout, Among kind, std::size_t lineNumber, std::size_t channel)
{
    const std::string where = " in spectrum file: {} line " + std::to_string(lineNumber);
    switch (kind) {
        case Among::Comment:
        case Among::Words:
            return layout.stopsOnWords ? "Data lines follow the line that ends the data" + where : "";
        case Among::Title:
            return "Data lines follow the line that ends the data" + where;
        case Among::WordBefore:
            if (layout.form != Form::Counts) {
                return "Channel " + std::to_string(channel) + " missing" + where;
            }
            // A row of one count with a word before it holds no number.
            if (layout.perLine == 1 && layout.stopsOnWords) {
                return "Data lines follow the line that ends the data" + where;
            }
            return "Invalid counts" + where;
        case Among::NulBefore:
            // Before a tab that leads the line, the NUL byte is a cell of its own: a word before the line.
            return layout.form == Form::Labelled || layout.passedCell == std::optional<std::size_t>(0)
                       ? "Channel " + std::to_string(channel) + " missing" + where
                       : "Invalid number" + where;
        case Among::TimeLine:
            return "";
        case Among::FirstRowComment:
            return "Invalid counts" + where;
        case Among::EmptyCell:
        case Among::SpoiltCount:
        case Among::SpoiltFirst:
            break;
    }
    return "Invalid number" + where;
}

// The character that parts the columns of the layout's lines; none for white space.
inline char separatorOf(const Layout& layout)
{
    const std::string& keys = layout.dataTable;
    return keys.find("\"comma\"") != std::string::npos       ? ','
           : keys.find("\"semicolon\"") != std::string::npos ? ';'
           : keys.find("\"tab\"") != std::string::npos       ? '\t'
                                                              : '\0';
}

// The data line `line` with cell `column` empty (quoted where the line's cells are); its cells to `cells`.
inline std::string withEmptyCell(const std::string& line, char separator, std::size_t column, std::size_t& cells)
{
    std::vector<std::string> parts(1);
    for (const char c : line) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    cells = parts.size();
    parts[column % cells] = line.front() == '"' ? "\"\"" : "";
    std::string result = parts.front();
    for (std::size_t k = 1; k < parts.size(); ++k) {
        result += separator + parts[k];
    }
    return result;
}

// The channels of the built spectra: mostly short ones, so that the files
// are many, and for each layout one of 65,536 and some of 1,024.
inline std::size_t builtChannels(const Layout& layout, std::size_t combination, std::size_t header, bool among,
                                 bool headerTable)
{
    // Many times longer than a header table of 40 lines, or of 80 counts, in lines too, and so is each half
    // of them that a line among them parts.
    if (headerTable) {
        return 1024 * layout.perLine;
    }
    if (!among && header < 2) {
        return header == 0 ? 65536 : 1024;
    }
    static const std::size_t sizes[] = {16, 32, 16, 64, 128};
    const std::size_t size = sizes[(combination / 3) % (sizeof sizes / sizeof sizes[0])];
    // Rows of several counts: enough rows that a line among them has rows on both sides.
    return std::max(size, 8 * layout.perLine);
}

// ---- Around the data: blocks after them and the definition's time lines ----
// Where a start line says where the data are, nothing after them competes
// with them: tables of every length from one line to twice the data, and
// blocks of every form many times longer. Where the data start at the first
// line, the blocks are compared whatever ends them: a second spectrum four
// times as long takes their place, and where no end rule ends the data, a
// table after them as common as they are leaves it open. The definition's
// time lines, a marker and its values or labels, are passed over before,
// among and after the data.

// A file of the layout's data after `top` (before the start line), with
// `after` after them (after the blank line or end marker that ends them),
// and the data's line `inserted` before data line `at` (none where it is
// past the last); its definition's time tables `timeKeys`.
struct AroundTheData {
    BuiltSpectrumFile file;
    std::size_t firstDataLine = 0;  // from 1
    std::size_t afterLine = 0;      // the first line of `after` (from 1)
};

// The data are the layout's lines of `counts`, or `dataLines` where given.
inline AroundTheData writtenAround(const Layout& layout, const std::vector<double>& counts,
                                   const std::vector<std::string>& top, const std::vector<std::string>& inserted,
                                   std::size_t at, const std::vector<std::string>& after, const std::string& timeKeys,
                                   const std::optional<std::vector<std::string>>& dataLines = std::nullopt)
{
    AroundTheData built;
    std::size_t lines = 0;
    const auto add = [&built, &lines](const std::string& line) {
        built.file.content += line + "\n";
        ++lines;
    };
    built.file.definition = "[data]\n" + layout.dataTable + timeKeys;
    for (const std::string& line : top) {
        add(line);
    }
    if (!layout.startLine.empty()) {
        add(layout.startLine);
    }
    if (layout.rangeLine) {
        add("0 " + std::to_string(counts.size() - 1));
    }
    built.firstDataLine = lines + 1;
    const std::vector<std::string> data = dataLines.value_or(layout.dataLines(counts));
    for (std::size_t k = 0; k <= data.size(); ++k) {
        if (k == at) {
            for (const std::string& line : inserted) {
                add(line);
            }
        }
        if (k < data.size()) {
            add(data[k]);
        }
    }
    if (layout.stopsOnBlank) {
        add("");
    }
    if (!layout.endMarker.empty()) {
        add(layout.endMarker);
    }
    built.afterLine = lines + 1;
    for (const std::string& line : after) {
        add(line);
    }
    return built;
}

// Tables after the data, in the forms labs write them.
enum class Table { ChannelsAndEnergies, FourNumbers, LabelledChannels, SingleNumbers };

inline std::string tableName(Table table)
{
    return table == Table::ChannelsAndEnergies ? "channels and energies"
           : table == Table::FourNumbers       ? "four numbers a line"
           : table == Table::LabelledChannels  ? "labelled channels"
                                               : "single numbers";
}

inline std::vector<std::string> tableLines(Table table, std::size_t rows)
{
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < rows; ++k) {
        const std::string channel = std::to_string(k);
        lines.push_back(table == Table::ChannelsAndEnergies ? channel + " " + std::to_string(100 + 2 * k) + ".5"
                        : table == Table::FourNumbers       ? channel + " " + std::to_string(12 + 2 * k) + ".5 4.5 0.98"
                        : table == Table::LabelledChannels  ? "Ch " + channel + " = " + std::to_string(7 * k)
                                                            : std::to_string(1000 + 37 * k));
    }
    return lines;
}

// How the choice of the data measures a block: in channels and in lines.
struct Measure {
    double channels = 0.0;
    double lines = 0.0;
};

// Whether the layout's rows begin with a plain channel ("0 1 941 ..."): the first two rows are measured with it
// as a count, before they show their channel; the rows after the data are read after a channel too.
inline bool plainChannelRows(const Layout& layout)
{
    return layout.channelsNamed && layout.dataLines(builtCounts(8)).front().find(':') == std::string::npos;
}

// A block of `rows` lines of `table` after the layout's data, as the blocks are compared; none where its
// lines are no data lines of any form.
inline std::optional<Measure> tableMeasure(const Layout& layout, Table table, std::size_t rows)
{
    const double lines = static_cast<double>(rows);
    if (layout.form != Form::Counts) {
        return table == Table::SingleNumbers ? std::nullopt : std::optional<Measure>(Measure{lines, lines});
    }
    if (table == Table::LabelledChannels) {
        return std::nullopt;
    }
    const double numbers = table == Table::ChannelsAndEnergies ? 2.0 : table == Table::FourNumbers ? 4.0 : 1.0;
    const double perRow = plainChannelRows(layout) && numbers > 1.0 ? numbers - 1.0 : numbers;
    return Measure{perRow * lines, lines};
}

// Whether a block measured `later` takes the place of one measured `earlier`: four times as long in both.
inline bool takesPlaceOf(const Measure& later, const Measure& earlier)
{
    return later.channels >= 4.0 * earlier.channels && later.lines >= 4.0 * earlier.lines;
}

inline std::vector<BuiltSpectrumFile> tablesAfterTheData()
{
    std::vector<BuiltSpectrumFile> files;
    for (const Layout& layout : layouts()) {
        const std::vector<double> counts = builtCounts(64);
        const std::size_t dataLines = layout.dataLines(counts).size();
        const Measure data{plainChannelRows(layout) ? 66.0 : 64.0, static_cast<double>(dataLines)};
        std::vector<std::size_t> lengths = {1, 2, 8, 15, 16, dataLines / 2, dataLines - 1, dataLines, dataLines + 1,
                                            2 * dataLines};
        std::sort(lengths.begin(), lengths.end());
        lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
        for (const Table table : {Table::ChannelsAndEnergies, Table::FourNumbers, Table::LabelledChannels,
                                  Table::SingleNumbers}) {
            for (const std::size_t rows : lengths) {
                if (rows == 0) {
                    continue;
                }
                std::vector<std::string> after = {"[Table]"};
                const std::vector<std::string> lines = tableLines(table, rows);
                after.insert(after.end(), lines.begin(), lines.end());
                AroundTheData built = writtenAround(layout, counts, {}, {}, dataLines, after, "");
                BuiltSpectrumFile& file = built.file;
                file.name = layout.name + " / a table of " + tableName(table) + ", " + std::to_string(rows) +
                            " lines, after the data";
                const std::optional<Measure> measured = tableMeasure(layout, table, rows);
                const bool open = placeOpen(layout) && measured &&
                                  measured->channels >= 16.0 && !takesPlaceOf(data, *measured) &&
                                  !takesPlaceOf(*measured, data);
                if (open) {
                    file.error = "Two blocks of data lines could each be the spectrum in spectrum file: {} line " +
                                 std::to_string(built.firstDataLine) + " and line " +
                                 std::to_string(built.afterLine + 1);
                } else {
                    file.counts = counts;
                }
                files.push_back(std::move(file));
            }
        }
    }
    return files;
}

inline std::vector<BuiltSpectrumFile> longerBlocksAfterTheData()
{
    std::vector<BuiltSpectrumFile> files;
    for (const Layout& layout : layouts()) {
        for (const std::size_t channels : {16, 64}) {
            const std::vector<double> counts = builtCounts(channels);
            const std::size_t dataLines = layout.dataLines(counts).size();
            std::vector<std::pair<std::string, std::vector<std::string>>> blocks;
            // Five times: rows after their plain channel measure their first two with it.
            for (const std::size_t times : {5, 8}) {
                blocks.push_back({"a second spectrum of their form " + std::to_string(times) + " times as long",
                                  layout.dataLines(builtCounts(times * channels))});
            }
            // Where the blocks are compared, a block four times as long takes their place: only their own form.
            if (!blocksCompared(layout)) {
                for (const Table table : {Table::ChannelsAndEnergies, Table::FourNumbers, Table::LabelledChannels,
                                          Table::SingleNumbers}) {
                    blocks.push_back({"a table of " + tableName(table) + " eight times as long",
                                      tableLines(table, 8 * channels)});
                }
            }
            for (const auto& [name, lines] : blocks) {
                std::vector<std::string> after = {"[Spectrum 2]"};
                after.insert(after.end(), lines.begin(), lines.end());
                AroundTheData built = writtenAround(layout, counts, {}, {}, dataLines, after, "");
                BuiltSpectrumFile& file = built.file;
                file.name = layout.name + " / " + std::to_string(channels) + " channels / " + name + " after them";
                const bool replaced = blocksCompared(layout);
                file.counts = replaced ? builtCounts(name.find("5 times") != std::string::npos ? 5 * channels
                                                                                              : 8 * channels)
                                       : counts;
                files.push_back(std::move(file));
            }
        }
    }
    return files;
}

inline std::vector<BuiltSpectrumFile> timeLinesAroundTheData()
{
    std::vector<BuiltSpectrumFile> files;
    const std::string labels = "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n"
                               "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n";
    for (const Layout& layout : layouts()) {
        const std::string marker = layout.rangeLine ? "$MEAS_TIM:" : "Measuring time";
        const std::string markerKeys = "[time.live]\nsource = \"marker_values\"\nmarker = \"" + marker +
                                       "\"\n[time.real]\nsource = \"marker_values\"\nmarker = \"" + marker +
                                       "\"\nindex = 1\n";
        const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> kinds = {
            {"a marker and its values", {marker, "600 612.3"}, markerKeys},
            {"labelled times", {"Real time: 612.3 s", "Live time: 600 s"}, labels},
            {"one label for both", {"Real/Live time: 612.3 / 600 s"}, labels},
            {"one label for both with a clock unit", {"Real/Live time (hh:mm:ss): 00:10:12.3 / 00:10:00"}, labels},
        };
        const std::vector<double> counts = builtCounts(64);
        const std::size_t dataLines = layout.dataLines(counts).size();
        for (const auto& [kind, lines, keys] : kinds) {
            for (const char* place : {"before", "among", "right after", "at the end of the file after"}) {
                const bool before = place == std::string("before");
                const bool among = place == std::string("among");
                const bool rightAfter = place == std::string("right after");
                AroundTheData built =
                    writtenAround(layout, counts, before ? lines : std::vector<std::string>{},
                                  among || rightAfter ? lines : std::vector<std::string>{},
                                  among ? dataLines / 2 : dataLines,
                                  !before && !among && !rightAfter ? lines : std::vector<std::string>{}, keys);
                BuiltSpectrumFile& file = built.file;
                file.name = layout.name + " / " + kind + " " + place + " the data";
                file.counts = counts;
                file.realTime = 612.3;
                file.liveTime = 600.0;
                files.push_back(std::move(file));
            }
        }
    }
    return files;
}
// ---- end of around the data ----

// ---- Blocks before the data, data lines written wrongly and stops among the data ----
// A start line names the data: the first block of a spectrum's length after
// it, a table there too. Where the data start at the first line, the blocks
// are compared under every end rule: a block four times as long, in
// channels and in lines, takes the place of the first one of a spectrum's
// length, a header table; one just under four times as long competes with
// nothing where an end rule ended that one, and leaves the data open where
// none did. Blocks shorter than a spectrum give way to the first one of a
// spectrum's length after them under every start, unless the data go on
// from them. A data line whose number is written wrongly is refused, first,
// in the middle or last. A blank line or end marker that data go on after
// is refused, one that they do not go on after ends them.

// The line that parts two blocks of the layout: a blank line or the end
// marker where one ends its data, else a title.
inline std::string partingLine(const Layout& layout)
{
    return layout.stopsOnBlank ? "" : !layout.endMarker.empty() ? layout.endMarker : "[Spectrum]";
}

// Whether one of the definition's end rules ends a block that the parting line ends.
inline bool partedByRule(const Layout& layout)
{
    return layout.stopsOnWords || layout.stopsOnBlank || !layout.endMarker.empty();
}

// The counts of a table before the data, none of them the data's.
inline std::vector<double> tableCounts(std::size_t channels)
{
    std::vector<double> counts;
    for (std::size_t k = 0; k < channels; ++k) {
        counts.push_back(2000.0 + 3.0 * static_cast<double>(k));
    }
    return counts;
}

// How many channels a table of `channels` counts in the layout's rows is measured with: rows after their plain
// channel count it for the first two, before they show it is one.
inline std::size_t measuredChannels(const Layout& layout, std::size_t channels)
{
    const std::size_t rows = (channels + layout.perLine - 1) / layout.perLine;
    return channels + (plainChannelRows(layout) ? std::min<std::size_t>(rows, 2) : 0);
}

// Tables shorter than a spectrum (1 to 15 channels) in the data's form before data of 16 to 64 channels, at the
// first line or after the start line, parted from them by a title: the data are read. Where the data's
// channels go on from the table's across the line that parts them, the file is refused naming that line.
inline std::vector<BuiltSpectrumFile> shortTablesBeforeTheData()
{
    std::vector<BuiltSpectrumFile> files;
    for (const Layout& layout : layouts()) {
        // The range line says where the counts are.
        if (layout.rangeLine) {
            continue;
        }
        // Rows after their plain channel show it only from the first channel on: cut away, they are bare counts.
        const bool channelsShown = layout.form != Form::Counts || (layout.channelsNamed && !plainChannelRows(layout));
        for (const std::size_t tableChannels : {1, 2, 8, 15}) {
            if (measuredChannels(layout, tableChannels) >= 16) {
                continue;
            }
            for (const std::size_t channels : {16, 40, 64}) {
                std::vector<std::string> table = layout.dataLines(tableCounts(tableChannels));
                table.push_back("[Spectrum]");
                const std::vector<double> counts = builtCounts(channels);
                const bool atStart = layout.startLine.empty();
                AroundTheData built = atStart ? writtenAround(layout, counts, table, {}, 0, {}, "")
                                              : writtenAround(layout, counts, {}, table, 0, {}, "");
                BuiltSpectrumFile& file = built.file;
                file.name = layout.name + " / a table of " + std::to_string(tableChannels) + " channels before " +
                            std::to_string(channels) + " channels";
                file.counts = counts;
                files.push_back(std::move(file));
                // The data go on from the table: one spectrum cut in two by the parting line, between rows.
                if (!channelsShown || tableChannels % layout.perLine != 0) {
                    continue;
                }
                const std::vector<double> whole = builtCounts(tableChannels + channels);
                const std::vector<std::string> wholeLines = layout.dataLines(whole);
                const std::size_t tableRows = tableChannels / layout.perLine;
                const std::string parting = partingLine(layout);
                AroundTheData cut = writtenAround(layout, whole, {}, {parting}, tableRows, {}, "", wholeLines);
                BuiltSpectrumFile& cutFile = cut.file;
                cutFile.name = layout.name + " / " + std::to_string(tableChannels + channels) + " channels cut by '" +
                               parting + "' after " + std::to_string(tableChannels);
                cutFile.error = "Data lines follow the line that ends the data in spectrum file: {} line " +
                                std::to_string(cut.firstDataLine + tableRows);
                files.push_back(std::move(cutFile));
            }
        }
    }
    return files;
}

// Header tables of 16 to 60 lines in the data's form before data just under and just over four times as long,
// in lines and in channels, parted from them by the layout's parting line (a blank line or the end marker that
// ends its data, else a title): the first line, a start line above the table or one between them.
inline std::vector<BuiltSpectrumFile> headerTablesNearFourTimes()
{
    std::vector<BuiltSpectrumFile> files;
    for (const Layout& layout : layouts()) {
        if (layout.rangeLine) {
            continue;
        }
        for (const std::size_t tableRows : {16, 24, 40, 60}) {
            const std::vector<double> table = tableCounts(tableRows * layout.perLine);
            for (const bool over : {false, true}) {
                const std::size_t dataLines = over ? 4 * tableRows + 1 : 4 * tableRows - 1;
                const std::vector<double> counts = builtCounts(dataLines * layout.perLine);
                std::vector<std::string> parted = layout.dataLines(table);
                parted.push_back(partingLine(layout));
                const std::string name = layout.name + " / a table of " + std::to_string(tableRows) + " lines " +
                                         (over ? "over" : "under") + " a quarter of the data's";
                if (layout.startLine.empty()) {
                    AroundTheData built = writtenAround(layout, counts, parted, {}, 0, {}, "");
                    BuiltSpectrumFile& file = built.file;
                    file.name = name;
                    if (over) {
                        file.counts = counts;
                    } else if (partedByRule(layout)) {
                        file.counts = table;
                    } else {
                        file.error = "Two blocks of data lines could each be the spectrum in spectrum file: {} line 1 "
                                     "and line " +
                                     std::to_string(built.firstDataLine);
                    }
                    files.push_back(std::move(file));
                    continue;
                }
                // Above the start line the table is header; right after it, the first spectrum it names.
                AroundTheData above = writtenAround(layout, counts, layout.dataLines(table), {}, 0, {}, "");
                above.file.name = name + ", the start line between them";
                above.file.counts = counts;
                files.push_back(std::move(above.file));
                AroundTheData after = writtenAround(layout, counts, {}, parted, 0, {}, "");
                after.file.name = name + ", after the start line";
                after.file.counts = table;
                files.push_back(std::move(after.file));
            }
        }
    }
    return files;
}

// Numbers written wrongly: signs, marks and letters among the digits, a minus and digits that no number is
// written with.
inline const std::vector<std::string>& brokenWritings()
{
    static const std::vector<std::string> writings = {
        "5#", "1e3.5", "5..0", "5e", "1'000", "1_000", "1.0D3", "\xE2\x88\x92" "5", "--5", "+-5", "\xEF\xBC\x95",
    };
    return writings;
}

// A count written wrongly in the first data line (the first count of a row), a middle one and the last one
// (the last count of a row): refused naming its line.
inline std::vector<BuiltSpectrumFile> brokenWritingsAmongTheData()
{
    std::vector<BuiltSpectrumFile> files;
    const double marked = 987654.0;  // the count the writing takes the place of
    for (const Layout& layout : layouts()) {
        const std::vector<double> counts = builtCounts(64);
        const std::size_t lineCount = layout.dataLines(counts).size();
        const std::size_t middle = lineCount / 2;
        const std::vector<std::pair<std::string, std::size_t>> places = {
            {"first", 0},
            {"middle", std::min((middle + 1) * layout.perLine, counts.size()) - 1},
            {"last", counts.size() - 1},
        };
        for (const auto& [place, channel] : places) {
            std::vector<double> markedCounts = counts;
            markedCounts[channel] = marked;
            const std::size_t line = channel / layout.perLine;
            for (const std::string& writing : brokenWritings()) {
                std::vector<std::string> lines = layout.dataLines(markedCounts);
                lines[line].replace(lines[line].find(number(marked)), number(marked).size(), writing);
                AroundTheData built = writtenAround(layout, counts, {}, {}, lines.size(), {}, "", lines);
                BuiltSpectrumFile& file = built.file;
                file.name = layout.name + " / the " + place + " data line's count written " + writing;
                file.error = "Invalid number in spectrum file: {} line " + std::to_string(built.firstDataLine + line);
                files.push_back(std::move(file));
            }
        }
    }
    return files;
}

// The blank line or end marker that ends the layout's data, once, twice or with a comment after it, between
// two halves of the data: refused naming it where the second half goes on with the first, read as the first
// half where the second begins again at channel 0.
inline std::vector<BuiltSpectrumFile> stopsAmongTheData()
{
    std::vector<BuiltSpectrumFile> files;
    for (const Layout& layout : layouts()) {
        if (!layout.stopsOnBlank && layout.endMarker.empty()) {
            continue;
        }
        const std::string stop = partingLine(layout);
        const std::vector<double> counts = builtCounts(64);
        const std::vector<std::string> lines = layout.dataLines(counts);
        const std::size_t half = lines.size() / 2;
        const std::vector<std::pair<std::string, std::vector<std::string>>> stops = {
            {"once", {stop}}, {"twice", {stop, stop}}, {"with a comment after it", {stop, "# detector 2"}}};
        for (const auto& [how, inserted] : stops) {
            AroundTheData goingOn = writtenAround(layout, counts, {}, inserted, half, {}, "");
            goingOn.file.name = layout.name + " / its stop " + how + " among data that go on";
            goingOn.file.error = "Data lines follow the line that ends the data in spectrum file: {} line " +
                                 std::to_string(goingOn.firstDataLine + half);
            files.push_back(std::move(goingOn.file));
            std::vector<std::string> again(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(half));
            const std::vector<double> firstHalf(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(half));
            again.insert(again.end(), inserted.begin(), inserted.end());
            const std::vector<std::string> secondSpectrum = layout.dataLines(builtCounts(lines.size() - half));
            again.insert(again.end(), secondSpectrum.begin(), secondSpectrum.end());
            AroundTheData ended = writtenAround(layout, counts, {}, {}, again.size(), {}, "", again);
            ended.file.name = layout.name + " / its stop " + how + " before a second spectrum from channel 0";
            ended.file.counts = firstHalf;
            files.push_back(std::move(ended.file));
        }
    }
    return files;
}
// ---- end of blocks before the data, data lines written wrongly and stops among the data ----

// Every combination of layout, header, section and a line among the data
// or none; the kind of that line, the channels, the line end, the byte
// order mark, the time lines and where the header stands turn with the
// combination's number.
inline std::vector<BuiltSpectrumFile> builtSpectrumFiles()
{
    std::vector<BuiltSpectrumFile> files;
    std::size_t number = 0;
    for (const Layout& layout : layouts()) {
        const std::vector<TimeLines> times = timeLines(layout.csv);
        const std::vector<Header> allHeaders = headers();
        for (std::size_t h = 0; h < allHeaders.size(); ++h) {
            const Header& header = allHeaders[h];
            for (const bool among : {false, true}) {
                const std::size_t n = number;
                const bool largest = h == 0 && !among;
                const std::vector<double> counts = builtCounts(builtChannels(layout, n, h, among, header.table));
                const std::vector<std::string> data = layout.dataLines(counts);
                // The longest spectra with nothing after them, the long ones with the tables and spectra
                // as long as theirs.
                const std::vector<Section> afterData =
                    sections(layout, counts,
                             largest ? Sections::Nothing : counts.size() > 256 ? Sections::Long : Sections::All);
                for (const Section& section : afterData) {
                    if (!fits(layout, section)) {
                        continue;
                    }
                    const std::size_t m = number++;
                    const Among kind = amongTheData()[(m / 2) % amongTheData().size()].first;
                    // A title parts rows of bare counts into sections: the rows after it are the section's.
                    const bool bareCounts = layout.form == Form::Counts && !layout.channelsNamed;
                    if (among && kind == Among::Title && bareCounts) {
                        continue;
                    }
                    // Empty cells where a character parts the columns; a comment on the first row of bare counts.
                    const char separator = separatorOf(layout);
                    if (among && ((kind == Among::EmptyCell && separator == '\0') ||
                                  (kind == Among::FirstRowComment && !bareCounts) ||
                                  (kind == Among::TimeLine && layout.rangeLine))) {
                        continue;
                    }
                    const std::string& end = lineEnds()[(m / 2) % lineEnds().size()];
                    const bool byteOrderMark = (m / 4) % 2 == 1;
                    const TimeLines& time = times[(m / 3) % times.size()];
                    // A start line says the data follow it: no table of their form stands between.
                    const bool headerAfterStart = !layout.startLine.empty() && (m / 5) % 2 == 1 && !header.table;

                    BuiltSpectrumFile file;
                    file.content = byteOrderMark ? "\xEF\xBB\xBF" : "";
                    std::size_t lines = 0;
                    const auto add = [&file, &lines, &end](const std::string& line) {
                        file.content += line;
                        file.content += end;
                        ++lines;
                    };
                    const auto addAll = [&add](const std::vector<std::string>& all) {
                        for (const std::string& line : all) {
                            add(line);
                        }
                    };
                    file.definition = "[data]\n" + layout.dataTable;
                    if (layout.rangeLine) {
                        file.definition += "[time.live]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\n"
                                           "[time.real]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\n"
                                           "index = 1\n";
                        if (time.given) {
                            add("$MEAS_TIM:");
                            add("600 612.3");
                        }
                    } else {
                        const std::string unit =
                            time.definitionUnit.empty() ? "" : "unit = \"" + time.definitionUnit + "\"\n";
                        file.definition += "[time.real]\nsource = \"line_label\"\nlabel = \"" + time.realLabel +
                                           "\"\n" + unit + "[time.live]\nsource = \"line_label\"\nlabel = \"" +
                                           time.liveLabel + "\"\n" + unit;
                        addAll(time.lines);
                    }
                    if (!headerAfterStart) {
                        addAll(header.lines);
                    }
                    if (!layout.startLine.empty()) {
                        add(layout.startLine);
                    }
                    if (layout.rangeLine) {
                        add("0 " + std::to_string(counts.size() - 1));
                    }
                    if (headerAfterStart) {
                        addAll(header.lines);
                    }
                    // The line among the data stands before data line `at` or in its place.
                    const std::size_t at =
                        kind == Among::SpoiltFirst || kind == Among::FirstRowComment ? 0 : data.size() / 2;
                    const bool inserted = kind == Among::Comment || kind == Among::Words || kind == Among::Title ||
                                          kind == Among::TimeLine;
                    const std::size_t firstDataLine = lines + 1;
                    for (std::size_t k = 0; k < data.size(); ++k) {
                        if (among && k == at) {
                            file.error = refusalAmongTheData(layout, kind, lines + 1, k * layout.perLine);
                            if (inserted) {
                                add(kind == Among::Comment    ? "# detector reset"
                                    : kind == Among::Words    ? "Note: detector reset"
                                    : kind == Among::TimeLine ? time.liveLabel + ": 600 s"
                                                              : "[continued]");
                            } else if (kind == Among::EmptyCell) {
                                std::size_t cells = 0;
                                const std::size_t column = (m / 14) % 3;
                                const std::string line = withEmptyCell(data[k], separator, column, cells);
                                const std::size_t emptied = column % cells;
                                // The columns count the cells but for the one no data line fills.
                                const std::size_t dataColumn =
                                    emptied - (layout.passedCell && *layout.passedCell < emptied ? 1 : 0);
                                const bool countsInThird = layout.dataTable.find("counts_column = 2") != std::string::npos;
                                const bool read = emptied != layout.passedCell &&
                                                  (dataColumn == 0 || dataColumn == (countsInThird ? 2u : 1u));
                                file.error = read ? "Empty cell in column " + std::to_string(dataColumn) +
                                                        " in spectrum file: {} line " + std::to_string(lines + 1)
                                                  : "";
                                add(line);
                                continue;
                            } else if (kind == Among::FirstRowComment) {
                                add(data[k] + " ; peak");
                                continue;
                            } else {
                                const std::size_t last = std::min((k + 1) * layout.perLine, counts.size()) - 1;
                                add(spoilt(kind, data[k], counts[last]));
                                continue;
                            }
                        }
                        add(data[k]);
                    }
                    if (layout.stopsOnBlank) {
                        add("");
                    }
                    if (!layout.endMarker.empty()) {
                        add(layout.endMarker);
                    }
                    const std::size_t sectionLine = lines + 1;
                    addAll(section.lines);
                    if (section.repeatsTheData) {
                        addAll(data);
                    }
                    // A table of another form among data lines that nothing ends: the data change their form.
                    if (file.error.empty() && section.anotherForm && !endedBeforeSection(layout) &&
                        layout.form != Form::Counts) {
                        file.error = "Data lines change their form in spectrum file: {} line " +
                                     std::to_string(sectionLine + 1);
                    }
                    // A titled table or spectrum after the data, about as long, may as well be the spectrum where
                    // the definition does not say where the data start or end.
                    const bool startsAtOnce = placeOpen(layout);
                    const bool mayBeTheSpectrum =
                        section.repeatsTheData || (layout.form != Form::Counts && section.titled &&
                                                   section.dataLines && section.lines.size() > counts.size());
                    if (file.error.empty() && startsAtOnce && mayBeTheSpectrum) {
                        file.error = "Two blocks of data lines could each be the spectrum in spectrum file: {} line " +
                                     std::to_string(firstDataLine) + " and line " + std::to_string(sectionLine + 1);
                    }
                    file.name = layout.name + " / " + std::to_string(counts.size()) + " channels / " + header.name +
                                (headerAfterStart ? " after the start" : "") + " / " + section.name +
                                (among ? " / " + amongTheData()[(m / 2) % amongTheData().size()].second : "") +
                                " / " + time.name + " / " + lineEndName(end) +
                                (byteOrderMark ? " / byte order mark" : "");
                    if (!layout.rangeLine && !time.refusal.empty()) {
                        // The times are read before the data.
                        file.error = time.refusal + " in spectrum file: {} line " + std::to_string(time.refusedLine);
                    }
                    if (file.error.empty()) {
                        file.counts = counts;
                        if (time.given) {
                            file.realTime = 612.3;
                            file.liveTime = 600.0;
                        }
                        // The time line among the data gives the live time where the header gives none.
                        if (among && kind == Among::TimeLine) {
                            file.liveTime = 600.0;
                        }
                    }
                    files.push_back(std::move(file));
                }
            }
        }
    }
    for (auto around : {tablesAfterTheData, longerBlocksAfterTheData, timeLinesAroundTheData, shortTablesBeforeTheData,
                        headerTablesNearFourTimes, brokenWritingsAmongTheData, stopsAmongTheData}) {
        std::vector<BuiltSpectrumFile> more = around();
        std::move(more.begin(), more.end(), std::back_inserter(files));
    }
    return files;
}

}  // namespace spectrum_parts
}  // namespace dorvane::testing

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::testing {

// Spectrum files put together from the parts labs write them with, so that
// what each one means is known by construction: a header block, the data in
// one layout of the parser definitions, a section or footer after them, a
// line end, a byte order mark, and time lines. Each built file either reads
// as it was built or, where its parts make it truly ambiguous (a comment
// that cuts data which go on after it), is refused naming that line.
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

// The counts every built file holds, at channels 0 to 63; some are zero.
inline std::vector<double> builtCounts()
{
    std::vector<double> counts;
    for (std::size_t channel = 0; channel < 64; ++channel) {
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
};

inline std::vector<std::string> plainLines(const std::vector<double>& counts, const std::string& between)
{
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        lines.push_back(std::to_string(c) + between + number(counts[c]));
    }
    return lines;
}

inline std::vector<std::string> countRows(const std::vector<double>& counts, std::size_t perLine, bool channelFirst)
{
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < counts.size(); c += perLine) {
        std::string line = channelFirst ? std::to_string(c) + ":" : "";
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
    all.push_back({"counts after a marker", "layout = \"count-only\"\nstart_value = \"[DATA]\"\n", "[DATA]",
                   Form::Counts, true, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 1, false); }});
    all.push_back({"eight counts a line after a marker", "layout = \"count-only\"\nstart_value = \"[DATA]\"\n",
                   "[DATA]", Form::Counts, true, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 8, false); }});
    all.push_back({"counts after a dollar key", "layout = \"count-only\"\nstart_value = \"$DATA:\"\n", "$DATA:",
                   Form::Counts, true, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 1, false); }});
    all.push_back({"counts under a range line",
                   "layout = \"count-only\"\nstart_value = \"$DATA:\"\nuse_range_line = true\n", "$DATA:",
                   Form::Counts, true, false, "", true, false,
                   [](const std::vector<double>& c) { return countRows(c, 8, false); }});
    all.push_back({"counts after their channel",
                   "layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n", "",
                   Form::Counts, false, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 8, true); }});
    all.push_back({"counts from the first line",
                   "layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n", "",
                   Form::Counts, false, false, "", false, false,
                   [](const std::vector<double>& c) { return countRows(c, 1, false); }});
    return all;
}

// Header lines of many shapes: pairs and runs of similar lines, numbers,
// dates and labels. None is data, whatever the layout.
struct Header {
    std::string name;
    std::vector<std::string> lines;
};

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
    };
}

// What follows the data: a section under its title, or a footer.
struct Section {
    std::string name;
    std::vector<std::string> lines;
    bool numbers = false;          // holds lines that could be data lines
    bool repeatsTheData = false;   // a second block of the same data
};

inline std::vector<Section> sections()
{
    return {
        {"nothing", {}},
        {"a calibration", {"[Calibration]", "12.3 1.95"}, true},
        {"regions", {"$ROI:", "1", "100 200"}, true},
        {"a list of regions", {"ROIs:", "300 400"}, true},
        {"a table of regions under a comment", {"# ROI table", "1 300 400 12345"}, true},
        {"a total", {"12345 total counts"}},
        {"an end sentinel", {"-1"}},
        {"a comment and words", {"# end of spectrum", "End of file"}},
        {"a second detector's block", {"[DATA1,8 ]"}, true, true},
        {"presets and a calibration", {"$PRESETS:", "None", "$MCA_CAL:", "3", "1.2 2.5 0.001"}, true},
    };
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

// Whether a section may follow the layout's data: its numbers are another
// part of the file only where something ends the data before them.
inline bool fits(const Layout& layout, const Section& section)
{
    if (!section.numbers) {
        return true;
    }
    if (layout.stopsOnWords || layout.rangeLine) {
        return true;
    }
    // Among labelled data lines, plain numbers under a title are passed over.
    return layout.form == Form::Labelled && !section.repeatsTheData;
}

// Every combination of layout, header, section and a comment that cuts the
// data or none; the line end, the byte order mark, the time lines and where
// the header stands turn with the combination's number.
inline std::vector<BuiltSpectrumFile> builtSpectrumFiles()
{
    const std::vector<double> counts = builtCounts();
    std::vector<BuiltSpectrumFile> files;
    std::size_t number = 0;
    for (const Layout& layout : layouts()) {
        const std::vector<std::string> data = layout.dataLines(counts);
        const std::vector<TimeLines> times = timeLines(layout.csv);
        for (const Header& header : headers()) {
            for (const Section& section : sections()) {
                if (!fits(layout, section)) {
                    continue;
                }
                for (const bool cut : {false, true}) {
                    const std::size_t n = number++;
                    const std::string& end = lineEnds()[(n / 2) % lineEnds().size()];
                    const bool byteOrderMark = (n / 4) % 2 == 1;
                    const TimeLines& time = times[(n / 3) % times.size()];
                    const bool headerAfterStart = !layout.startLine.empty() && (n / 5) % 2 == 1;

                    std::vector<std::string> lines;
                    std::string definition = "[data]\n" + layout.dataTable;
                    if (layout.rangeLine) {
                        definition += "[time.live]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\n"
                                      "[time.real]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\nindex = 1\n";
                        if (time.given) {
                            lines.push_back("$MEAS_TIM:");
                            lines.push_back("600 612.3");
                        }
                    } else {
                        const std::string unit =
                            time.definitionUnit.empty() ? "" : "unit = \"" + time.definitionUnit + "\"\n";
                        definition += "[time.real]\nsource = \"line_label\"\nlabel = \"" + time.realLabel + "\"\n" +
                                      unit + "[time.live]\nsource = \"line_label\"\nlabel = \"" + time.liveLabel +
                                      "\"\n" + unit;
                        lines.insert(lines.end(), time.lines.begin(), time.lines.end());
                    }
                    if (!headerAfterStart) {
                        lines.insert(lines.end(), header.lines.begin(), header.lines.end());
                    }
                    if (!layout.startLine.empty()) {
                        lines.push_back(layout.startLine);
                    }
                    if (layout.rangeLine) {
                        lines.push_back("0 " + std::to_string(counts.size() - 1));
                    }
                    if (headerAfterStart) {
                        lines.insert(lines.end(), header.lines.begin(), header.lines.end());
                    }
                    const std::size_t cutAfter = data.size() / 2;
                    std::optional<std::size_t> cutLine;
                    for (std::size_t k = 0; k < data.size(); ++k) {
                        lines.push_back(data[k]);
                        if (cut && k + 1 == cutAfter) {
                            cutLine = lines.size() + 1;  // the comment's number, from 1
                            lines.push_back("# detector reset");
                        }
                    }
                    if (layout.stopsOnBlank) {
                        lines.push_back("");
                    }
                    if (!layout.endMarker.empty()) {
                        lines.push_back(layout.endMarker);
                    }
                    lines.insert(lines.end(), section.lines.begin(), section.lines.end());
                    if (section.repeatsTheData) {
                        lines.insert(lines.end(), data.begin(), data.end());
                    }

                    BuiltSpectrumFile file;
                    file.name = layout.name + " / " + header.name + (headerAfterStart ? " after the start" : "") +
                                " / " + section.name + (cut ? " / a comment among the data" : "") + " / " +
                                time.name + " / " + lineEndName(end) + (byteOrderMark ? " / byte order mark" : "");
                    file.definition = definition;
                    file.content = byteOrderMark ? "\xEF\xBB\xBF" : "";
                    for (const std::string& line : lines) {
                        file.content += line + end;
                    }
                    if (!layout.rangeLine && !time.refusal.empty()) {
                        // The times are read before the data.
                        file.error =
                            time.refusal + " in spectrum file: {} line " + std::to_string(time.refusedLine);
                    } else if (cut && layout.stopsOnWords) {
                        // The comment ends data that go on after it.
                        file.error = "Data lines follow the line that ends the data in spectrum file: {} line " +
                                     std::to_string(*cutLine);
                    } else {
                        file.counts = counts;
                        if (time.given) {
                            file.realTime = 612.3;
                            file.liveTime = 600.0;
                        }
                    }
                    files.push_back(std::move(file));
                }
            }
        }
    }
    return files;
}

}  // namespace spectrum_parts
}  // namespace dorvane::testing

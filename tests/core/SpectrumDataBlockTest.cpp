#include "core/SpectrumReader.h"

#include "core/SpectrumReadError.h"
#include "tests/config/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {
namespace {

// A file and what a run reads from it: the counts, or the refusal ("{}"
// stands for the path).
struct ReadCase {
    std::string name;
    std::string dataTable;
    std::string content;
    std::vector<double> counts;
    std::string refusal = "";
};

// Where the data of a spectrum file are, and what is refused around them, as
// a lab's run reads the file: written to a folder, read with a definition.
class SpectrumDataBlockTest : public ::testing::Test {
protected:
    // The counts read, or "refused: " and the message with "{}" for the path.
    struct Outcome {
        std::vector<double> counts;
        std::string refusal;
        std::optional<double> realTime;
        std::optional<double> liveTime;
    };

    Outcome read(const std::string& content, const std::string& dataTable)
    {
        {
            std::ofstream out(path_, std::ios::binary);
            out << content;
        }
        Outcome outcome;
        try {
            const SpectrumData data = SpectrumReader::readWithDefinition(path_, toml::parse("[data]\n" + dataTable));
            outcome.counts = data.counts;
            outcome.realTime = data.realTime;
            outcome.liveTime = data.liveTime;
        } catch (const SpectrumReadError& error) {
            outcome.refusal = error.what();
            const std::size_t at = outcome.refusal.find(path_);
            if (at != std::string::npos) {
                outcome.refusal.replace(at, path_.size(), "{}");
            }
        }
        return outcome;
    }

    // The case's file reads as it says.
    void expectRead(const ReadCase& c)
    {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, c.refusal) << c.name << " with " << c.dataTable;
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome.counts, c.counts) << c.name << " with " << c.dataTable;
        }
    }

    testing::ScratchFolder scratch_;
    std::string path_ = (scratch_.path() / "spectrum.txt").string();
};

// The definitions of the cases: the demo's, pairs from the first line
// (stopping on words, or not), one stopping on a blank line, and counts
// (from the first line, stopping on words or not, or after a marker).
const std::string demo = "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n";
const std::string pairsFromFirstLine = "layout = \"pairs\"\n";
const std::string pairsThroughWords = "layout = \"pairs\"\nstop_on_non_numeric = false\n";
const std::string blankStop = demo + "stop_on_blank = true\n";
const std::string countsFromFirstLine = "layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n";
const std::string countsFromFirstLineStopping = "layout = \"count-only\"\nstart_mode = \"immediate\"\n";
const std::string countsAfterMarker = "layout = \"count-only\"\nstart_value = \"[DATA]\"\n";

double countAt(std::size_t channel)
{
    return static_cast<double>((channel * 7919) % 997 + 1);
}

std::vector<double> countsOf(std::size_t channels)
{
    std::vector<double> counts;
    for (std::size_t channel = 0; channel < channels; ++channel) {
        counts.push_back(countAt(channel));
    }
    return counts;
}

std::string count(std::size_t channel)
{
    return std::to_string(static_cast<long long>(countAt(channel)));
}

// "k count" lines for channels [from, to).
std::string pairLines(std::size_t from, std::size_t to)
{
    std::string lines;
    for (std::size_t k = from; k < to; ++k) {
        lines += std::to_string(k) + " " + count(k) + "\n";
    }
    return lines;
}

// `lines` lines of `make(k)`.
template <typename Make>
std::string linesOf(std::size_t lines, Make make)
{
    std::string text;
    for (std::size_t k = 0; k < lines; ++k) {
        text += make(k) + "\n";
    }
    return text;
}

struct AfterTheData {
    const char* name;
    std::string dataTable;
    std::size_t channels;
    std::string content;
    // The counts read where they are another block's than countsOf(channels).
    std::optional<std::vector<double>> counts = std::nullopt;
};

// Sections, tables and second spectra after the data, in every form and
// longer than the data, are another part of the file: the data are read.
TEST_F(SpectrumDataBlockTest, LinesAfterTheDataDecideNothingAboutThem)
{
    const auto energyTable = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) {
            return "Channel " + std::to_string(k) + " edge: " + std::to_string(12 + 2 * k) + ".5 keV";
        });
    };
    const auto regions = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) {
            return "ROI " + std::to_string(k) + ": " + std::to_string(100 + k) + " " + std::to_string(200 + k);
        });
    };
    std::vector<AfterTheData> cases = {
        {"an energy table one line longer under a title", demo, 1024,
         "Channel Counts\n" + pairLines(0, 1024) + "[Energy calibration]\n" + energyTable(1025)},
        {"an energy table one line longer under a comment", demo, 1024,
         "Channel Counts\n" + pairLines(0, 1024) + "# energy table\n" + energyTable(1025)},
        {"regions one more than the channels", demo, 16, "Channel Counts\n" + pairLines(0, 16) + "[ROI]\n" + regions(17)},
        {"regions after a blank line that ends the data", blankStop, 5,
         "Channel Counts\n" + pairLines(0, 5) + "\n" + regions(7)},
    };
    for (const std::size_t channels : {16, 64, 1024, 8192}) {
        cases.push_back({"a second detector of labelled lines, half as long again", demo, channels,
                         "Channel Counts\n" + pairLines(0, channels) + "[Detector 2]\n" +
                             linesOf(channels + channels / 2,
                                     [](std::size_t k) { return "Ch " + std::to_string(k) + ": " + count(k); })});
    }
    for (const AfterTheData& c : cases) {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, "") << c.name << ", " << c.channels << " channels";
        EXPECT_EQ(outcome.counts, countsOf(c.channels)) << c.name << ", " << c.channels << " channels";
    }
}

struct AmongTheData {
    const char* name;
    std::string dataTable;
    std::string content;
    std::string refusal;  // "{}" stands for the path
};

struct BeforeTheData {
    std::string name;
    std::string dataTable;
    std::size_t channels;
    std::string content;
};

// A table in the header shaped like data lines, of a spectrum's length or
// longer, gives way to the data many times longer than it, in every form
// and whether a title, a blank line or nothing parts it from them, under
// the definition's defaults (a line without numbers ends the data) as
// where nothing ends them.
TEST_F(SpectrumDataBlockTest, HeaderTablesBeforeTheDataGiveWayToTheSpectrum)
{
    const auto regions = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) {
            return "ROI " + std::to_string(k) + ": " + std::to_string(50 * k) + " " + std::to_string(50 * k + 40);
        });
    };
    const auto edges = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) {
            return "Channel " + std::to_string(k) + " edge: " + std::to_string(12 + 2 * k) + ".5 keV";
        });
    };
    const auto peaks = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) {
            return "Peak " + std::to_string(k) + ": " + std::to_string(300 + 10 * k) + " area 5000";
        });
    };
    const auto energies = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) { return std::to_string(k) + " " + std::to_string(100 + 2 * k) + ".5"; });
    };
    const auto equals = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) { return "Ch " + std::to_string(k) + " = " + count(k); });
    };
    std::vector<BeforeTheData> cases = {
        {"20 regions, a title word, 1,024 pairs", pairsThroughWords, 1024,
         regions(20) + "Spectrum:\n" + pairLines(0, 1024)},
        {"an energy calibration of 20 edges, then the spectrum", pairsFromFirstLine, 1024,
         "[Energy calibration]\n" + edges(20) + "[Spectrum]\n" + pairLines(0, 1024)},
        {"16 peaks, a blank line and a label, 1,024 pairs", pairsThroughWords, 1024,
         peaks(16) + "\nChannel Counts\n" + pairLines(0, 1024)},
        {"40 regions, then 8,192 labelled pairs", pairsThroughWords, 8192,
         regions(40) + linesOf(8192, [](std::size_t k) { return "Ch " + std::to_string(k) + " = " + count(k); })},
    };
    for (const std::size_t lines : {16, 24, 40}) {
        const std::string size = std::to_string(lines);
        for (const auto& [form, table] : std::vector<std::pair<std::string, std::string>>{
                 {"regions", regions(lines)}, {"edges", edges(lines)}, {"peaks", peaks(lines)},
                 {"channels and energies", energies(lines)}, {"labelled channels", equals(lines)}}) {
            for (const auto& [parting, between] : std::vector<std::pair<std::string, std::string>>{
                     {"a title", "[Spectrum]\n"}, {"nothing", ""}}) {
                // Plain lines of the data's form right before them are data lines: a channel given twice.
                if (form != "channels and energies" || !between.empty()) {
                    cases.push_back({size + " " + form + ", " + parting + ", pairs", pairsThroughWords, 4 * lines,
                                     table + between + pairLines(0, 4 * lines)});
                }
                if (form != "labelled channels" || !between.empty()) {
                    cases.push_back({size + " " + form + ", " + parting + ", labelled pairs", pairsThroughWords,
                                     1024, table + between + equals(1024)});
                }
            }
            // A table of two numbers a line holds as many counts as it has numbers.
            cases.push_back({size + " " + form + ", then rows of counts", countsFromFirstLine, 8 * lines,
                             table + "[DATA]\n" + linesOf(8 * lines, [](std::size_t k) { return count(k); })});
        }
        cases.push_back({size + " single numbers, a title, rows of counts", countsFromFirstLine, 4 * lines,
                         linesOf(lines, [](std::size_t k) { return std::to_string(7 * k); }) + "[DATA]\n" +
                             linesOf(4 * lines, [](std::size_t k) { return count(k); })});
    }
    for (const BeforeTheData& c : cases) {
        // The defaults stop on a line without numbers: that ends the blocks, and chooses none.
        const std::string defaults = c.dataTable == countsFromFirstLine ? countsFromFirstLineStopping
                                                                         : pairsFromFirstLine;
        for (const std::string& dataTable : {c.dataTable, defaults}) {
            const Outcome outcome = read(c.content, dataTable);
            EXPECT_EQ(outcome.refusal, "") << c.name << " with " << dataTable;
            EXPECT_EQ(outcome.counts, countsOf(c.channels)) << c.name << " with " << dataTable;
        }
    }
}

// Where the definition leaves the place of the data open (they start at
// the first line and no line without numbers ends them), two blocks that
// could each be the spectrum, neither many times longer than the other, are
// refused naming both, before or after the data, unless the end marker ends
// the later one.
TEST_F(SpectrumDataBlockTest, TwoBlocksThatCouldEachBeTheSpectrumAreRefusedNamingBoth)
{
    const auto peaks = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) {
            return "Peak " + std::to_string(k) + ": " + std::to_string(300 + 10 * k) + " area 5000";
        });
    };
    const auto labelled = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) { return "Ch: " + std::to_string(k) + " Counts: " + count(k); });
    };
    const std::string open = "Two blocks of data lines could each be the spectrum in spectrum file: {} line ";
    const std::vector<AmongTheData> refused = {
        {"40 peaks before 64 pairs", pairsThroughWords, peaks(40) + "[Spectrum]\n" + pairLines(0, 64),
         open + "1 and line 42"},
        {"a second spectrum of labelled lines after the data", pairsThroughWords,
         pairLines(0, 64) + "[Spectrum 2]\n" + labelled(100), open + "1 and line 66"},
        {"a second spectrum of plain lines after labelled ones", pairsThroughWords,
         labelled(64) + "[Spectrum 2]\n" + pairLines(0, 100), open + "1 and line 66"},
        {"a second block of rows", countsFromFirstLine,
         linesOf(64, [](std::size_t k) { return count(k); }) + "[DATA1]\n" +
             linesOf(64, [](std::size_t k) { return count(k); }),
         open + "1 and line 66"},
        // A table of four numbers a line is no longer than the rows of one count as many.
        {"a table of four numbers a line after rows of counts", countsFromFirstLine,
         linesOf(64, [](std::size_t k) { return count(k); }) + "[Calibration]\n" +
             linesOf(64, [](std::size_t k) { return std::to_string(k) + " " + std::to_string(12 + 2 * k) + ".5 4.5 0.98"; }),
         open + "1 and line 66"},
    };
    for (const AmongTheData& c : refused) {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, c.refusal) << c.name;
    }
    const Outcome ended =
        read(peaks(40) + "[Spectrum]\n" + pairLines(0, 64) + "<<END>>\n" + labelled(100),
             pairsThroughWords + "end_marker = \"<<END>>\"\n");
    EXPECT_EQ(ended.refusal, "");
    EXPECT_EQ(ended.counts, countsOf(64));
}

// A start marker or label names the data: the first spectrum after it,
// however long the blocks after it are and whatever their form. A start at
// the first line names no line: there a table after data that an end rule
// ends is no rival, unless four times as long in channels and in lines.
TEST_F(SpectrumDataBlockTest, WhereTheDefinitionSaysWhereTheDataAreNothingAfterThemCompetes)
{
    const auto counts = [](std::size_t from, std::size_t to) {
        return linesOf(to - from, [from](std::size_t k) { return count(from + k); });
    };
    const auto rowsOf = [](std::size_t rows, std::size_t numbers) {
        return linesOf(rows, [numbers](std::size_t k) {
            std::string row = std::to_string(k);
            for (std::size_t n = 1; n < numbers; ++n) {
                row += " " + std::to_string(100 + 7 * k + n) + (n == 1 ? ".5" : "");
            }
            return row;
        });
    };
    const auto labelled = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) { return "Ch: " + std::to_string(k) + " Counts: " + count(k + 3); });
    };
    const std::string marker = "layout = \"count-only\"\nstart_value = \"<<DATA>>\"\n";
    const std::string label = "layout = \"count-only\"\nstart_mode = \"label\"\nstart_value = \"counts\"\n";
    std::vector<AfterTheData> cases = {
        {"a second spectrum four times as long", marker, 256,
         "<<DATA>>\n" + counts(0, 256) + "[Spectrum 2]\n" + counts(0, 1024)},
        {"regions of four numbers, as many rows as channels", marker, 16,
         "<<DATA>>\n" + counts(0, 16) + "[ROI]\n" + rowsOf(16, 4)},
        {"a calibration per channel after the start marker", marker, 1024,
         "<<DATA>>\n" + counts(0, 1024) + "[Calibration]\n" + rowsOf(1024, 4)},
        {"a calibration per channel after the start label", label, 1024,
         "Counts\n" + counts(0, 1024) + "[Calibration]\n" + rowsOf(1024, 4)},
        {"a calibration per channel after counts from the first line", countsFromFirstLineStopping, 1024,
         counts(0, 1024) + "[Calibration]\n" + rowsOf(1024, 4)},
        {"labelled pairs eight times as long after the start label", demo, 64,
         "Channel Counts\n" + pairLines(0, 64) + "[Spectrum 2]\n" + labelled(512)},
        {"plain pairs eight times as long after the start label", demo, 64,
         "Channel Counts\n" + pairLines(0, 64) + "\n[Spectrum 2]\n" + pairLines(0, 512)},
        {"an energy calibration after a blank line", pairsFromFirstLine, 1024,
         pairLines(0, 1024) + "\n[Energy calibration]\n" + rowsOf(1024, 2)},
        {"300 peaks", pairsFromFirstLine, 1024, pairLines(0, 1024) + "[Peaks]\n" + rowsOf(300, 4)},
        {"regions as many as the channels", pairsFromFirstLine, 16, pairLines(0, 16) + "[ROI]\n" + rowsOf(16, 3)},
        {"two rows of eight counts, four rows of regions", countsFromFirstLineStopping, 16,
         linesOf(2, [](std::size_t r) {
             std::string row;
             for (std::size_t k = 8 * r; k < 8 * r + 8; ++k) {
                 row += (row.empty() ? "" : " ") + count(k);
             }
             return row;
         }) + "[ROI]\n" + rowsOf(4, 4)},
        {"two titled blocks of 15 lines", pairsFromFirstLine, 15,
         "[Spectrum]\n" + pairLines(0, 15) + "[Regions]\n" + rowsOf(15, 2)},
        // Four times as long in channels and in lines: the 20 were a header table.
        {"20 lines, then 81", pairsFromFirstLine, 81, pairLines(0, 20) + "[Table]\n" + rowsOf(81, 2),
         [] {
             std::vector<double> energies;
             for (std::size_t k = 0; k < 81; ++k) {
                 energies.push_back(101.5 + 7.0 * static_cast<double>(k));
             }
             return energies;
         }()},
        {"20 lines, then 79", pairsFromFirstLine, 20, pairLines(0, 20) + "[Table]\n" + rowsOf(79, 2)},
    };
    for (const AfterTheData& c : cases) {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, "") << c.name;
        EXPECT_EQ(outcome.counts, c.counts.value_or(countsOf(c.channels))) << c.name;
    }
}

// Header lines of regions ("ROI 1: 100 110", a number right after a
// number) are no data lines of any form: above plain or labelled pairs
// read from the first line, they are header, however many.
TEST_F(SpectrumDataBlockTest, RegionsAboveTheDataAreHeader)
{
    const std::string regions = linesOf(40, [](std::size_t k) {
        return "ROI " + std::to_string(k + 1) + ": " + std::to_string(100 + 20 * k) + " " + std::to_string(110 + 20 * k);
    });
    const std::string equals = linesOf(24, [](std::size_t k) { return "Ch " + std::to_string(k) + " = " + count(k); });
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"plain pairs", regions + pairLines(0, 24)},
             {"labelled pairs", regions + equals},
             {"labelled pairs, then regions under a title", equals + "[ROI]\n" + regions},
         }) {
        const Outcome outcome = read(content, pairsThroughWords);
        EXPECT_EQ(outcome.refusal, "") << name;
        EXPECT_EQ(outcome.counts, countsOf(24)) << name;
    }
}

// Lines of a tab-separated file that each begin with a tab, and lines of
// a spreadsheet whose column between the channel and the count is empty in
// every line, read as their numbers say: a column read that no line fills
// is none. A cell read that is empty where other lines fill it is refused.
TEST_F(SpectrumDataBlockTest, AColumnNoLineFillsIsNone)
{
    const std::string tabs = "layout = \"pairs\"\nseparator = \"tab\"\n";
    const std::string tabsAfterLabel =
        "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel\"\nseparator = \"tab\"\n";
    const std::string csv = "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel\"\n"
                            "separator = \"comma\"\n";
    const auto tabLed = linesOf(16, [](std::size_t k) { return "\t" + std::to_string(k) + "\t" + count(k); });
    const auto emptyEnergy = linesOf(16, [](std::size_t k) { return std::to_string(k) + ",," + count(k); });
    const std::vector<AfterTheData> cases = {
        {"lines led by a tab", tabs, 16, tabLed},
        {"lines led by a tab, after a label", tabsAfterLabel, 16, "Channel\tCounts\n" + tabLed},
        {"lines led by a tab, a blank after each", tabs, 16,
         linesOf(16, [](std::size_t k) { return "\t" + std::to_string(k) + "\t" + count(k) + " \t"; })},
        {"an energy column empty in every line, the counts in column 1", csv + "counts_column = 1\n", 16,
         "Channel,Energy,Counts\n" + emptyEnergy},
        {"the same, the counts in column 2", csv + "counts_column = 2\n", 16,
         "Channel,Energy,Counts\n" + emptyEnergy},
        {"an empty middle cell in every line, without a header", "layout = \"pairs\"\nseparator = \"comma\"\n", 16,
         emptyEnergy},
    };
    for (const AfterTheData& c : cases) {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, "") << c.name;
        EXPECT_EQ(outcome.counts, countsOf(c.channels)) << c.name;
    }
    const std::string deadChannel = linesOf(16, [](std::size_t k) {
        return k == 9 ? "\t\t" + count(k) : "\t" + std::to_string(k) + "\t" + count(k);
    });
    EXPECT_EQ(read(deadChannel, tabs).refusal, "Empty cell in column 0 in spectrum file: {} line 10");
    const std::string deadCount = "Channel,Energy,Counts\n" + linesOf(16, [](std::size_t k) {
        return std::to_string(k) + (k == 9 ? ",," : "," + std::to_string(100 + k) + ".5,") + count(k);
    });
    EXPECT_EQ(read(deadCount, csv + "counts_column = 1\n").refusal,
              "Empty cell in column 1 in spectrum file: {} line 11");
    const std::string deadEnergy = linesOf(16, [](std::size_t k) {
        return std::to_string(k) + "," + (k == 9 ? "" : std::to_string(100 + k) + ".5") + "," + count(k);
    });
    EXPECT_EQ(read("Channel,Energy,Counts\n" + deadEnergy, csv + "counts_column = 2\n").counts, countsOf(16));

    // A line that fills the passed cell with no number leaves the columns as they were, and is read by them.
    const Outcome wordInPassedCell = read("Channel,Energy,Counts\n" + emptyEnergy + "16,n/a," + count(16) + "\n",
                                          csv + "counts_column = 1\n");
    EXPECT_EQ(wordInPassedCell.refusal, "");
    EXPECT_EQ(wordInPassedCell.counts, countsOf(17));
    EXPECT_EQ(read("Channel,Energy,Counts\n" + emptyEnergy + "3,x,5\n", csv + "counts_column = 1\n").refusal,
              "Channel 3 given twice in spectrum file: {} line 18, first given on line 5");
}

// The definition's own time lines are passed over wherever they stand:
// a marker and the line of values after it, before, among or after the
// data, never read as counts nor ending the data; a label that '/' shares
// with another time's among rows of counts.
TEST_F(SpectrumDataBlockTest, TheDefinitionsTimeLinesAreNeverData)
{
    const std::string measuring = "[time.real]\nsource = \"marker_values\"\nmarker = \"Measuring time\"\n";
    const std::string dataMarker = "layout = \"count-only\"\nstart_value = \"DATA\"\n" + measuring;
    const std::string realLabel = "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n";
    const std::string labels = realLabel + "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n";
    const std::string liveMarker = "[time.live]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\n";
    const std::string measTim = "[time.live]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\n"
                                "[time.real]\nsource = \"marker_values\"\nmarker = \"$MEAS_TIM:\"\nindex = 1\n";
    const auto counts = [](std::size_t from, std::size_t to) {
        return linesOf(to - from, [from](std::size_t k) { return count(from + k); });
    };
    struct TimeCase {
        std::string name;
        std::string dataTable;
        std::size_t channels;
        std::string content;
        std::optional<double> realTime;
        std::optional<double> liveTime;
    };
    const std::vector<TimeCase> cases = {
        {"a marker and its values after a blank line", dataMarker, 40,
         "DATA\n" + counts(0, 40) + "\nMeasuring time\n600 612\n", 600.0, std::nullopt},
        {"a marker and one value right after the counts", dataMarker, 40,
         "DATA\n" + counts(0, 40) + "Measuring time\n600\n", 600.0, std::nullopt},
        {"a marker and its values among the counts", dataMarker, 40,
         "DATA\n" + counts(0, 20) + "Measuring time\n600 612\n" + counts(20, 40), 600.0, std::nullopt},
        {"a dollar key and its values among rows of counts",
         "layout = \"count-only\"\nstart_value = \"$DATA:\"\n" + measTim, 16,
         "$DATA:\n" + counts(0, 8) + "$MEAS_TIM:\n600 612.3\n" + counts(8, 16), 612.3, 600.0},
        {"a dollar key and its values among pairs", demo + measTim, 32,
         "Channel Counts\n" + pairLines(0, 16) + "$MEAS_TIM:\n600 612.3\n" + pairLines(16, 32), 612.3, 600.0},
        {"a dollar key and its values among pairs from the first line", pairsThroughWords + measTim, 32,
         pairLines(0, 16) + "$MEAS_TIM:\n600 612.3\n" + pairLines(16, 32), 612.3, 600.0},
        {"a label shared with another time among rows of counts",
         countsAfterMarker + "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n", 64,
         "[DATA]\n" + counts(0, 32) + "Real/Live time: 612.3 / 600\n" + counts(32, 64), 612.3, std::nullopt},
        // Where every time is a label's, a line is told from its labels' rarest letters, in either case.
        {"labels in capitals among rows of counts", countsAfterMarker + labels, 64,
         "[DATA]\n" + counts(0, 32) + "REAL TIME: 612.3\n" + counts(32, 48) + "LIVE TIME: 600\n" + counts(48, 64),
         612.3, 600.0},
        {"a label and a marker's values among rows of counts", countsAfterMarker + realLabel + liveMarker, 64,
         "[DATA]\n" + counts(0, 32) + "Real time: 612.3\n" + counts(32, 48) + "$MEAS_TIM:\n600\n" +
             counts(48, 64),
         612.3, 600.0},
        {"a shared label with a clock unit among pairs", demo + labels, 32,
         "Channel Counts\n" + pairLines(0, 16) + "Real/Live time (hh:mm:ss): 00:10:12 / 00:10:00\n" +
             pairLines(16, 32),
         612.0, 600.0},
    };
    for (const TimeCase& c : cases) {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, "") << c.name;
        EXPECT_EQ(outcome.counts, countsOf(c.channels)) << c.name;
        EXPECT_EQ(outcome.realTime, c.realTime) << c.name;
        EXPECT_EQ(outcome.liveTime, c.liveTime) << c.name;
    }
}

// A line that ends the data where data lines go on after it cuts the
// spectrum: the file is refused naming that line, whatever the line is.
TEST_F(SpectrumDataBlockTest, ALineThatEndsDataWhichGoOnIsRefusedNamingIt)
{
    const std::string follow = "Data lines follow the line that ends the data in spectrum file: {} line ";
    std::vector<AmongTheData> cases;
    for (const char* line : {"Note: detector reset", "[continued]", "# detector reset", "-1", "Counts:"}) {
        cases.push_back({line, demo, "Channel Counts\n" + pairLines(0, 512) + line + "\n" + pairLines(512, 1024),
                         follow + "514"});
        cases.push_back({line, pairsFromFirstLine, pairLines(0, 512) + line + "\n" + pairLines(512, 1024),
                         follow + "513"});
    }
    // Early in the data, before the data hold a spectrum's length.
    cases.push_back({"a comment after channel 2", demo,
                     "Channel Counts\n" + pairLines(0, 3) + "# detector reset\n" + pairLines(3, 1024), follow + "5"});
    // Rows that name their channels go on after a title like pairs.
    std::string rows;
    for (std::size_t c = 0; c < 64; c += 8) {
        rows += std::to_string(c) + ":";
        for (std::size_t k = c; k < c + 8; ++k) {
            rows += " " + count(k);
        }
        rows += "\n";
        if (c == 24) {
            rows += "[continued]\n";
        }
    }
    cases.push_back({"a title among rows after their channel", countsFromFirstLine, rows, follow + "5"});
    for (const AmongTheData& c : cases) {
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, c.refusal) << c.name << " with " << c.dataTable;
    }
}

// A data line that something spoils is neither a count of 0 nor a header
// line: the file is refused naming it, in the data and as their first line.
TEST_F(SpectrumDataBlockTest, SpoiledDataLinesAreRefusedNamingTheirLine)
{
    const std::string nul(1, '\0');
    std::vector<AmongTheData> cases;
    const std::vector<std::pair<std::string, std::string>> channelSeven = {
        {"x7 599", "Channel 7 missing"},
        {"O7 599", "Channel 7 missing"},
        {"*7 599", "Channel 7 missing"},
        {"- 7 599", "Channel 7 missing"},
        {"RBS 7 599", "Channel 7 missing"},
        {"Ch 7: 599", "Channel 7 missing"},
        {"Live time: 580 s", "Channel 7 missing"},
        {nul + "7 599", "Invalid number"},
        {"\x1A" "7 599", "Invalid number"},
        {"7 5\x1A" "99", "Invalid number"},
        {"7 599*", "Invalid number"},
    };
    for (const auto& [line, refusal] : channelSeven) {
        for (const std::string& dataTable : {demo, pairsThroughWords}) {
            const std::string start = dataTable == demo ? "Channel Counts\n" : "";
            const std::string lineNumber = dataTable == demo ? "9" : "8";
            cases.push_back({"channel 7 spoiled", dataTable, start + pairLines(0, 7) + line + "\n" + pairLines(8, 64),
                             refusal + " in spectrum file: {} line " + lineNumber});
        }
    }
    for (const char* first : {"0 12*", "0 1.2e"}) {
        cases.push_back({first, demo, "Channel Counts\n" + std::string(first) + "\n" + pairLines(1, 64),
                         "Invalid number in spectrum file: {} line 2"});
    }
    std::string csv = "Channel,Counts\n\"0\",\"1,234\"\n";
    for (std::size_t k = 1; k < 64; ++k) {
        csv += "\"" + std::to_string(k) + "\",\"" + count(k) + "\"\n";
    }
    cases.push_back({"a spreadsheet's first line", "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = "
                     "\"channel\"\nseparator = \"comma\"\n", csv, "Invalid number in spectrum file: {} line 2"});
    // Rows of counts: a count spoiled, a word before a count, a spoiled first row.
    const std::string counts = linesOf(64, [](std::size_t k) { return count(k); });
    cases.push_back({"a NUL byte before a count", countsFromFirstLine, linesOf(64, [&nul](std::size_t k) {
                         return k == 7 ? nul + count(k) : count(k);
                     }), "Invalid number in spectrum file: {} line 8"});
    cases.push_back({"a word before a count", countsFromFirstLine, linesOf(64, [](std::size_t k) {
                         return k == 7 ? "x" + count(k) : count(k);
                     }), "Invalid counts in spectrum file: {} line 8"});
    cases.push_back({"a spoiled first count", countsAfterMarker, "[DATA]\n12*\n" + counts,
                     "Invalid number in spectrum file: {} line 2"});
    for (const AmongTheData& c : cases) {
        std::string shown = c.name;
        for (char& ch : shown) {
            ch = ch == '\0' ? '@' : ch;
        }
        const Outcome outcome = read(c.content, c.dataTable);
        EXPECT_EQ(outcome.refusal, c.refusal) << shown << " with " << c.dataTable;
    }
}

// Two forms of data lines as common, or a second form with a spectrum's
// run of its own among them, are refused naming the line where the form
// changes: neither is known to be the spectrum.
TEST_F(SpectrumDataBlockTest, DataLinesOfTwoFormsAreRefusedWhereTheFormChanges)
{
    const auto energies = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) { return std::to_string(k) + " " + std::to_string(100 + 2 * k) + ".5"; });
    };
    const auto labelled = [](std::size_t lines) {
        return linesOf(lines, [](std::size_t k) { return "Ch " + std::to_string(k) + " = " + count(k); });
    };
    const std::vector<AmongTheData> cases = {
        {"channel and energy, then labelled counts", pairsThroughWords, energies(512) + labelled(512),
         "Data lines change their form in spectrum file: {} line 513"},
        {"labelled counts, then channel and energy", pairsThroughWords, labelled(512) + energies(512),
         "Data lines change their form in spectrum file: {} line 513"},
        {"fewer lines than a spectrum's, as many of each", pairsThroughWords, energies(5) + labelled(5),
         "Data lines change their form in spectrum file: {} line 6"},
    };
    for (const AmongTheData& c : cases) {
        EXPECT_EQ(read(c.content, c.dataTable).refusal, c.refusal) << c.name;
    }
}

// Rows of counts after their channel read alike, whether a colon closes the
// channel or not; a section after the counts is none of them; LF CR line
// ends part lines as any other.
TEST_F(SpectrumDataBlockTest, RowsOfCountsAfterTheirChannelReadLikeTheColonForm)
{
    const auto rows = [](const std::string& afterChannel) {
        std::string text;
        for (std::size_t c = 0; c < 1024; c += 8) {
            text += std::to_string(c) + afterChannel;
            for (std::size_t k = c; k < c + 8; ++k) {
                text += " " + count(k);
            }
            text += "\n";
        }
        return text;
    };
    for (const char* afterChannel : {"", ":"}) {
        const Outcome outcome = read(rows(afterChannel), countsFromFirstLine);
        EXPECT_EQ(outcome.refusal, "") << "'" << afterChannel << "'";
        EXPECT_EQ(outcome.counts, countsOf(1024)) << "'" << afterChannel << "'";
    }
    const std::string counts = linesOf(1024, [](std::size_t k) { return count(k); });
    const Outcome regions = read(counts + "$ROI:\n1\n100 200\n", countsFromFirstLine);
    EXPECT_EQ(regions.refusal, "");
    EXPECT_EQ(regions.counts, countsOf(1024));

    std::string feedsThenReturns = "Channel Counts\n\r";
    for (std::size_t k = 0; k < 64; ++k) {
        feedsThenReturns += std::to_string(k) + " " + count(k) + "\n\r";
    }
    const Outcome lfcr = read(feedsThenReturns + "\n\rSummary\n\r300 400 12345\n\r", blankStop);
    EXPECT_EQ(lfcr.refusal, "");
    EXPECT_EQ(lfcr.counts, countsOf(64));
}

// The definition's own time lines among the data are passed over, among
// rows of counts as among pairs: never a spoiled data line.
TEST_F(SpectrumDataBlockTest, TheDefinitionsTimeLinesAmongTheDataArePassedOver)
{
    const std::string times = "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n"
                              "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n";
    const std::string timeLines = "Real time: 612.3 s\nLive time: 600 s\n";
    const auto rows = [](std::size_t from, std::size_t to, std::size_t perRow) {
        std::string text;
        for (std::size_t c = from; c < to; c += perRow) {
            for (std::size_t k = c; k < c + perRow; ++k) {
                text += (k == c ? "" : " ") + count(k);
            }
            text += "\n";
        }
        return text;
    };
    const std::string countsThroughWords = countsAfterMarker + "stop_on_non_numeric = false\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"between rows of one count", "[DATA]\n" + rows(0, 2, 1) + timeLines + rows(2, 64, 1)},
        {"between rows of eight counts", "[DATA]\n" + rows(0, 32, 8) + timeLines + rows(32, 64, 8)},
        {"right after the start line", "[DATA]\n" + timeLines + rows(0, 64, 1)},
        {"among rows from the first line", rows(0, 32, 1) + timeLines + rows(32, 64, 1)},
    };
    for (const auto& [name, content] : cases) {
        const std::string definition =
            (content.compare(0, 6, "[DATA]") == 0 ? countsThroughWords : countsFromFirstLine) + times;
        const Outcome outcome = read(content, definition);
        EXPECT_EQ(outcome.refusal, "") << name;
        EXPECT_EQ(outcome.counts, countsOf(64)) << name;
        EXPECT_EQ(outcome.realTime, std::optional<double>(612.3)) << name;
        EXPECT_EQ(outcome.liveTime, std::optional<double>(600.0)) << name;
    }
    const Outcome pairs = read(pairLines(0, 32) + timeLines + pairLines(32, 64), pairsThroughWords + times);
    EXPECT_EQ(pairs.refusal, "");
    EXPECT_EQ(pairs.counts, countsOf(64));
    // A line that is no time line of the definition stays what it is: a spoiled row.
    EXPECT_EQ(read("[DATA]\n" + rows(0, 2, 1) + "Dead time: 2 %\n" + rows(2, 64, 1), countsThroughWords + times).refusal,
              "Invalid counts in spectrum file: {} line 4");
}

// Under a separator that is a character, every separator parts a column:
// an empty cell of a column read refuses its line, whichever column it
// stands in; one in a column not read is no fault.
TEST_F(SpectrumDataBlockTest, AnEmptyCellOfAColumnReadIsRefusedNamingItsLine)
{
    for (const auto& [name, separator] : std::vector<std::pair<std::string, std::string>>{
             {"comma", ","}, {"semicolon", ";"}, {"tab", "\t"}}) {
        const std::string definition = "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel\"\n"
                                       "separator = \"" + name + "\"\n";
        for (std::size_t empty = 0; empty < 3; ++empty) {
            for (const bool quoted : {false, true}) {
                std::string content = "Channel" + separator + "Det1" + separator + "Det2\n";
                for (std::size_t k = 0; k < 32; ++k) {
                    std::string cells[3] = {std::to_string(k), count(k), std::to_string(500 + k)};
                    if (k == 9) {
                        cells[empty] = quoted ? "\"\"" : "";
                    }
                    content += cells[0] + separator + cells[1] + separator + cells[2] + "\n";
                }
                const Outcome outcome = read(content, definition);
                const std::string shown = name + ", empty column " + std::to_string(empty) + (quoted ? ", quoted" : "");
                if (empty == 2) {
                    EXPECT_EQ(outcome.refusal, "") << shown;
                    EXPECT_EQ(outcome.counts, countsOf(32)) << shown;
                } else {
                    EXPECT_EQ(outcome.refusal, "Empty cell in column " + std::to_string(empty) +
                                                   " in spectrum file: {} line 11")
                        << shown;
                }
            }
        }
    }
}

// A comment on the first row of counts is refused naming its line: the
// counts are never moved down a channel.
TEST_F(SpectrumDataBlockTest, ACommentOnTheFirstRowOfCountsIsRefused)
{
    const std::string markers = "layout = \"count-only\"\nstart_value = \"<<DATA>>\"\nend_marker = \"<<END>>\"\n";
    for (const char* first : {"12 ; peak", "12 counts", "12 # Ch0"}) {
        const Outcome outcome = read(std::string("<<DATA>>\n") + first + "\n13\n14\n15\n<<END>>\n", markers);
        EXPECT_EQ(outcome.refusal, "Invalid counts in spectrum file: {} line 2") << first;
        const Outcome middle = read(std::string("<<DATA>>\n12\n") + first + "\n14\n15\n<<END>>\n", markers);
        EXPECT_EQ(middle.refusal, "Invalid counts in spectrum file: {} line 3") << first;
    }
    // Right before the rows after header lines, or in a file read from its first line, a count
    // with a comment after it is a first row too.
    for (const char* first : {"12 ; peak", "12 # Ch0", "12 // Ch0"}) {
        const Outcome afterHeader =
            read(std::string("<<DATA>>\nDetector 1\n") + first + "\n13\n14\n15\n<<END>>\n", markers);
        EXPECT_EQ(afterHeader.refusal, "Invalid counts in spectrum file: {} line 3") << first;
        const Outcome fromFirstLine = read(std::string(first) + "\n" + linesOf(32, [](std::size_t k) { return count(k); }),
                                           countsFromFirstLine);
        EXPECT_EQ(fromFirstLine.refusal, "Invalid counts in spectrum file: {} line 1") << first;
    }
    const Outcome plain = read("<<DATA>>\n12\n13\n14\n15\n<<END>>\n", markers);
    EXPECT_EQ(plain.counts, (std::vector<double>{12, 13, 14, 15}));
}

// Rows of `perRow` counts for channels [from, to).
std::string countRows(std::size_t from, std::size_t to, std::size_t perRow)
{
    std::string text;
    for (std::size_t k = from; k < to; ++k) {
        text += count(k) + (k + 1 == to || (k + 1 - from) % perRow == 0 ? "\n" : " ");
    }
    return text;
}

// `lines` lines of a channel and its energy ("3 106.5"), as an energy calibration lists them.
std::string energyPairs(std::size_t lines)
{
    return linesOf(lines, [](std::size_t k) { return std::to_string(k) + " " + std::to_string(100 + 2 * k) + ".5"; });
}

// The energies of such a table, read as counts.
std::vector<double> energiesOf(std::size_t lines)
{
    std::vector<double> energies;
    for (std::size_t k = 0; k < lines; ++k) {
        energies.push_back(100.5 + 2.0 * static_cast<double>(k));
    }
    return energies;
}

const std::string follow = "Data lines follow the line that ends the data in spectrum file: {} line ";
const std::string pairsBetweenMarkers =
    "layout = \"pairs\"\nstart_mode = \"marker\"\nstart_value = \"DATA\"\nend_marker = \"END\"\n";

// A block shorter than a spectrum (16 channels) never holds the data while
// one of a spectrum's length follows it, whatever the start: it is a table.
// Where only short blocks stand, the first holds them, unless a later one is
// four times as long; where the data go on from a short block across the
// line that parts them, they are cut in two, and refused naming that line.
TEST_F(SpectrumDataBlockTest, BlocksShorterThanASpectrumGiveWayToOneAfterThem)
{
    const std::string dataMarker = "layout = \"count-only\"\nstart_value = \"DATA\"\n";
    const std::string countsLabel = "layout = \"count-only\"\nstart_mode = \"label\"\nstart_value = \"Counts\"\n";
    const std::vector<ReadCase> cases = {
        {"a count, a title word, two rows of eight", countsFromFirstLineStopping, "1\nSpectrum\n" + countRows(0, 16, 8),
         countsOf(16)},
        {"a count, a title word, two rows of eight after a start marker", dataMarker,
         "DATA\n1\nSpectrum\n" + countRows(0, 16, 8), countsOf(16)},
        {"three counts, a title word, two rows of eight after a start label", countsLabel,
         "Counts\n1 2 3\nSpectrum\n" + countRows(0, 16, 8), countsOf(16)},
        {"three rows of four, a title, 64 counts", countsFromFirstLineStopping,
         "1 2 3 4\n5 6 7 8\n9 10 11 12\n[Spectrum]\n" + countRows(0, 64, 1), countsOf(64)},
        {"a row of eight, a title, two rows of eight", countsFromFirstLineStopping,
         "1 2 3 4 5 6 7 8\n[Spectrum]\n" + countRows(0, 16, 8), countsOf(16)},
        // A line with a digit right before a row stands for one line of one channel, not for a row.
        {"a numbered line, a row of eight, a title, 32 counts after a start marker", dataMarker,
         "DATA\nTable 1\n1 2 3 4 5 6 7 8\n[Spectrum]\n" + countRows(0, 32, 1), countsOf(32)},
        // Rows of bare counts as long as the last after a line without numbers go on with them.
        {"a row of eight, a title word, two rows of eight", countsFromFirstLineStopping,
         "1 2 3 4 5 6 7 8\nSpectrum\n" + countRows(0, 16, 8), {}, follow + "2"},
        {"eight energies, a title word, 16 pairs", pairsFromFirstLine, energyPairs(8) + "Spectrum\n" + pairLines(0, 16),
         countsOf(16)},
        {"eight energies, a title, 16 pairs, nothing ending the data", pairsThroughWords,
         energyPairs(8) + "[Spectrum]\n" + pairLines(0, 16), countsOf(16)},
        {"eight energies after the start label", demo, "Channel Counts\n" + energyPairs(8) + "[Spectrum]\n" +
                                                           pairLines(0, 16), countsOf(16)},
        {"eight energies after the start label, a blank line after them", blankStop,
         "Channel Counts\n" + energyPairs(8) + "\n" + pairLines(0, 16) + "\n", countsOf(16)},
        {"fifteen energies after the start marker, the end marker after them", pairsBetweenMarkers,
         "DATA\n" + energyPairs(15) + "END\n" + pairLines(0, 16) + "END\n", countsOf(16)},
        // Only blocks shorter than a spectrum.
        {"four counts, a title, a row of eight", countsFromFirstLineStopping, "1 2 3 4\n[Spectrum]\n" + countRows(0, 8, 8),
         {1.0, 2.0, 3.0, 4.0}},
        {"two counts, a title, eight rows of one", countsFromFirstLineStopping, "1 2\n[Spectrum]\n" + countRows(0, 8, 1),
         countsOf(8)},
        // The data go on from the short block.
        {"eight pairs, a title word, the pairs after them", pairsFromFirstLine,
         pairLines(0, 8) + "Note\n" + pairLines(8, 24), {}, follow + "9"},
        {"eight pairs, the end marker, the pairs after them", pairsBetweenMarkers,
         "DATA\n" + pairLines(0, 8) + "END\n" + pairLines(8, 24) + "END\n", {}, follow + "10"},
        {"eight pairs, a blank line, the pairs after them", blankStop,
         "Channel Counts\n" + pairLines(0, 8) + "\n" + pairLines(8, 24) + "\n", {}, follow + "10"},
    };
    for (const ReadCase& c : cases) {
        expectRead(c);
    }
}

// Where the data start at the first line, no line names them: a later block
// four times as long, in channels and in lines, than the first one of a
// spectrum's length makes that one a header table, whichever end rule parts
// them. One just under four times as long competes with nothing where an
// end rule ended the first; where none did, the two are refused naming
// both. A start label keeps its authority: the first spectrum after it.
TEST_F(SpectrumDataBlockTest, HeaderTablesGiveWayToDataFourTimesAsLongUnderEveryEndRule)
{
    struct Parting {
        std::string name;
        std::string dataTable;
        std::string line;
        bool endRule;  // one of the definition's end rules ends the table
    };
    const std::vector<Parting> partings = {
        {"the defaults, a title word", pairsFromFirstLine, "Spectrum\n", true},
        {"the defaults, a title", pairsFromFirstLine, "[Spectrum]\n", true},
        {"a title, nothing ending the data", pairsThroughWords, "[Spectrum]\n", false},
        {"a blank line the definition stops on", pairsThroughWords + "stop_on_blank = true\n", "\n", true},
        {"the end marker", pairsThroughWords + "end_marker = \"END\"\n", "END\n", true},
    };
    const std::string open = "Two blocks of data lines could each be the spectrum in spectrum file: {} line 1 and line ";
    std::vector<ReadCase> cases;
    for (const std::size_t lines : {16, 20, 40, 60}) {
        const std::string table = std::to_string(lines) + " energies, ";
        for (const bool over : {false, true}) {
            const std::size_t data = over ? 4 * lines : 4 * lines - 1;
            const std::string size = std::to_string(data) + " pairs";
            for (const Parting& parting : partings) {
                ReadCase c{table + parting.name + ", " + size, parting.dataTable,
                           energyPairs(lines) + parting.line + pairLines(0, data), {}};
                if (over) {
                    c.counts = countsOf(data);
                } else if (parting.endRule) {
                    c.counts = energiesOf(lines);
                } else {
                    c.refusal = open + std::to_string(lines + 2);
                }
                cases.push_back(c);
            }
            cases.push_back({table + "the start label between them, " + size, demo,
                             energyPairs(lines) + "Channel Counts\n" + pairLines(0, data), countsOf(data)});
            cases.push_back({table + "after the start label, " + size, demo,
                             "Channel Counts\n" + energyPairs(lines) + "[Spectrum]\n" + pairLines(0, data),
                             energiesOf(lines)});
            // Sums, a line each, before rows of one count, under the defaults and where nothing ends the data.
            const std::string sums = linesOf(lines, [](std::size_t k) { return std::to_string(1000 + 37 * k); });
            std::vector<double> sumCounts;
            for (std::size_t k = 0; k < lines; ++k) {
                sumCounts.push_back(static_cast<double>(1000 + 37 * k));
            }
            cases.push_back({std::to_string(lines) + " sums, a title, " + std::to_string(data) + " counts",
                             countsFromFirstLineStopping, sums + "[Spectrum]\n" + countRows(0, data, 1),
                             over ? countsOf(data) : sumCounts});
            cases.push_back({std::to_string(lines) + " sums, a title, " + std::to_string(data) +
                                 " counts, nothing ending the data",
                             countsFromFirstLine, sums + "[Spectrum]\n" + countRows(0, data, 1),
                             over ? countsOf(data) : std::vector<double>{},
                             over ? "" : open + std::to_string(lines + 2)});
        }
    }
    // An energy calibration of 16 pairs, a title word and 4,096 pairs under the defaults.
    cases.push_back({"16 energies, a title word, 4,096 pairs", pairsFromFirstLine,
                     energyPairs(16) + "Spectrum\n" + pairLines(0, 4096), countsOf(4096)});
    for (const ReadCase& c : cases) {
        expectRead(c);
    }
}

// A data line whose number is written wrongly is never dropped: it is
// refused naming its line, as the first data line, in the middle of the
// data or as the last, among rows of counts as among pairs. Lines with
// words beside their numbers, and dates, stay header or footer.
TEST_F(SpectrumDataBlockTest, DataLinesWrittenWronglyAreRefusedWhereverTheyStand)
{
    const std::vector<std::string> writings = {
        "5#", "1e3.5", "5..0", "5e", "1'000", "1_000", "1.0D3", "\xE2\x88\x92" "5", "--5", "+-5", "\xEF\xBC\x95",
    };
    struct Form {
        std::string name;
        std::string dataTable;
        std::string start;    // the lines before the data
        std::size_t perLine;  // counts a row; 0 for pairs
        bool labelled;
    };
    const std::vector<Form> forms = {
        {"rows of eight after a start marker", "layout = \"count-only\"\nstart_value = \"DATA\"\n", "DATA\n", 8, false},
        {"rows of one from the first line", countsFromFirstLineStopping, "", 1, false},
        {"pairs after the start label", demo, "Channel Counts\n", 0, false},
        {"pairs from the first line", pairsFromFirstLine, "", 0, false},
        {"labelled pairs", pairsThroughWords, "", 0, true},
    };
    const std::size_t channels = 32;
    std::vector<AmongTheData> cases;
    for (const Form& form : forms) {
        const std::size_t lines = form.perLine == 0 ? channels : channels / form.perLine;
        const std::size_t startLines = form.start.empty() ? 0 : 1;
        // The first count of the first line, the last of a middle one and of the last.
        const std::size_t perLine = std::max<std::size_t>(form.perLine, 1);
        for (const std::size_t line : {std::size_t{0}, lines / 2, lines - 1}) {
            const std::size_t marked = line == 0 ? 0 : (line + 1) * perLine - 1;
            for (const std::string& writing : writings) {
                std::string content = form.start;
                for (std::size_t l = 0; l < lines; ++l) {
                    std::string text;
                    for (std::size_t k = l * perLine; k < (l + 1) * perLine; ++k) {
                        text += (text.empty() ? "" : " ") + (k == marked ? writing : count(k));
                    }
                    content += (form.perLine != 0 ? text
                                : form.labelled ? "Ch: " + std::to_string(l) + " Counts: " + text
                                                : std::to_string(l) + " " + text) +
                               "\n";
                }
                cases.push_back({"", form.dataTable, content,
                                 "Invalid number in spectrum file: {} line " + std::to_string(startLines + line + 1)});
            }
        }
    }
    // A channel written wrongly, first or last.
    cases.push_back({"", pairsFromFirstLine, "--0 " + count(0) + "\n" + pairLines(1, 32),
                     "Invalid number in spectrum file: {} line 1"});
    cases.push_back({"", pairsFromFirstLine, pairLines(0, 31) + "--31 " + count(31) + "\n",
                     "Invalid number in spectrum file: {} line 32"});
    for (const AmongTheData& c : cases) {
        EXPECT_EQ(read(c.content, c.dataTable).refusal, c.refusal) << c.content;
    }
    // No data lines: words beside numbers, dates and times.
    const std::string dataMarker = "layout = \"count-only\"\nstart_value = \"DATA\"\n";
    const std::vector<ReadCase> footers = {
        {"a total after rows", dataMarker, "DATA\n" + countRows(0, 32, 8) + "12345 total counts\n", countsOf(32)},
        {"a date after rows", dataMarker, "DATA\n" + countRows(0, 32, 8) + "2026-12-01 10:00:00\n", countsOf(32)},
        {"a date before rows", dataMarker, "DATA\n2026-12-01 10:00:00\n" + countRows(0, 32, 1), countsOf(32)},
        {"a label before a mark after pairs", pairsFromFirstLine, pairLines(0, 32) + "Total: 5#\n", countsOf(32)},
        {"dashes after pairs", pairsThroughWords, pairLines(0, 32) + "-- end of data --\n", countsOf(32)},
        {"two times after pairs", pairsThroughWords, pairLines(0, 32) + "10:42 12:00\n", countsOf(32)},
    };
    for (const ReadCase& c : footers) {
        expectRead(c);
    }
    // A time is a number by the same rule: one written wrongly is refused naming its line.
    const std::string liveTime = "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n";
    for (const std::string& writing : {std::string("\xE2\x88\x92" "600"), std::string("--600"),
                                       std::string("\xEF\xBC\x96\xEF\xBC\x90\xEF\xBC\x90")}) {
        EXPECT_EQ(read("Live time: " + writing + " s\n" + pairLines(0, 32), pairsFromFirstLine + liveTime).refusal,
                  "Invalid time in spectrum file: {} line 1")
            << writing;
    }
}

// The end marker and a blank line the definition stops on end the data as
// any line that ends data: where the data go on after them, right at the
// channel they stopped before, the file is refused naming that line, not
// half read. Where they do not (a table, a channel further on, a section, or
// bare counts, which show no channel) the data end there.
TEST_F(SpectrumDataBlockTest, DataThatGoOnAfterTheEndMarkerOrABlankLineAreRefusedNamingIt)
{
    const std::string blankFromFirstLine = pairsFromFirstLine + "stop_on_blank = true\n";
    const std::string markerFromFirstLine = pairsThroughWords + "end_marker = \"END\"\n";
    const std::string rowsAfterChannel = linesOf(4, [](std::size_t r) {
        std::string row = std::to_string(8 * r) + ":";
        for (std::size_t k = 8 * r; k < 8 * r + 8; ++k) {
            row += " " + count(k);
        }
        return r == 1 ? row + "\n" : row;
    });
    const std::vector<ReadCase> cases = {
        {"a blank line between channels 15 and 16", blankFromFirstLine, pairLines(0, 16) + "\n" + pairLines(16, 32), {},
         follow + "17"},
        {"a blank line after the start label", blankStop, "Channel Counts\n" + pairLines(0, 16) + "\n" +
                                                              pairLines(16, 32), {}, follow + "18"},
        {"two blank lines", blankStop, "Channel Counts\n" + pairLines(0, 16) + "\n\n" + pairLines(16, 32), {},
         follow + "18"},
        {"a line of white space", blankStop, "Channel Counts\n" + pairLines(0, 16) + " \t \n" + pairLines(16, 32), {},
         follow + "18"},
        {"the end marker between channels 15 and 16", pairsBetweenMarkers,
         "DATA\n" + pairLines(0, 16) + "END\n" + pairLines(16, 32) + "END\n", {}, follow + "18"},
        {"the end marker from the first line", markerFromFirstLine, pairLines(0, 16) + "END\n" + pairLines(16, 32), {},
         follow + "17"},
        {"the end marker and a comment", pairsBetweenMarkers,
         "DATA\n" + pairLines(0, 16) + "END\n# detector reset\n" + pairLines(16, 32) + "END\n", {}, follow + "18"},
        {"rows after their channel, a blank line among them", countsFromFirstLine + "stop_on_blank = true\n",
         rowsAfterChannel, {}, follow + "3"},
        // Where the data do not go on.
        {"a blank line, then a table from channel 0", blankStop,
         "Channel Counts\n" + pairLines(0, 16) + "\n" + energyPairs(16), countsOf(16)},
        {"the end marker, then pairs that pass a channel over", pairsBetweenMarkers,
         "DATA\n" + pairLines(0, 16) + "END\n" + pairLines(17, 32), countsOf(16)},
        {"the end marker, then a section", pairsBetweenMarkers,
         "DATA\n" + pairLines(0, 16) + "END\n[Calibration]\n" + pairLines(16, 32), countsOf(16)},
        {"bare counts, the end marker, a total",
         "layout = \"count-only\"\nstart_value = \"DATA\"\nend_marker = \"END\"\n",
         "DATA\n" + countRows(0, 16, 1) + "END\n12345\n", countsOf(16)},
        {"bare counts, a blank line, more counts", countsAfterMarker + "stop_on_blank = true\n",
         "[DATA]\n" + countRows(0, 16, 1) + "\n" + countRows(16, 32, 1), countsOf(16)},
    };
    for (const ReadCase& c : cases) {
        expectRead(c);
    }
}

} // namespace
} // namespace dorvane

/*
 * Tests SpectrumReader::readWithDefinition by writing each spectrum text to a file and reading it
 * with a TOML definition parsed from a string. The fixture gives every test its own temporary
 * folder and removes it afterwards. Its helpers `read` and `readError` turn file text plus
 * definition text into either the read SpectrumData or the message of the SpectrumReadError
 * thrown. Most tests are tables of cases run in a loop. Expected messages hold "{}" where the
 * file's path goes, and the loop replaces it before comparing, so each message must contain "{}"
 * exactly where the path belongs.
 */
#include "core/SpectrumReader.h"

#include "core/SpectrumReadError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Fixture shared by every TEST_F below. It builds a fresh folder in SetUp and deletes it in
// TearDown, so files written by one test are never seen by another.
class SpectrumReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static and atomic, so it is shared by all fixture instances in the
        // process and goes up once per SetUp. Combined with the process id, it gives two tests in
        // one run different folders, and two test processes running at once different folders as
        // well.
        static std::atomic<int> counter{0};
        // Example: process 4242 running its third test gets "dorvane_spectrum_reader_4242_2" under
        // the system temporary directory.
        dir_ = fs::temp_directory_path() /
               ("dorvane_spectrum_reader_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // create_directories throws if the folder cannot be made, which fails the test in SetUp
        // before any file is written.
        fs::create_directories(dir_);
    }

    // Runs even when a test fails, so a failed case leaves no folder behind.
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload reports failure through `ignored` instead of throwing, so a
        // leftover FIFO or link in the folder cannot turn cleanup into an exception. remove_all
        // deletes a symbolic link itself, not the device it points to.
        fs::remove_all(dir_, ignored);
    }

    // Written in binary mode so that CR LF line ends reach the reader as they stand.
    std::string writeFile(const std::string& content, const std::string& name = "spectrum.txt")
    {
        // Every call with the default name overwrites "spectrum.txt" in the test's folder. Tests
        // that loop over cases therefore read a new file each time, and rebuild the expected path
        // from dir_ / "spectrum.txt".
        const fs::path path = dir_ / name;
        // The stream is closed when `out` goes out of scope at the end of the function, so the
        // file is complete before the path is returned and read.
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path.string();
    }

    // Parses the definition text, writes the content, and reads it in one call; any
    // SpectrumReadError propagates to the test.
    SpectrumData read(const std::string& content, const std::string& definitionToml)
    {
        const toml::table definition = toml::parse(definitionToml);
        return SpectrumReader::readWithDefinition(writeFile(content), definition);
    }

    // Returns the reader's message, or the literal "no error" when the read succeeds. An EXPECT_EQ
    // against a message then fails showing "no error" instead of reporting a missing exception.
    // Exceptions of other types are not caught and fail the test.
    std::string readError(const std::string& content, const std::string& definitionToml)
    {
        try {
            read(content, definitionToml);
        } catch (const SpectrumReadError& error) {
            return error.what();
        }
        return "no error";
    }

    // Set by SetUp; tests use it to build paths that appear in expected messages.
    fs::path dir_;
};

// The definition the desktop program offers as a template for new formats.
const char* const templateDefinition = R"(
id = "my_format"
name = "My format"
version = "1"
description = "Two columns after a header"

[data]
layout = "pairs"
start_mode = "label"
start_value = "channel counts"
separator = "whitespace"
channel_column = 0
counts_column = 1
stop_on_blank = false
stop_on_non_numeric = true
end_marker = ""

[time.real]
source = "line_label"
label = "Real time"
unit = "s"

[time.live]
source = "line_label"
label = "Live time"
unit = "s"
)";

// The header lines before "Channel Counts" are not data; they are only searched for the two time
// labels. The start label "channel counts" matches the file's "Channel Counts" regardless of case.
TEST_F(SpectrumReaderTest, TemplateDefinitionReadsCountsAndTimesFromHeader)
{
    const SpectrumData data = read("Detector A\n"
                                   "Real time: 120.5 s\n"
                                   "Live time: 118 s\n"
                                   "Channel Counts\n"
                                   "0 12\n"
                                   "1 15\n",
                                   templateDefinition);
    // Counts are indexed by channel: channel 0 holds 12, channel 1 holds 15.
    EXPECT_THAT(data.counts, ElementsAre(12.0, 15.0));
    ASSERT_TRUE(data.realTime.has_value());
    EXPECT_DOUBLE_EQ(*data.realTime, 120.5);
    ASSERT_TRUE(data.liveTime.has_value());
    EXPECT_DOUBLE_EQ(*data.liveTime, 118.0);
}

// All four spellings select the same pairs layout, so layout names are compared without regard to
// case and "channel-count-pairs" is a second name for "pairs".
TEST_F(SpectrumReaderTest, LayoutNamesAreCaseInsensitiveAndPairsHaveTwoNames)
{
    // Each spelling reads "0 4" and "1 6" as channel 0 with 4 and channel 1 with 6.
    for (const char* layout : {"pairs", "channel-count-pairs", "PAIRS", "Channel-Count-Pairs"}) {
        const SpectrumData data =
            read("0 4\n1 6\n", std::string("[data]\nlayout = \"") + layout + "\"\n");
        EXPECT_THAT(data.counts, ElementsAre(4.0, 6.0)) << layout;
    }
    // count-only normally waits for a start marker (see StartModes). With start_mode "immediate",
    // the first line is already data, and the numbers 4 and 6 fill channels 0 and 1 in order.
    const SpectrumData countOnly = read("4\n6\n", "[data]\nlayout = \"COUNT-ONLY\"\nstart_mode = \"immediate\"\n");
    EXPECT_THAT(countOnly.counts, ElementsAre(4.0, 6.0));
}

// Definition problems are reported before the spectrum is interpreted. The layout name appears in
// the message after being lowered in case.
TEST_F(SpectrumReaderTest, DefinitionErrors)
{
    // No [data] key at all and a [data] key that is not a table give the same message.
    EXPECT_EQ(readError("0 1\n", "id = \"x\"\n"), "Parser definition missing [data] table.");
    EXPECT_EQ(readError("0 1\n", "data = 5\n"), "Parser definition missing [data] table.");
    // A [data] table without layout, or with a layout that is not a string, is reported with
    // nothing after the colon.
    EXPECT_EQ(readError("0 1\n", "[data]\nseparator = \"tab\"\n"), "Unsupported parser definition data.layout: ");
    EXPECT_EQ(readError("0 1\n", "[data]\nlayout = 3\n"), "Unsupported parser definition data.layout: ");
    // "Histogram" comes back as "histogram", so the name is lowered before lookup and the lowered
    // form is what the message shows.
    EXPECT_EQ(readError("0 1\n", "[data]\nlayout = \"Histogram\"\n"),
              "Unsupported parser definition data.layout: histogram");
}

// Every failure to open or accept the file names the path it was given, including for paths that
// exist but are not regular files.
TEST_F(SpectrumReaderTest, FileErrorsNameThePath)
{
    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");
    const std::string missing = (dir_ / "missing.txt").string();
    // The path does not exist inside the fresh folder, so opening it must fail.
    try {
        SpectrumReader::readWithDefinition(missing, definition);
        FAIL() << "no error";
    } catch (const SpectrumReadError& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to open spectrum file: " + missing);
    }

    // A folder must not pass as an empty spectrum; a FIFO (or a link to a
    // device) would block the reading worker or never end.
    const std::string folder = (dir_ / "folder").string();
    // An empty folder would otherwise risk being read as a file with no lines.
    fs::create_directories(folder);
    const std::string fifo = (dir_ / "spectrum.fifo").string();
    // Mode 0600 lets only the owner read and write the FIFO. The ASSERT stops the test if the file
    // system cannot make one, because the later cases depend on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string deviceLink = (dir_ / "device.txt").string();
    // The link's target is a character device, so the reader must look through the link to what it
    // names.
    fs::create_symlink("/dev/zero", deviceLink);
    // A folder has its own message. Both the FIFO and the link to a device get "Not a regular
    // file", and the message names the path as given, not the link's target.
    const std::pair<std::string, std::string> cases[] = {
        {folder, "A folder, not a file: " + folder},
        {fifo, "Not a regular file: " + fifo},
        {deviceLink, "Not a regular file: " + deviceLink},
    };
    for (const auto& [path, message] : cases) {
        try {
            SpectrumReader::readWithDefinition(path, definition);
            // ADD_FAILURE, unlike FAIL, does not return from the test, so the loop goes on to
            // check the remaining paths.
            ADD_FAILURE() << "no error for " << path;
        } catch (const SpectrumReadError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// The size bound is checked against the file's size on disk; the file holds "0 1" and then zeros
// up to one byte past SpectrumReader::maxFileBytes.
TEST_F(SpectrumReaderTest, FileAboveTheSizeBoundIsRefused)
{
    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");
    // A sparse file: its size costs no disk space.
    const std::string path = writeFile("0 1\n", "huge.txt");
    // resize_file extends the file without writing, which keeps this test fast and small on disk.
    fs::resize_file(path, SpectrumReader::maxFileBytes + 1);
    try {
        SpectrumReader::readWithDefinition(path, definition);
        FAIL() << "no error";
    } catch (const SpectrumReadError& error) {
        // The message spells the bound as "256 MiB" while the file size comes from maxFileBytes,
        // so changing that constant means changing this expected text too.
        EXPECT_EQ(std::string(error.what()), "Spectrum file larger than 256 MiB: " + path);
    }
}

// Code above the reader can catch its errors as CoreError or as std::runtime_error; both checks
// use a missing file so that the open error is the one thrown.
TEST_F(SpectrumReaderTest, ErrorsAreCoreErrors)
{
    const toml::table definition = toml::parse("[data]\nlayout = \"pairs\"\n");
    EXPECT_THROW(SpectrumReader::readWithDefinition((dir_ / "missing.txt").string(), definition), CoreError);
    EXPECT_THROW(SpectrumReader::readWithDefinition((dir_ / "missing.txt").string(), definition), std::runtime_error);
}

// Pairs set counts by channel number, in any line order, and the vector grows to the highest
// channel plus one with unnamed channels at zero. Example: "5 10" and "2 7" give six entries,
// channel 2 holding 7 and channel 5 holding 10.
TEST_F(SpectrumReaderTest, PairsFillGapsAndTruncateChannels)
{
    EXPECT_THAT(read("5 10\n2 7\n", "[data]\nlayout = \"pairs\"\n").counts,
                ElementsAre(0.0, 0.0, 7.0, 0.0, 0.0, 10.0));
    // A fractional channel is cut toward zero, 2.9 becoming channel 2, while the count keeps its
    // fraction 4.5.
    EXPECT_THAT(read("2.9 4.5\n", "[data]\nlayout = \"pairs\"\n").counts, ElementsAre(0.0, 0.0, 4.5));
}

TEST_F(SpectrumReaderTest, PairsUseConfiguredColumnsOfPlainOrLabelledLines)
{
    // Columns count from 0. In "7 2 8 33", column 1 is 2 and column 3 is 33, so channel 2 gets 33.
    const std::string definition = "[data]\nlayout = \"pairs\"\nchannel_column = 1\ncounts_column = 3\n";
    EXPECT_THAT(read("7 2 8 33\n", definition).counts, ElementsAre(0.0, 0.0, 33.0));
    // In a line that begins with a word, words are not fields that count:
    // "Ch: 12 Counts: 340" has numeric fields 12 and 340, with or without colons.
    struct Labelled {
        // A labelled line to read on its own.
        std::string line;
        // A second line of the same words, so that two successive lines share the labelled form.
        std::string next;
        // A labelled line whose words differ from `line`, so it is not of the same form.
        std::string otherWords;
    };
    // In labelled lines only the numbers are columns: "x 8 y 1 z 5 w 44" has numeric fields 8, 1,
    // 5 and 44, so column 1 is 1 and column 3 is 44. The same holds when each word carries a
    // colon.
    for (const Labelled& l : {Labelled{"x 8 y 1 z 5 w 44\n", "x 9 y 3 z 7 w 12\n", "u 9 v 4 z 7 w 13\n"},
                              Labelled{"x: 8 y: 1 z: 5 w: 44\n", "x: 9 y: 3 z: 7 w: 12\n", "u: 9 v: 4 z: 7 w: 13\n"}}) {
        // SCOPED_TRACE tags each failure with the line under test, so both forms can be told apart
        // in the output.
        SCOPED_TRACE(l.line);
        // A lone labelled line is data when nothing else competes: channel 1 gets 44.
        EXPECT_THAT(read(l.line, definition).counts, ElementsAre(0.0, 44.0));
        // The data have the form that two successive lines first share: a
        // lone line of the other form is a header.
        EXPECT_THAT(read(l.line + "7 2 8 33\n9 3 7 12\n", definition).counts, ElementsAre(0.0, 0.0, 33.0, 12.0));
        // Here the two labelled lines are the first pair, so the plain line above them is header.
        // The labelled lines give channel 1 the count 44 and channel 3 the count 12.
        EXPECT_THAT(read("7 2 8 33\n" + l.line + l.next, definition).counts, ElementsAre(0.0, 44.0, 0.0, 12.0));
        // Labelled lines of other words are no data lines of that form.
        EXPECT_THAT(read(l.line + l.next + l.otherWords, definition).counts, ElementsAre(0.0, 44.0, 0.0, 12.0));
    }
    // With stop_on_non_numeric false, a single labelled line reads from the first line: numeric
    // fields 2 and 340 give channel 2 the count 340.
    EXPECT_THAT(read("Ch: 2 Counts: 340\n", "[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\n").counts,
                ElementsAre(0.0, 0.0, 340.0));
    // Lines without a number where the channel stands, and negative columns, are ignored.
    EXPECT_THAT(read("7\nx 2 7\n", definition).counts, IsEmpty());
    // A negative counts column matches no field on any line; the result is an empty spectrum, not
    // an error.
    EXPECT_THAT(read("1 5\n", "[data]\nlayout = \"pairs\"\ncounts_column = -1\n").counts, IsEmpty());
    // A line that names its channel in the channel column but has no count is corrupt.
    EXPECT_THAT(readError("1 5 6\n", definition), ::testing::HasSubstr("Invalid counts in spectrum file: "));
}

// One line read under one separator setting, with the counts it must give.
struct SeparatorCase {
    // The separator name placed verbatim in the definition.
    const char* separator;
    // A single data line; the loop adds the newline.
    const char* line;
    // Expected counts by channel; empty in the table of lines that must fail.
    std::vector<double> counts;
};

// Each separator name chooses how a line is split into columns. Names are compared without regard
// to case, and a name the reader does not know falls back to splitting at white space.
TEST_F(SpectrumReaderTest, SeparatorsSplitFieldsAsConfigured)
{
    // Examples: "1   5\t 2" split at white space gives channel 1 with 5; " 1 \t 5 " split at the
    // tab gives cells trimmed to 1 and 5; "1, 2.5e1" split at the comma gives channel 1 with 25.
    const std::vector<SeparatorCase> cases = {
        {"whitespace", "1   5\t 2", {0.0, 5.0}},
        {"TAB", " 1 \t 5 ", {0.0, 5.0}},
        {"comma", "1, 2.5e1", {0.0, 25.0}},
        {"semicolon", "1;5", {0.0, 5.0}},
        // Anything unknown splits at white space.
        {"pipe", "1 5", {0.0, 5.0}},
    };
    // Every case reads a single line, so each is written as its own file and read from the first
    // line on.
    for (const SeparatorCase& c : cases) {
        // stop_on_non_numeric = false makes the first line data without a start label; only the
        // separator differs between cases.
        const std::string definition =
            std::string("[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\nseparator = \"") + c.separator +
            "\"\n";
        // ElementsAreArray compares the whole vector, so an extra trailing channel would also
        // fail.
        EXPECT_THAT(read(std::string(c.line) + "\n", definition).counts, ElementsAreArray(c.counts))
            << c.separator << " / " << c.line;
    }
    // With a delimiter, blanks inside a field do not split it: such a field,
    // like one the separator does not split, is only partly a number.
    const std::vector<SeparatorCase> partly = {{"tab", "1 7\t5", {}}, {"semicolon", "1,5;9", {}}, {"pipe", "1|5", {}}};
    // These lines must fail rather than read: in "1 7\t5" under tab the first cell "1 7" is only
    // partly a number, and under the unknown "pipe" the line "1|5" stays one field.
    for (const SeparatorCase& c : partly) {
        const std::string definition =
            std::string("[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\nseparator = \"") + c.separator +
            "\"\n";
        // HasSubstr matches "Invalid number" without fixing the path or line part of the message.
        EXPECT_THAT(readError(std::string(c.line) + "\n", definition), ::testing::HasSubstr("Invalid number"))
            << c.separator << " / " << c.line;
    }
    // Under a separator that is a character, each one parts a column: an
    // empty cell where the count stands among lines that fill it is
    // refused, never filled by the next column; where no line fills it, it
    // is no column, and the columns count the cells after it.
    for (const auto& [separator, line] : {std::pair<const char*, const char*>{"tab", "1\t\t5"}, {"comma", "1,,5"}}) {
        // Same single-line definition as above, with the separator under test.
        const std::string definition =
            std::string("[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\nseparator = \"") + separator +
            "\"\n";
        // A full row "0\t7\t3" or "0,7,3" puts a value in column 1, so a later empty cell in that
        // column is a gap in the data, not a missing column.
        const std::string full = std::string("0") + (separator[0] == 't' ? "\t7\t3\n" : ",7,3\n");
        // With the full row first, the empty cell in "1\t\t5" or "1,,5" must be refused rather
        // than filled from column 2.
        EXPECT_THAT(readError(full + line + "\n", definition),
                    ::testing::HasSubstr("Empty cell in column 1 in spectrum file: "))
            << separator;
        // Read alone, the empty cell is in a column no line fills, so it is dropped: the columns
        // are 1 and 5, giving channel 1 the count 5.
        EXPECT_THAT(read(std::string(line) + "\n", definition).counts, ElementsAre(0.0, 5.0)) << separator;
    }
    // A word where the count stands keeps its place: the next field is no count.
    EXPECT_THAT(readError("1 abc 5\n", "[data]\nlayout = \"pairs\"\n"),
                ::testing::HasSubstr("Invalid counts in spectrum file: "));
}

// A number that cannot be stored still takes its column, so the counts column never slides onto
// the next field.
TEST_F(SpectrumReaderTest, ValuesOutOfRangeKeepTheirColumn)
{
    // Read from the first line, so the single test line is data.
    const std::string definition = "[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\n";
    // "+2 0x10" is channel 2 with count 16: a leading plus sign and a hexadecimal count are
    // accepted.
    EXPECT_THAT(read("+2 0x10\n", definition).counts, ElementsAre(0.0, 0.0, 16.0));
    // 1e999 overflows and 1e-400 underflows: neither can be read, and the
    // next field is no count.
    EXPECT_THAT(readError("1 1e999 3\n", definition), ::testing::HasSubstr("Invalid counts in spectrum file: "));
    // 1e-400 is below the smallest double and, like the overflow above, counts as unreadable
    // rather than as zero.
    EXPECT_THAT(readError("1 1e-400 3\n", definition), ::testing::HasSubstr("Invalid counts in spectrum file: "));
    // Beyond the columns read, they are not read.
    EXPECT_THAT(read("1 3 1e999 1e-400\n", definition).counts, ElementsAre(0.0, 3.0));
}

// One file's text and the message it must produce, with "{}" where the path goes.
struct BadLineCase {
    // Whole file text; the failing line is usually last.
    const char* content;
    // Expected message, with "{}" replaced by the written file's path before comparing.
    const char* message;
};

TEST_F(SpectrumReaderTest, FieldsThatAreOnlyPartlyNumbersAndInvalidCountsAreErrorsOfTheirLine)
{
    // Two kinds of refusal: "Invalid number" for a field that only begins like a number ("100,5",
    // "1cts", "3.5.1"), and "Invalid counts" for a field that reads as a number but is no count
    // (nan, inf, a negative value). Each names its line, counted from 1, in the written file.
    const std::vector<BadLineCase> cases = {
        {"0 5\n1 100,5\n", "Invalid number in spectrum file: {} line 2"},
        {"1cts 5keV\n", "Invalid number in spectrum file: {} line 1"},
        {"0 1\n1 2\n2 3.5.1\n", "Invalid number in spectrum file: {} line 3"},
        {"0 nan\n", "Invalid counts in spectrum file: {} line 1"},
        {"0 1\n1 inf\n", "Invalid counts in spectrum file: {} line 2"},
        {"0 1\n1 -5\n", "Invalid counts in spectrum file: {} line 2"},
    };
    // Every line of these files is a candidate data line from the first one.
    const std::string definition = "[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\n";
    // The same path the fixture's writeFile gives, built here because the message must contain it.
    const std::string path = (dir_ / "spectrum.txt").string();
    for (const BadLineCase& c : cases) {
        std::string expected = c.message;
        // Each message holds "{}"; without it find would return npos and replace would throw
        // std::out_of_range.
        expected.replace(expected.find("{}"), 2, path);
        // The file text is streamed after a failure, so it shows which case broke.
        EXPECT_EQ(readError(c.content, definition), expected) << c.content;
    }
    // Counts of the implicit layout are checked alike.
    EXPECT_EQ(readError("DATA\n4\n-5\n", "[data]\nlayout = \"count-only\"\nstart_value = \"DATA\"\n"),
              "Invalid counts in spectrum file: " + path + " line 3");
}

// How a case reads the demo's RBS spectrum: with the demo's own definition
// (data after the "Channel Counts" line), or from the first line on, where
// a line without numbers is skipped or ends the data, or as counts alone.
enum class BundledReading { Demo, FromFirstLine, FromFirstLineStopping, CountOnly, CountOnlyFromFirstLine };

// The demo's RBS spectrum of the first point, with its lines as `edit`
// leaves them (line 1 at index 0).
struct BundledSpectrumCase {
    // Short description streamed with every failed expectation.
    const char* name;
    // Changes the demo file's lines in place before they are joined and written; a no-op edit
    // reads the file as shipped.
    std::function<void(std::vector<std::string>&)> edit;
    // Compared with the caught message once "{}" is replaced; an empty value means the read must
    // succeed.
    std::string error;  // "{}" stands for the file's path; empty when the file reads
    // Chooses one of the definitions built in `readings`; the demo's own definition unless set.
    BundledReading reading = BundledReading::Demo;
    // When false, the edits removed the header, and both times must come back empty.
    bool timesRead = true;  // the header with the times is still there
};

// Starts from the demo's real spectrum and applies one small edit per case, so each rule is
// checked on a realistic file of 400 channels.
TEST_F(SpectrumReaderTest, ABundledSpectrumReadsItsDataLinesAloneAndRefusesALineItCannotRead)
{
    // DORVANE_SOURCE_DIR must be defined when compiling this test; the test reads the demo files
    // from the source tree, not from a copy.
    const fs::path demo = fs::path(DORVANE_SOURCE_DIR) / "examples" / "demo";
    const toml::table definition = toml::parse_file((demo / "parsers" / "demo-two-column.toml").string());
    // Copies the demo definition and overlays the given keys into its [data] table, replacing keys
    // that already exist. The demo definition must have a [data] table, since the copy's table is
    // dereferenced without a check.
    const auto withData = [&definition](const std::string& keys) {
        toml::table changed = definition;
        const toml::table extra = toml::parse("[data]\n" + keys + "\n");
        for (const auto& [key, value] : *extra["data"].as_table()) {
            changed["data"].as_table()->insert_or_assign(key.str(), value);
        }
        return changed;
    };
    // One definition per BundledReading value; every value of the enum has an entry, so
    // readings.at below never throws.
    const std::map<BundledReading, toml::table> readings = {
        {BundledReading::Demo, definition},
        {BundledReading::FromFirstLine, withData("start_mode = \"immediate\"\nstop_on_non_numeric = false")},
        {BundledReading::FromFirstLineStopping, withData("start_mode = \"immediate\"")},
        {BundledReading::CountOnly, withData("layout = \"count-only\"")},
        {BundledReading::CountOnlyFromFirstLine,
         withData("layout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false")},
    };
    // The demo file's lines without their line ends; each case edits a copy of them.
    std::vector<std::string> original;
    {
        std::ifstream in(demo / "spectra" / "Demo_0_X_0_Y_RBS.txt");
        // getline drops each '\n'; the loop below adds one back after every line, including the
        // last.
        for (std::string line; std::getline(in, line);) {
            original.push_back(line);
        }
    }
    ASSERT_EQ(original.size(), 405u);
    ASSERT_EQ(original.at(2), "Real time: 600 s");
    ASSERT_EQ(original.at(4), "Channel Counts");
    ASSERT_EQ(original.at(105), "100 878");
    using Edit = std::function<void(std::vector<std::string>&)>;
    // Replaces one line, numbered from 1 as in error messages: lineAt(106, ...) changes index 105.
    // vector::at throws for a number past the end.
    const auto lineAt = [](std::size_t number, const std::string& text) -> Edit {
        return [number, text](std::vector<std::string>& lines) { lines.at(number - 1) = text; };
    };
    const auto insertAfter = [](std::size_t number, const std::vector<std::string>& text) -> Edit {
        return [number, text](std::vector<std::string>& lines) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(number), text.begin(), text.end());
        };
    };
    const auto append = [](const std::vector<std::string>& text) -> Edit {
        return [text](std::vector<std::string>& lines) { lines.insert(lines.end(), text.begin(), text.end()); };
    };
    // Rewrites every data line "channel count" (lines 6 to 405).
    const auto eachDataLine = [](std::function<std::string(const std::string&, const std::string&)> rewrite) -> Edit {
        return [rewrite](std::vector<std::string>& lines) {
            for (std::size_t i = 5; i < 405; ++i) {
                const std::size_t blank = lines[i].find(' ');
                // Assumes every data line has one blank between channel and count, as the demo
                // file has.
                lines[i] = rewrite(lines[i].substr(0, blank), lines[i].substr(blank + 1));
            }
        };
    };
    // Each line becomes, for example, "Ch: 100 Counts: 878", whose numeric fields are still
    // channel then count.
    const Edit labelled =
        eachDataLine([](const std::string& channel, const std::string& count) { return "Ch: " + channel + " Counts: " + count; });
    // Adds a third column after the count; the definition still reads columns 0 and 1.
    const Edit threeColumns =
        eachDataLine([](const std::string& channel, const std::string& count) { return channel + " " + count + " 1.5"; });
    // Drops the channel so each line holds its count alone, as the count-only readings expect.
    const Edit countsAlone = eachDataLine([](const std::string&, const std::string& count) { return count; });
    // Runs edits in the order given. Order matters: eachDataLine uses fixed indices 5 to 404, so
    // countsAlone and labelled must run while the five header lines are still in place, before
    // withoutHeader.
    const auto then = [](std::vector<Edit> edits) -> Edit {
        return [edits](std::vector<std::string>& lines) {
            for (const Edit& edit : edits) {
                edit(lines);
            }
        };
    };
    const Edit withoutHeader = [](std::vector<std::string>& lines) { lines.erase(lines.begin(), lines.begin() + 5); };
    // Three bytes written before the first line to check that the reader does not take them as
    // part of it.
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    // Prepends the mark to whatever the first line is at the time the edit runs.
    const Edit markFirstLine = [byteOrderMark](std::vector<std::string>& lines) { lines[0] = byteOrderMark + lines[0]; };

    // Errors name lines of the edited file: a line inserted after 106 is 107, a line appended is
    // 406. A channel given twice names both lines. Headers and footers that hold numbers among
    // words read without error, and the count-only cases use countsAlone first so that each line
    // is a single count.
    const std::vector<BundledSpectrumCase> cases = {
        {"the file as it is", [](std::vector<std::string>&) {}, ""},
        // A data line that cannot be read right is refused, naming its line.
        {"a word for the count", lineAt(106, "100 abc"), "Invalid counts in spectrum file: {} line 106"},
        {"no count", lineAt(106, "100"), "Invalid counts in spectrum file: {} line 106"},
        {"a count beyond any double", lineAt(106, "100 1e999"), "Invalid counts in spectrum file: {} line 106"},
        {"a count that is not a number", lineAt(106, "100 nan"), "Invalid counts in spectrum file: {} line 106"},
        {"a count with a decimal comma", lineAt(106, "100 878,5"), "Invalid number in spectrum file: {} line 106"},
        {"a channel given again with other counts", insertAfter(106, {"100 5"}),
         "Channel 100 given twice in spectrum file: {} line 107, first given on line 106"},
        {"a channel given again far below", append({"100 878"}),
         "Channel 100 given twice in spectrum file: {} line 406, first given on line 106"},
        {"a header line among the data is skipped", insertAfter(106, {"Live time: 580 s"}), ""},
        {"a blank line among the data is skipped", insertAfter(106, {""}), ""},
        // Footers never become counts nor fail the file.
        {"a footer of a number and words", append({"12345 total counts"}), ""},
        {"an end sentinel", append({"-1"}), ""},
        {"footers with words that begin like inf and nan", append({"Sample information", "Operator: Nancy"}), ""},
        {"a footer after a comment", append({"# end of spectrum", "12345 total counts", "-1"}), ""},
        {"a footer of two numbers among words", append({"Total: 12345 counts in 400 channels"}), ""},
        {"a section of its own numbers after the data", append({"[Calibration]", "12.3 1.95"}), ""},
        {"a last line without its count", append({"400"}), "Invalid counts in spectrum file: {} line 406"},
        {"counts and a footer of a total", then({countsAlone, append({"123456 total counts"})}), "",
         BundledReading::CountOnly},
        {"counts and an end sentinel", then({countsAlone, append({"-1"})}), "", BundledReading::CountOnly},
        {"counts under a header of the channel count",
         then({countsAlone, withoutHeader,
               [](std::vector<std::string>& lines) { lines.insert(lines.begin(), "2048 channels"); }}),
         "", BundledReading::CountOnlyFromFirstLine, false},
        // Headers neither, where the data start at the first line.
        {"the header read as data lines", [](std::vector<std::string>&) {}, "", BundledReading::FromFirstLine},
        {"headers of numbers and words",
         insertAfter(0, {"2048 channels", "1 MeV He", "Detector 1 at 165 deg", "Sample information", "Operator: Nancy"}),
         "", BundledReading::FromFirstLine},
        {"headers of numbers and words where a line without numbers ends the data",
         then({lineAt(1, "2048 channels"), lineAt(2, "Detector 1 at 165 deg"), lineAt(5, "1 MeV He")}), "",
         BundledReading::FromFirstLineStopping},
        {"a word for the count, the header read as data lines", lineAt(106, "100 abc"),
         "Invalid counts in spectrum file: {} line 106", BundledReading::FromFirstLine},
        // Labelled data lines count their numbers.
        {"labelled data lines", labelled, ""},
        {"labelled data lines after a header with two numbers",
         then({labelled, insertAfter(0, {"Detector 1 at 165 deg"})}), "", BundledReading::FromFirstLine},
        {"a labelled data line without a count", then({labelled, lineAt(106, "Ch: 100 Counts: abc")}),
         "Invalid counts in spectrum file: {} line 106"},
        {"labelled data lines and a footer", then({labelled, append({"Total: 12345 counts in 400 channels"})}), ""},
        // The columns are the fields of a data line: a word keeps its place.
        {"a third column", threeColumns, ""},
        {"a word for the count in a third-column file", then({threeColumns, lineAt(106, "100 abc 3.3")}),
         "Invalid counts in spectrum file: {} line 106"},
        // A byte order mark is no part of the first line.
        {"a byte order mark before the header", markFirstLine, ""},
        {"a byte order mark before the first pair", then({withoutHeader, markFirstLine}), "",
         BundledReading::FromFirstLine, false},
        {"a byte order mark before the first count", then({countsAlone, withoutHeader, markFirstLine}), "",
         BundledReading::CountOnlyFromFirstLine, false},
        // A line without numbers that ends the data while data lines follow.
        {"a comment among the data", insertAfter(106, {"# detector reset"}),
         "Data lines follow the line that ends the data in spectrum file: {} line 107"},
        {"a comment and a blank line among the data", insertAfter(106, {"", "# detector reset", "# again"}),
         "Data lines follow the line that ends the data in spectrum file: {} line 108"},
        {"a comment among counts", then({countsAlone, insertAfter(106, {"# detector reset"})}),
         "Data lines follow the line that ends the data in spectrum file: {} line 107", BundledReading::CountOnly},
        {"counts and a comment at the end", then({countsAlone, append({"# end of spectrum"})}), "",
         BundledReading::CountOnly},
        // Measuring times that are no number of seconds.
        {"a real time as minutes and seconds", lineAt(3, "Real time: 10:00"),
         "Invalid time in spectrum file: {} line 3"},
        {"a real time as a clock", lineAt(3, "Real time: 00:09:40"), "Invalid time in spectrum file: {} line 3"},
        {"a negative real time", lineAt(3, "Real time: -600 s"), "Invalid time in spectrum file: {} line 3"},
        {"a live time that is not a number", lineAt(4, "Live time: nan s"),
         "Invalid time in spectrum file: {} line 4"},
        {"a live time with a decimal comma", lineAt(4, "Live time: 580,0 s"),
         "Invalid time in spectrum file: {} line 4"},
        {"a real time with its unit joined", lineAt(3, "Real time: 600s"), ""},
        {"a real time with a decimal point", lineAt(3, "Real time: 600.0 s"), ""},
    };
    // Every case edits a fresh copy of the original lines, so no edit carries over to the next
    // case.
    for (const BundledSpectrumCase& c : cases) {
        std::vector<std::string> lines = original;
        c.edit(lines);
        std::string content;
        for (const std::string& line : lines) {
            content += line + "\n";
        }
        // The same name is used for every case, so each case overwrites the previous file and the
        // path in messages stays the same.
        const std::string path = writeFile(content, "Demo_0_X_0_Y_RBS.txt");
        try {
            // readings.at picks the definition this case asks for.
            const SpectrumData data = SpectrumReader::readWithDefinition(path, readings.at(c.reading));
            // Reaching this line means the read succeeded, so a case expecting an error fails here
            // with its name.
            EXPECT_EQ(c.error, "") << c.name;
            EXPECT_EQ(data.counts.size(), 400u) << c.name;
            // Skips the indexed checks when the size is wrong, so counts[399] is never read past
            // the end.
            if (data.counts.size() != 400u) {
                continue;
            }
            EXPECT_EQ(data.counts[0], 923.0) << c.name;
            EXPECT_EQ(data.counts[100], 878.0) << c.name;
            EXPECT_EQ(data.counts[399], 956.0) << c.name;
            // Both times come from the header lines "Real time: 600 s" and "Live time: 580 s".
            // Cases without the header expect nullopt, and an optional equal to nullopt compares
            // only with an empty optional.
            EXPECT_EQ(data.realTime, c.timesRead ? std::optional<double>(600.0) : std::nullopt) << c.name;
            EXPECT_EQ(data.liveTime, c.timesRead ? std::optional<double>(580.0) : std::nullopt) << c.name;
        } catch (const SpectrumReadError& error) {
            // A case expecting success has an empty error, so the comparison below fails and
            // prints the unexpected message.
            std::string expected = c.error;
            if (!expected.empty()) {
                // Only non-empty messages hold "{}"; replacing in an empty string would throw,
                // hence the check.
                expected.replace(expected.find("{}"), 2, path);
            }
            EXPECT_EQ(std::string(error.what()), expected) << c.name;
        }
    }
}

// Counts of `channels` channels, zero but for the ones given.
std::vector<double> countsAt(std::size_t channels, const std::map<std::size_t, double>& given)
{
    // All channels start at zero, as the reader fills channels no line names.
    std::vector<double> counts(channels, 0.0);
    for (const auto& [channel, count] : given) {
        // at() throws std::out_of_range if a given channel is not below `channels`, which fails
        // the test early rather than writing past the end.
        counts.at(channel) = count;
    }
    return counts;
}

// The text in UTF-16, with or without its byte order mark.
std::string utf16(const std::string& text, bool littleEndian, bool byteOrderMark)
{
    // The mark is two bytes in the order that matches the endianness chosen.
    std::string bytes = byteOrderMark ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : text) {
        // Each character becomes two bytes with a zero high byte, which is correct only for ASCII
        // text such as `asText`; little endian puts the character first.
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

// One file shape met in practice: definition, text, expected counts, and the refusal message if it
// must fail.
struct LabFormCase {
    // Streamed with each failure to identify the case.
    const char* name;
    // Full TOML text of the definition, parsed anew for each case.
    std::string definition;
    // The file text written verbatim in binary mode, so CR bytes, Ctrl-Z and UTF-16 bytes reach
    // the reader unchanged.
    std::string content;
    // Expected counts by channel; ignored when an error is expected.
    std::vector<double> counts;
    // Expected message with "{}" for the path; empty when the file must read.
    std::string error = "";  // "{}" stands for the file's path; empty when the file reads
};

// What a data line is: a line whose fields that the definition reads are
// numbers, in the form that two successive lines shaped like data lines
// first share, the lines before the first data line being header. What ends
// the data starts another part of the file; only a line that goes on with
// the data refuses it.
TEST_F(SpectrumReaderTest, FilesOfTheKindsLabsKeepReadAsTheySay)
{
    // The demo's reading: data after a line containing "channel counts" in any case.
    const std::string demo = "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n";
    // Pairs from the first line on, where lines without numbers are skipped.
    const std::string pairsFromFirstLine = "[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\n";
    // Pairs from the first line on, where a line without numbers ends the data.
    const std::string pairsStopping = "[data]\nlayout = \"pairs\"\n";
    // Counts one after another after the exact line "[DATA]".
    const std::string countsAfterMarker = "[data]\nlayout = \"count-only\"\nstart_value = \"[DATA]\"\n";
    // As above after "$DATA:", where the next line gives the first and last channel of the counts.
    const std::string countsAfterRange =
        "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\nuse_range_line = true\n";
    const std::string countsFromFirstLine =
        "[data]\nlayout = \"count-only\"\nstart_mode = \"immediate\"\nstop_on_non_numeric = false\n";
    // Semicolon-separated columns, the counts in column 2, so column 1 (an energy) is never read.
    const std::string energyColumn = "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel\"\n"
                                     "separator = \"semicolon\"\ncounts_column = 2\n";
    // Counts in the third column with the channel still in column 0.
    const std::string threeColumns = pairsFromFirstLine + "counts_column = 2\n";
    // The demo reading with a blank line ending the data.
    const std::string blankStop = demo + "stop_on_blank = true\n";
    const std::string countsAfterDollarMarker = "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\n";
    const std::string csv = "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel\"\n"
                            "separator = \"comma\"\n";
    const std::string csvCountsThird = csv + "counts_column = 2\n";
    // Channels 1020 to 1023 only, so the counts must have 1024 entries with the first 1020 at
    // zero.
    const std::string lastChannels = "Channel Counts\n1020 5\n1021 6\n1022 7\n1023 8\n";
    // countsAt builds those 1024 entries, with 5, 6, 7 and 8 at channels 1020 to 1023.
    const std::vector<double> lastCounts = countsAt(1024, {{1020, 5.0}, {1021, 6.0}, {1022, 7.0}, {1023, 8.0}});
    const std::string asText = "Channel Counts\n0 5\n1 6\n";

    const std::vector<LabFormCase> cases = {
        // A section after the data is another part of the file.
        {"a calibration section", demo, lastChannels + "[Calibration]\n12.3 1.95\n", lastCounts},
        {"a list of regions", demo, lastChannels + "ROIs:\n300 400\n", lastCounts},
        {"a table of regions", demo, lastChannels + "# ROI table\n1 300 400 12345\n", lastCounts},
        {"fit results", demo, lastChannels + "Fit results\n0.5 0.7 0.9\n", lastCounts},
        {"a region after counts", countsAfterMarker, "[DATA]\n5\n6\n7\n[ROI]\n300 400\n", {5.0, 6.0, 7.0}},
        {"blocks after counts under a range line", countsAfterRange,
         "$DATA:\n0 7\n1 2 3 4\n5 6 7 8\n$ROI:\n1\n300 400\n$PRESETS:\nNone\n$MCA_CAL:\n2\n1.23E+001 1.95E+000 keV\n",
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}},
        // A line that ends data which go on after it is refused.
        {"a comment between channels", demo, "Channel Counts\n1020 5\n# detector reset\n1021 6\n", {},
         "Data lines follow the line that ends the data in spectrum file: {} line 3"},
        {"a word between counts", countsAfterMarker, "[DATA]\n5\noverflow\n6\n", {},
         "Data lines follow the line that ends the data in spectrum file: {} line 3"},
        // A cut last line names its line.
        {"a last line without its count", demo, asText + "2", {}, "Invalid counts in spectrum file: {} line 4"},
        {"a last line cut after its channel", demo, asText + "2 \n", {}, "Invalid counts in spectrum file: {} line 4"},
        {"a last line cut in its count", demo, asText + "2 1e", {}, "Invalid number in spectrum file: {} line 4"},
        // A line with words beside its number is never a count.
        {"a footer of a total", countsAfterMarker, "[DATA]\n5\n6\n123456 total counts\n", {5.0, 6.0}},
        {"a header of the channel count", countsFromFirstLine, "2048 channels\n5\n6\n", {5.0, 6.0}},
        {"an end sentinel", countsAfterMarker, "[DATA]\n5\n6\n-1\n", {5.0, 6.0}},
        {"counts after the end sentinel", countsAfterMarker, "[DATA]\n5\n-1\n6\n", {},
         "Data lines follow the line that ends the data in spectrum file: {} line 3"},
        // Lines before the first data line are header.
        {"a date", pairsFromFirstLine, "2026-12-01 10:00:00\n0 5\n1 6\n", {5.0, 6.0}},
        {"a date with dots", pairsFromFirstLine, "01.12.2026 10:00\n0 5\n1 6\n", {5.0, 6.0}},
        {"labelled lines of words", pairsStopping, "ROI 10 20\nROI 30 40\nROI 50 60\n0 5\n1 6\n", {5.0, 6.0}},
        // The data have the form two successive lines first share: a lone
        // header line shaped like a data line of the other form stays header.
        {"a header of labels and two numbers", pairsFromFirstLine, "Detector: 1 Angle: 165\n0 5\n1 6\n2 7\n",
         {5.0, 6.0, 7.0}},
        {"a header of two times", pairsFromFirstLine, "Real: 612 Live: 600\n0 5\n1 6\n2 7\n", {5.0, 6.0, 7.0}},
        {"a header of labels and a comment", pairsFromFirstLine, "Detector: 1 Angle: 165\n# run 2\n0 5\n1 6\n",
         {5.0, 6.0}},
        {"a header under the start label", demo, "Channel Counts\nDetector: 1 Angle: 165\n0 5\n1 6\n", {5.0, 6.0}},
        {"a header before three columns", threeColumns, "Detector: 1 Angle: 165 Gain: 2\n0 1.1 5\n1 1.2 6\n",
         {5.0, 6.0}},
        {"a header of other labels", pairsFromFirstLine, "Spectrum: 1 Detector: 2\nCh: 0 Counts: 5\nCh: 1 Counts: 6\n",
         {5.0, 6.0}},
        {"a header of two numbers before labelled lines", pairsFromFirstLine,
         "0 1023\nCh: 0 Counts: 5\nCh: 1 Counts: 6\n", {5.0, 6.0}},
        // The data have the form most data-shaped lines share: header lines
        // alike, with or without a comment between them, stay header.
        {"two header lines of one shape", pairsFromFirstLine,
         "Detector: 1 Angle: 165\nDetector: 2 Angle: 150\n0 5\n1 6\n2 7\n", {5.0, 6.0, 7.0}},
        {"two header lines of one shape above labelled lines", pairsFromFirstLine,
         "Detector: 1 Angle: 165\nDetector: 2 Angle: 170\nCh: 0 Counts: 5\nCh: 1 Counts: 6\nCh: 2 Counts: 7\n",
         {5.0, 6.0, 7.0}},
        {"two regions of three numbers above labelled lines", pairsFromFirstLine,
         "ROI: 1 Start: 300 End: 400\nROI: 2 Start: 500 End: 600\nCh: 0 Counts: 5\nCh: 1 Counts: 6\nCh: 2 Counts: 7\n",
         {5.0, 6.0, 7.0}},
        {"one header line twice above labelled lines", pairsFromFirstLine,
         "ROI gain 1 offset 2 width 3\nROI gain 1 offset 2 width 3\nCh: 0 Counts: 5\nCh: 1 Counts: 6\nCh: 2 Counts: 7\n",
         {5.0, 6.0, 7.0}},
        {"two regions with numbered labels above plain lines", pairsStopping, "ROI 1: 120 180\nROI 2: 300 360\n0 5\n1 6\n2 7\n",
         {5.0, 6.0, 7.0}},
        {"a detector line twice, a comment between", pairsFromFirstLine,
         "Detector 1: 165 deg\n# second detector\nDetector 1: 165 deg\n0 5\n1 6\n2 7\n", {5.0, 6.0, 7.0}},
        {"a gain line twice", pairsStopping, "Detector 1 gain 2.5\nDetector 1 gain 2.5\n0 5\n1 6\n2 7\n",
         {5.0, 6.0, 7.0}},
        // Data lines that change their form are refused, naming the first line of the new form; so are
        // two forms as common, the one met first being the data's.
        {"two header lines of one shape as many as the data", pairsFromFirstLine,
         "Detector: 1 Angle: 165\nDetector: 2 Angle: 150\n0 5\n1 6\n", {},
         "Data lines change their form in spectrum file: {} line 3"},
        {"a plain line among labelled ones", pairsFromFirstLine, "Ch: 0 Counts: 5\n1 6\nCh: 2 Counts: 7\n", {},
         "Data lines change their form in spectrum file: {} line 2"},
        {"a footer of two numbers after labelled lines", pairsFromFirstLine, "Ch: 0 Counts: 5\nCh: 1 Counts: 6\n11 2\n",
         {5.0, 6.0}},
        {"a section of numbers after labelled lines", pairsFromFirstLine,
         "Ch: 0 Counts: 5\nCh: 1 Counts: 6\n[ROI]\n300 400\n500 600\n", {5.0, 6.0}},
        // A word before the count is its label, with a colon or without.
        {"labels without colons", pairsFromFirstLine, "Channel 0 Counts 5\nChannel 1 Counts 6\n", {5.0, 6.0}},
        {"labels without colons split by tabs", pairsFromFirstLine, "Chan\t0\tCnt\t5\nChan\t1\tCnt\t6\n",
         {5.0, 6.0}},
        {"labels without colons under a header", pairsFromFirstLine,
         "Detector 1 Angle 165\nCh 0 Counts 5\nCh 1 Counts 6\nCh 2 Counts 7\n", {5.0, 6.0, 7.0}},
        {"labels without colons in three columns", threeColumns, "Ch 0 E 1.1 Counts 5\nCh 1 E 1.2 Counts 6\n",
         {5.0, 6.0}},
        {"a unit after the count", pairsFromFirstLine, "Ch: 0 Counts: 5 cts\nCh: 1 Counts: 6 cts\n", {5.0, 6.0}},
        // Only the fields the definition reads must be numbers; one ':', ',' or ';' may close a number.
        {"an energy with a decimal comma", energyColumn, "Channel;Energy;Counts\n0;12,300;5\n1;14,250;6\n",
         {5.0, 6.0}},
        {"a channel closed by a colon", pairsFromFirstLine, "0: 5\n1: 6\n", {5.0, 6.0}},
        {"a labelled channel closed by a colon", pairsFromFirstLine, "Channel 0: 5\nChannel 1: 6\n", {5.0, 6.0}},
        {"labels and a comma", pairsFromFirstLine, "Ch: 0, Counts: 5\nCh: 1, Counts: 6\n", {5.0, 6.0}},
        // The start label with other spacing, and a line of dashes under it.
        {"a label with wider spacing", demo, "Channel   Counts\n-------   ------\n0 5\n1 6\n", {5.0, 6.0}},
        {"a label split by a tab", demo, "Channel\tCounts\n0 5\n1 6\n", {5.0, 6.0}},
        // Every count of a line, in order, as far as the range line goes.
        {"eight counts a line", countsAfterRange,
         "$DATA:\n0 15\n1 2 3 4 5 6 7 8\n9 10 11 12 13 14 15 16\n",
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0}},
        {"more counts than the range gives", countsAfterRange, "$DATA:\n0 3\n1 2 3 4 5 6\n", {1.0, 2.0, 3.0, 4.0}},
        {"fewer counts than the range gives", countsAfterRange, "$DATA:\n0 2047\n1 2 3\n4\n", {},
         "Fewer counts than the range line gives in spectrum file: {} line 2"},
        // Line ends of every kind; text in UTF-16 is refused, naming its encoding.
        {"lone carriage returns", demo, "Channel Counts\r0 5\r1 6\r", {5.0, 6.0}},
        {"line ends mixed", demo, "Channel Counts\r\n0 5\r1 6\n2 7", {5.0, 6.0, 7.0}},
        {"UTF-16LE", demo, utf16(asText, true, true), {}, "Spectrum file in UTF-16LE, not in ASCII or UTF-8: {}"},
        {"UTF-16BE", demo, utf16(asText, false, true), {}, "Spectrum file in UTF-16BE, not in ASCII or UTF-8: {}"},
        {"UTF-16LE without a byte order mark", demo, utf16(asText, true, false), {},
         "Spectrum file in UTF-16LE, not in ASCII or UTF-8: {}"},
        // A negative channel names its line, as every refusal does.
        {"a negative channel", demo, "Channel Counts\n0 5\n-1 6\n2 7\n", {},
         "Channel number out of range in spectrum file: {} line 3"},
        // A line end is one line end, whichever characters write it.
        {"CR CR LF line ends where a blank line ends the data", blankStop,
         "Channel Counts\r\r\n0 5\r\r\n1 6\r\r\n2 7\r\r\n", {5.0, 6.0, 7.0}},
        // The blank line, line 3, cuts the data: the next line goes on with them.
        {"a blank line between CR CR LF line ends", blankStop, "Channel Counts\r\r\n0 5\r\r\n\r\r\n1 6\r\r\n",
         {}, "Data lines follow the line that ends the data in spectrum file: {} line 3"},
        {"a blank line between lone carriage returns", blankStop, "Channel Counts\r0 5\r\r1 6\r", {},
         "Data lines follow the line that ends the data in spectrum file: {} line 3"},
        {"a blank line between CR CR LF line ends, a table after it", blankStop,
         "Channel Counts\r\r\n0 5\r\r\n\r\r\n7 6\r\r\n", {5.0}},
        // The channel before a row of counts is no count.
        {"counts after their channel", countsFromFirstLine, "0: 1 2 3 4\n4: 5 6 7 8\n8: 9\n",
         {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0}},
        {"counts after a channel that is not theirs", countsFromFirstLine, "0: 1 2 3 4\n5: 5 6 7 8\n", {},
         "Channel 5: before the counts of channel 4 in spectrum file: {} line 2"},
        // What follows a section title is another part of the file.
        {"regions after counts", countsAfterMarker, "[DATA]\n5\n6\n7\n$ROI:\n1\n100 200\n", {5.0, 6.0, 7.0}},
        {"blocks after counts", countsAfterDollarMarker, "$DATA:\n5\n6\n$PRESETS:\nNone\n$MCA_CAL:\n3\n1 2 3\n",
         {5.0, 6.0}},
        {"a calibration after counts", countsAfterMarker, "[DATA]\n5\n6\n[CALIBRATION]\n2.5\n", {5.0, 6.0}},
        {"a second detector after counts", countsAfterMarker, "[DATA]\n5\n6\n[DATA1,8 ]\n7\n8\n", {5.0, 6.0}},
        {"a section after an end sentinel", countsAfterMarker, "[DATA]\n5\n6\n-1\n[ROI]\n1\n", {5.0, 6.0}},
        {"regions after pairs", demo, "Channel Counts\n0 5\n1 6\n[ROI]\n300 400\n", {5.0, 6.0}},
        // Spreadsheet text: quoted fields, an empty column, a Ctrl-Z at the end, a name before the numbers.
        {"every field quoted", csv, "\"Channel\",\"Counts\"\n\"0\",\"5\"\n\"1\",\"6\"\n", {5.0, 6.0}},
        {"a quoted field holding the separator", csvCountsThird, "Channel,Energy,Counts\n0,\"12,3\",5\n1,\"14,2\",6\n",
         {5.0, 6.0}},
        {"an empty column not read", csvCountsThird, "Channel,Energy,Counts\n0,,5\n1,1.5,6\n2,,7\n",
         {5.0, 6.0, 7.0}},
        {"a Ctrl-Z glued to the last count", demo, "Channel Counts\n0 5\n1 6\x1A", {5.0, 6.0}},
        {"a Ctrl-Z after the last line end", demo, "Channel Counts\r\n0 5\r\n1 6\r\n\x1A", {5.0, 6.0}},
        {"a name before the numbers", csv, "Name,Channel,Counts\nRBS,0,5\nRBS,1,6\n", {},
         "A name before the channel in spectrum file: {} line 2"},
    };
    // Each case writes its own file over the previous one and parses its own definition.
    for (const LabFormCase& c : cases) {
        const std::string path = writeFile(c.content);
        try {
            // A definition with a TOML syntax error would throw from toml::parse, not from the
            // reader, and is not caught by this handler.
            const SpectrumData data = SpectrumReader::readWithDefinition(path, toml::parse(c.definition));
            // Reached only when the read succeeds; a case that expects an error fails here.
            EXPECT_EQ(c.error, "") << c.name;
            // ElementsAreArray with an empty expected vector also checks that no counts were read.
            EXPECT_THAT(data.counts, ElementsAreArray(c.counts)) << c.name;
        } catch (const SpectrumReadError& error) {
            // Cases expecting success keep an empty message, so any refusal prints here as a
            // mismatch.
            std::string expected = c.error;
            if (!expected.empty()) {
                // Replaces "{}" by the path that writeFile just returned.
                expected.replace(expected.find("{}"), 2, path);
            }
            EXPECT_EQ(std::string(error.what()), expected) << c.name;
        }
    }
}

// Header lines and the times they must give; nullopt where no time is expected.
struct TimeLineCase {
    // Identifies the case in failure output.
    const char* name;
    // Placed before "Channel Counts" so the lines stay header.
    const char* header;
    // Seconds expected for the real time.
    std::optional<double> realTime;
    // Seconds expected for the live time.
    std::optional<double> liveTime;
};

// A time is the number right after its label, whatever else its line holds.
TEST_F(SpectrumReaderTest, ATimeIsTheNumberAfterItsLabel)
{
    // Each label is followed by its number across a colon, a comma, an equals sign, a bracketed
    // unit or unit words. A label without a number after it ("n/a", a sentence, a clock) is passed
    // over and the search goes on. Lines with "preset" after the label are passed over, so the
    // measured time further down wins: 598.2 rather than 600.
    const std::vector<TimeLineCase> cases = {
        {"both on one line", "Real time: 612.3 s  Live time: 600 s\n", 612.3, 600.0},
        {"no blank after the colon", "Real time:612.3 s\nLive time:600 s\n", 612.3, 600.0},
        {"a comma after the label", "Real time,612.3\nLive time,600\n", 612.3, 600.0},
        {"an equals sign", "Real time = 612.3\nLive time=600\n", 612.3, 600.0},
        {"a unit in brackets", "Real time (s): 612.3\nLive time [s] 600\n", 612.3, 600.0},
        {"more after the number", "Real time: 612.3 s\nLive time: 600 s (98.0 % live)\n", 612.3, 600.0},
        {"no number after one label", "Real time: n/a  Live time: 600 s\n", std::nullopt, 600.0},
        // A label that no number follows is no time: the time is on the line where one does.
        {"both labels above their lines", "# Real time and Live time in seconds\nReal time: 612.3 s\nLive time: 600 s\n",
         612.3, 600.0},
        {"a clock under the label", "Real time clock: 2026-12-16 10:42:17\nReal time: 612.3 s\nLive time: 600\n", 612.3,
         600.0},
        {"a preset before the measured time", "Real time: 612.3\nLive time preset: 600 s\nLive time: 598.2 s\n",
         612.3, 598.2},
        {"a preset in brackets", "Real time: 612.3\nLive time (preset): 600\nLive time (s): 598.2\n", 612.3, 598.2},
        // A unit between label and number, in words or after a comma, and labels in quotes.
        {"the unit after a comma", "Real time, s: 612.3\nLive time, s: 600\n", 612.3, 600.0},
        {"the unit in words", "Real time in seconds: 612\nLive time in s: 600\n", 612.0, 600.0},
        {"quoted labels", "\"Real time (s)\",612.3\n\"Live time (s)\",600\n", 612.3, 600.0},
    };
    // Every case uses the same data line and the same labels, so only the header differs.
    for (const TimeLineCase& c : cases) {
        // The start label makes all header lines non-data whatever numbers they hold.
        const SpectrumData data =
            read(std::string(c.header) + "Channel Counts\n0 5\n",
                 "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n"
                 "[time.real]\nsource = \"line_label\"\nlabel = \"Real time\"\n"
                 "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n");
        // optional comparison: a case with nullopt passes only if no time was found, and one with
        // a value needs exactly that double.
        EXPECT_EQ(data.realTime, c.realTime) << c.name;
        EXPECT_EQ(data.liveTime, c.liveTime) << c.name;
    }
    // A time in another unit than the definition's is read in the unit the file gives it.
    EXPECT_EQ(read("Live time (min): 10\nChannel Counts\n0 5\n",
                   "[data]\nlayout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"channel counts\"\n"
                   "[time.live]\nsource = \"line_label\"\nlabel = \"Live time\"\n")
                  .liveTime,
              600.0);
}

// A start setting checked against one shared file: the counts it gives, or the setting the refusal
// must quote, or the line where a cut is reported.
struct StartCase {
    // Name passed to SCOPED_TRACE.
    const char* name;
    // Body of the [data] table; the loop adds the "[data]" line.
    const char* dataTable;
    // Expected counts when neither error field is set.
    std::vector<double> counts;
    // When no line starts the data, the refusal names the start setting.
    const char* startSetting = "";
    // When a line that ends the data cuts them, the line it names.
    const char* cutAt = "";
};

// The start settings decide which line begins the data; a setting that matches no line is an error
// that quotes start_mode and start_value.
TEST_F(SpectrumReaderTest, StartModes)
{
    const std::string file = "Header\n"
                             "## Data ##\n"
                             "0 1\n"
                             "Channel COUNTS here\n"
                             "1 2\n";
    const std::vector<StartCase> cases = {
        // The end marker between channels 0 and 1 cuts the data.
        {"pairs start at once; lines before the first data line are header",
         "layout = \"pairs\"\nend_marker = \"Channel COUNTS here\"", {}, "", " line 4"},
        {"immediate without a stop on words reads all", "layout = \"pairs\"\nstop_on_non_numeric = false",
         {1.0, 2.0}},
        {"marker equals the trimmed line",
         "layout = \"pairs\"\nstart_mode = \"Marker\"\nstart_value = \"## Data ##\"\nstop_on_non_numeric = false",
         {1.0, 2.0}},
        {"marker is case-sensitive", "layout = \"pairs\"\nstart_mode = \"marker\"\nstart_value = \"## data ##\"", {},
         "(start_mode = \"marker\", start_value = \"## data ##\")"},
        {"marker value is not trimmed", "layout = \"pairs\"\nstart_mode = \"marker\"\nstart_value = \" ## Data ##\"",
         {}, "(start_mode = \"marker\", start_value = \" ## Data ##\")"},
        {"label is a case-insensitive substring",
         "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \" channel counts \"", {0.0, 2.0}},
        {"label not in the file", "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"Kanal Z\xC3\xA4hlrate\"",
         {}, "(start_mode = \"label\", start_value = \"Kanal Z\xC3\xA4hlrate\")"},
        {"marker without value never starts", "layout = \"pairs\"\nstart_mode = \"marker\"", {},
         "(start_mode = \"marker\", start_value = \"\")"},
        {"label with empty value never starts", "layout = \"pairs\"\nstart_mode = \"label\"\nstart_value = \"\"", {},
         "(start_mode = \"label\", start_value = \"\")"},
        {"unknown mode never starts", "layout = \"pairs\"\nstart_mode = \"after\"\nstart_value = \"Header\"", {},
         "(start_mode = \"after\", start_value = \"Header\")"},
        {"count-only waits for a marker by default",
         "layout = \"count-only\"\nstart_value = \"## Data ##\"\nstop_on_non_numeric = false", {0.0, 1.0, 1.0, 2.0}},
        {"count-only without marker value finds no data", "layout = \"count-only\"", {},
         "(start_mode = \"marker\", start_value = \"\")"},
    };
    // Each case is identified by name in any failure inside the loop.
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the case's keys as the [data] table.
        const std::string definition = std::string("[data]\n") + c.dataTable + "\n";
        if (*c.cutAt != '\0') {
            EXPECT_EQ(readError(file, definition), "Data lines follow the line that ends the data in spectrum file: " +
                                                       (dir_ / "spectrum.txt").string() + c.cutAt);
        } else if (*c.startSetting == '\0') {
            EXPECT_THAT(read(file, definition).counts, ElementsAreArray(c.counts));
        } else {
            // A file whose data cannot be found is refused, never read as an empty spectrum.
            const std::string error = readError(file, definition);
            // The message quotes start_mode and start_value as the definition resolved them,
            // including the default "marker" for count-only and an empty value.
            EXPECT_THAT(error, ::testing::StartsWith(std::string("No line starts the data ") + c.startSetting +
                                                     " in spectrum file: "));
            // Checks the message ends with the file name, since the folder differs per test.
            EXPECT_THAT(error, ::testing::EndsWith("spectrum.txt")) << "the file is named";
        }
    }
}

// Stop keys and the counts or the cut line they give.
struct StopCase {
    // Identifies the case in failure output.
    const char* name;
    // Extra [data] keys added after the layout.
    const char* keys;
    // Expected counts when the file reads.
    std::vector<double> counts;
    // The " line N" suffix of the cut message; the loop puts the prefix and path before it.
    const char* error = "";  // after the file's path; empty when the file reads
};

// Stop rules end the data at a blank line, a non-numeric line or an end marker. When data lines
// that go on with the channels follow such a stop, the file is refused rather than cut short.
TEST_F(SpectrumReaderTest, StopRules)
{
    const std::string file = "0 1\n"
                             "\n"
                             "1 2\n"
                             "END\n"
                             "2 3\n"
                             "   \n"
                             "3 4\n";
    // The data lines after a line that stops the data go on with them: every stop cuts them.
    const std::vector<StopCase> cases = {
        // The data lines after it are no footer: the line ends data that go on.
        {"non-numeric line stops by default", "", {}, " line 4"},
        {"end marker stops before the rule on words", "end_marker = \"END\"", {}, " line 4"},
        {"blank line stops when asked", "stop_on_blank = true", {}, " line 2"},
        {"blank lines are skipped otherwise", "stop_on_non_numeric = false", {1.0, 2.0, 3.0, 4.0}},
        {"end marker stops", "stop_on_non_numeric = false\nend_marker = \"END\"", {}, " line 4"},
        {"end marker compares exactly", "stop_on_non_numeric = false\nend_marker = \"end\"", {1.0, 2.0, 3.0, 4.0}},
        {"white-space-only line is blank", "stop_on_non_numeric = false\nstop_on_blank = 1", {}, " line 2"},
        {"integer booleans count", "stop_on_non_numeric = 0", {1.0, 2.0, 3.0, 4.0}},
        {"mistyped boolean takes default", "stop_on_non_numeric = \"no\"", {}, " line 4"},
    };
    // The path quoted in every cut message of this test.
    const std::string path = (dir_ / "spectrum.txt").string();
    for (const StopCase& c : cases) {
        const std::string definition = std::string("[data]\nlayout = \"pairs\"\n") + c.keys + "\n";
        // An empty error means the file must read to the expected counts.
        if (std::string(c.error).empty()) {
            EXPECT_THAT(read(file, definition).counts, ElementsAreArray(c.counts)) << c.name;
        } else {
            // The message is built from the fixed prefix, the path and the case's line suffix.
            EXPECT_EQ(readError(file, definition),
                      "Data lines follow the line that ends the data in spectrum file: " + path + c.error)
                << c.name;
        }
    }
    // Where the block after the stop does not go on with the data's channels, the stop ends the data.
    for (const auto& [stop, keys] : std::vector<std::pair<std::string, std::string>>{
             {"END", "stop_on_non_numeric = false\nend_marker = \"END\"\n"},
             {"   ", "stop_on_non_numeric = false\nstop_on_blank = 1\n"}}) {
        // After the stop, "12 3" names channel 12, which does not follow channel 1, so the stop
        // ends the data and they stay [1, 2].
        EXPECT_THAT(read("0 1\n1 2\n" + stop + "\n12 3\n", "[data]\nlayout = \"pairs\"\n" + keys).counts,
                    ElementsAre(1.0, 2.0))
            << keys;
    }
    // After the last data line, a line without numbers ends the data whatever follows.
    EXPECT_THAT(read("0 1\n1 2\n# end\n12345 total counts\nEnd of file\n", "[data]\nlayout = \"pairs\"\n").counts,
                ElementsAre(1.0, 2.0));
}

// count-only without explicit channels numbers the counts in file order from start_channel.
TEST_F(SpectrumReaderTest, CountOnlyImplicitNumbering)
{
    const std::string file = "BEGIN\n100 200\n\n300\ncounts end\n";
    // Data begin after the exact line "BEGIN".
    const std::string base = "[data]\nlayout = \"count-only\"\nstart_value = \"BEGIN\"\n";
    // Every number of a line is a count, in order; blank lines take no channel.
    EXPECT_THAT(read(file, base).counts, ElementsAre(100.0, 200.0, 300.0));
    // start_channel 2 leaves channels 0 and 1 at zero and puts 100, 200 and 300 at channels 2 to
    // 4.
    EXPECT_THAT(read(file, base + "start_channel = 2\n").counts, ElementsAre(0.0, 0.0, 100.0, 200.0, 300.0));
    // A negative start_channel gives the same counts as no start_channel.
    EXPECT_THAT(read(file, base + "start_channel = -4\n").counts, ElementsAre(100.0, 200.0, 300.0));
    // The float 1.0 is integral and acts as 1; the boolean true also acts as 1.
    EXPECT_THAT(read(file, base + "start_channel = 1.0\n").counts, ElementsAre(0.0, 100.0, 200.0, 300.0));
    EXPECT_THAT(read(file, base + "start_channel = true\n").counts, ElementsAre(0.0, 100.0, 200.0, 300.0));
    // A non-integral value is no integer: the default applies.
    EXPECT_THAT(read(file, base + "start_channel = 1.5\n").counts, ElementsAre(100.0, 200.0, 300.0));
    // With stop_on_non_numeric false, "counts end" is skipped and the appended "400" takes the
    // next channel.
    EXPECT_THAT(read(file + "400\n", base + "stop_on_non_numeric = false\n").counts,
                ElementsAre(100.0, 200.0, 300.0, 400.0));
    EXPECT_EQ(readError(file + "400\n", base),
              "Data lines follow the line that ends the data in spectrum file: " + (dir_ / "spectrum.txt").string() +
                  " line 5");
}

// index_mode "explicit" (any case) makes count-only read a channel and a count per line like
// pairs.
TEST_F(SpectrumReaderTest, CountOnlyExplicitIndexReadsLikePairs)
{
    // Channel 3 with count 30 comes before channel 1 with count 10, checking that line order does
    // not matter.
    const std::string file = "BEGIN\n3 30\n1 10\n";
    const std::string base = "[data]\nlayout = \"count-only\"\nstart_value = \"BEGIN\"\n";
    // Channels 3 and 1 set counts 30 and 10, giving four entries.
    EXPECT_THAT(read(file, base + "index_mode = \"Explicit\"\n").counts, ElementsAre(0.0, 10.0, 0.0, 30.0));
    // Swapping the columns makes 30 and 10 the channels and 3 and 1 the counts.
    const SpectrumData swapped =
        read(file, base + "index_mode = \"explicit\"\nchannel_column = 1\ncounts_column = 0\n");
    // Highest channel 30 gives 31 entries.
    ASSERT_EQ(swapped.counts.size(), 31u);
    EXPECT_EQ(swapped.counts[10], 1.0);
    EXPECT_EQ(swapped.counts[30], 3.0);
    // An unknown index mode falls back to implicit numbering, so all four numbers are counts in
    // file order.
    EXPECT_THAT(read(file, base + "index_mode = \"other\"\n").counts, ElementsAre(3.0, 30.0, 1.0, 10.0));
}

// File text and extra keys for a count-only reading with use_range_line on.
struct RangeCase {
    // Identifies the case in failure output.
    const char* name;
    // Starts with "$DATA:" where the start marker needs it.
    const char* file;
    // Extra [data] keys appended to the shared definition.
    const char* keys;
    // Expected counts by channel.
    std::vector<double> counts;
};

TEST_F(SpectrumReaderTest, CountOnlyRangeLine)
{
    // The line after the start gives the first and last channel. "0 3" keeps four counts of six;
    // "2 4" puts three counts at channels 2 to 4. A reversed range or a line without two numbers
    // is consumed and ignored, and a blank range line is not tested by stop_on_blank. With an
    // immediate start there is no range line. With explicit channels, the range does not bound
    // them.
    const std::vector<RangeCase> cases = {
        {"range bounds the data", "$DATA:\n0 3\n1\n2\n3\n4\n5\n6\n", "", {1.0, 2.0, 3.0, 4.0}},
        {"range sets the first channel", "$DATA:\n2 4\n1\n2\n3\n4\n", "", {0.0, 0.0, 1.0, 2.0, 3.0}},
        {"negative first channel starts at 0", "$DATA:\n-1 1\n1\n2\n3\n4\n", "", {1.0, 2.0, 3.0}},
        {"reversed range is consumed and ignored", "$DATA:\n7 2\n1\n2\n3\n", "start_channel = 1",
         {0.0, 1.0, 2.0, 3.0}},
        {"range line without two numbers is consumed", "$DATA:\nrange\n1\n2\n", "", {1.0, 2.0}},
        {"range line is not tested by stop rules", "$DATA:\n\n1\n2\n", "stop_on_blank = true", {1.0, 2.0}},
        {"start line at the end leaves nothing", "$DATA:\n", "", {}},
        {"no range line after an immediate start", "0 1\n5\n6\n", "start_mode = \"immediate\"",
         {0.0, 1.0, 5.0, 6.0}},
        {"range with separator", "$DATA:\n0;1\n1\n2\n3\n", "separator = \"semicolon\"", {1.0, 2.0}},
        {"channels named on their lines take no bound", "$DATA:\n0 1\n4 40\n5 50\n6 60\n",
         "index_mode = \"explicit\"", {0.0, 0.0, 0.0, 0.0, 40.0, 50.0, 60.0}},
    };
    // Every case shares the marker "$DATA:" and use_range_line; only the keys appended differ.
    for (const RangeCase& c : cases) {
        // The case's keys come last and can add to or override the defaults shown here.
        const std::string definition = std::string("[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\n"
                                                   "use_range_line = true\n") +
                                       c.keys + "\n";
        // Failures print the case name, since the counts alone do not say which case broke.
        EXPECT_THAT(read(c.file, definition).counts, ElementsAreArray(c.counts)) << c.name;
    }
    // Without the switch the line after the start is data.
    EXPECT_THAT(read("$DATA:\n0 1\n1\n2\n", "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\n").counts,
                ElementsAre(0.0, 1.0, 1.0, 2.0));
}

// CR LF line ends are removed before lines are matched: the end marker "6" matches the line "6\r",
// and the range line "0 1\r" reads as channels 0 to 1.
TEST_F(SpectrumReaderTest, LineEndsOfWindowsFiles)
{
    // The label "real time" matches "Real time 10" without regard to case and without a colon.
    const SpectrumData data = read("Real time 10\r\n$DATA:\r\n5\r\n6\r\n7\r\n",
                                   "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\n"
                                   "end_marker = \"6\"\n"
                                   "[time.real]\nsource = \"line_label\"\nlabel = \"real time\"\n");
    // The end marker on the third data line leaves only 5; nothing follows "7" that continues the
    // data.
    EXPECT_THAT(data.counts, ElementsAre(5.0));
    EXPECT_EQ(data.realTime, 10.0);
    // The range "0 1" bounds the data to two counts, 5 and 6.
    const SpectrumData ranged = read("$DATA:\r\n0 1\r\n5\r\n6\r\n",
                                     "[data]\nlayout = \"count-only\"\nstart_value = \"$DATA:\"\n"
                                     "use_range_line = true\n");
    EXPECT_THAT(ranged.counts, ElementsAre(5.0, 6.0));
}

// A unit spelling and its factor to seconds.
struct UnitCase {
    // Placed verbatim in the definition's unit key.
    const char* unit;
    // Seconds per one of this unit.
    double factor;
};

TEST_F(SpectrumReaderTest, TimeUnits)
{
    // Spellings are compared without regard to case and include singular and plural names.
    // Example: "ms" turns 98.5 into 0.0985 seconds and "h" turns it into 354600.
    const std::vector<UnitCase> cases = {
        {"s", 1.0},           {"sec", 1.0},           {"SECOND", 1.0},        {"seconds", 1.0},
        {"ms", 1e-3},         {"millisecond", 1e-3},  {"milliseconds", 1e-3}, {"us", 1e-6},
        {"\xC2\xB5s", 1e-6},  {"\xCE\xBCs", 1e-6},    {"microsecond", 1e-6},  {"microseconds", 1e-6}, {"ns", 1e-9},
        {"nanosecond", 1e-9}, {"NanoSeconds", 1e-9},
        {"min", 60.0},        {"minutes", 60.0},      {"h", 3600.0},          {"Hours", 3600.0},
    };
    // The definition's unit is the unit of a number that the file writes without one.
    for (const UnitCase& c : cases) {
        // The file writes "Live time: 98.5" without a unit, so the definition's unit decides the
        // factor.
        const SpectrumData data =
            read("Live time: 98.5\n0 1\n", std::string("[data]\nlayout = \"pairs\"\nstop_on_non_numeric = false\n"
                                                        "[time.live]\nsource = \"line_label\"\nlabel = \"Live Time\"\n"
                                                        "unit = \"") +
                                                 c.unit + "\"\n");
        // ASSERT stops this case if no time was read, so the dereference below never runs on an
        // empty optional.
        ASSERT_TRUE(data.liveTime.has_value()) << c.unit;
        // EXPECT_DOUBLE_EQ allows a few units of rounding, so 98.5 * 1e-6 need not equal the
        // reader's product bit for bit.
        EXPECT_DOUBLE_EQ(*data.liveTime, 98.5 * c.factor) << c.unit;
    }
    // No unit is taken as seconds by default.
    for (const char* unit : {"d", "fortnight", ""}) {
        // Units the reader does not know are refused with a message that lists the ones it does;
        // the unit is quoted as given.
        EXPECT_EQ(readError("Live time: 98.5\n0 1\n", std::string("[data]\nlayout = \"pairs\"\n"
                                                                  "[time.live]\nsource = \"line_label\"\n"
                                                                  "label = \"Live Time\"\nunit = \"") +
                                                          unit + "\"\n"),
                  std::string("Unknown time unit \"") + unit +
                      "\" in parser definition; use s, ms, us, ns, min, h or a clock such as hh:mm:ss.")
            << unit;
    }
}

// A [time.real] table body and the real time it must give.
struct TimeCase {
    // Identifies the case in failure output.
    const char* name;
    // Body of the [time.real] table, appended after its header line.
    const char* timeTable;
    // Seconds expected, or nullopt when no time is found.
    std::optional<double> time;
};

// Two time sources are tested: line_label, the number after a label anywhere in the file, and
// marker_values, a numeric field of the line after an exact marker line. A missing or unknown
// source gives no time and no error.
TEST_F(SpectrumReaderTest, TimeSources)
{
    const std::string file = "Start\n"
                             "Real time\n"
                             "Real time (s) 50\n"
                             "#TIMES\n"
                             "10 5, 20 , x\n"
                             "  Preset 7  \n"
                             "#LAST\n";
    // Worked cases: split at white space, the line after "#TIMES" has numeric fields 10, 5 and 20,
    // so index 1 is 5 and index 0 is 10. Split at commas the cells are "10 5", "20" and "x", so
    // index 1 is 20, which unit ms makes 0.02 s. The label "preset " keeps its trailing blank and
    // matches "  Preset 7  ", giving 7.
    const std::vector<TimeCase> cases = {
        {"label: a labelled line without a number is passed over", "source = \"line_label\"\nlabel = \"real time\"",
         50.0},
        {"label: the number after the label", "source = \"LINE_LABEL\"\nlabel = \"real time (s)\"", 50.0},
        {"label: not found", "source = \"line_label\"\nlabel = \"dead time\"", std::nullopt},
        {"label: missing label", "source = \"line_label\"", std::nullopt},
        {"label: label is not trimmed", "source = \"line_label\"\nlabel = \"preset \"", 7.0},
        {"label: empty label is in the first line", "source = \"line_label\"\nlabel = \"\"", std::nullopt},
        {"marker: numeric fields of the next line", "source = \"marker_values\"\nmarker = \"#TIMES\"\nindex = 1",
         5.0},
        {"marker: next line split by separator",
         "source = \"marker_values\"\nmarker = \"#TIMES\"\nseparator = \"comma\"\nindex = 1\nunit = \"ms\"", 0.02},
        {"marker: default index 0", "source = \"marker_values\"\nmarker = \"#TIMES\"", 10.0},
        {"marker: index beyond the fields", "source = \"marker_values\"\nmarker = \"#TIMES\"\nindex = 3",
         std::nullopt},
        {"marker: negative index", "source = \"marker_values\"\nmarker = \"#TIMES\"\nindex = -1", std::nullopt},
        {"marker: marker on the last line", "source = \"marker_values\"\nmarker = \"#LAST\"", std::nullopt},
        {"marker: exact match only", "source = \"marker_values\"\nmarker = \"#times\"", std::nullopt},
        {"marker: missing marker", "source = \"marker_values\"", std::nullopt},
        {"no source", "label = \"real time 5\"", std::nullopt},
        {"unknown source", "source = \"header\"\nlabel = \"real time 5\"", std::nullopt},
    };
    // Each case adds only a [time.real] table, so the live time must stay empty.
    for (const TimeCase& c : cases) {
        // The pairs layout reads the data lines of the same file; only the time table changes.
        const SpectrumData data =
            read(file, std::string("[data]\nlayout = \"pairs\"\n[time.real]\n") + c.timeTable + "\n");
        EXPECT_EQ(data.realTime, c.time) << c.name;
        // Checks that a real time setting never fills the live time.
        EXPECT_FALSE(data.liveTime.has_value()) << c.name;
    }
    // A top-level `time` that is not a table gives no real time and no error.
    EXPECT_FALSE(read(file, "time = 3\n[data]\nlayout = \"pairs\"\n").realTime.has_value());
    // A `real` key that is not a table under [time] is likewise ignored.
    EXPECT_FALSE(read(file, "[data]\nlayout = \"pairs\"\n[time]\nreal = 1\n").realTime.has_value());
}

// A file naming a channel that cannot be an index, and the line the refusal must name.
struct BadChannelCase {
    // Identifies the case in failure output.
    const char* name;
    // File text, usually failing on its last line.
    const char* file;
    // Body of the [data] table.
    const char* dataTable;
    // Line numbers count from 1 and include the start marker line.
    int line;  // the line the refusal names
};

// A measured file comes from outside: whatever channel number it names, the
// reader must neither allocate on its say nor write outside the counts.
TEST_F(SpectrumReaderTest, ChannelNumbersThatCannotBeAnIndexAreErrors)
{
    const std::vector<BadChannelCase> cases = {
        {"negative", "0 1\n-1 5\n", "layout = \"pairs\"", 2},
        {"negative fraction", "-0.5 5\n", "layout = \"pairs\"", 1},
        {"not a number", "nan 5\n", "layout = \"pairs\"", 1},
        {"infinite", "inf 5\n", "layout = \"pairs\"", 1},
        {"just above the bound", "16777217 5\n", "layout = \"pairs\"", 1},
        {"huge", "1e18 5\n", "layout = \"pairs\"", 1},
        {"beyond any integer", "1e300 5\n", "layout = \"pairs\"", 1},
        {"explicit index", "BEGIN\n-3 1\n", "layout = \"count-only\"\nstart_value = \"BEGIN\"\nindex_mode = \"explicit\"",
         2},
        {"range start above the bound", "BEGIN\n2e7 3e7\n1\n",
         "layout = \"count-only\"\nstart_value = \"BEGIN\"\nuse_range_line = true", 2},
        {"range end infinite", "BEGIN\n0 inf\n1\n",
         "layout = \"count-only\"\nstart_value = \"BEGIN\"\nuse_range_line = true", 2},
        {"implicit numbering from a huge start channel", "BEGIN\n\n1\n",
         "layout = \"count-only\"\nstart_value = \"BEGIN\"\nstart_channel = 4000000000000", 3},
    };
    // Each case writes its own file and parses its own definition.
    for (const BadChannelCase& c : cases) {
        const std::string path = writeFile(c.file);
        const toml::table definition = toml::parse(std::string("[data]\n") + c.dataTable + "\n");
        try {
            // The read must throw; ADD_FAILURE records a failure and lets the loop go on to the
            // other cases.
            SpectrumReader::readWithDefinition(path, definition);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const SpectrumReadError& error) {
            // Every case shares one message, differing only in path and line.
            EXPECT_EQ(std::string(error.what()),
                      "Channel number out of range in spectrum file: " + path + " line " + std::to_string(c.line))
                << c.name;
        }
    }
}

// Channel 16777216 is the highest accepted. The counts vector then holds 16777217 doubles, about
// 128 MiB, so this test allocates that much.
TEST_F(SpectrumReaderTest, HighestChannelIsAccepted)
{
    // A single line naming the highest channel forces the full vector.
    const SpectrumData data = read("16777216 5\n", "[data]\nlayout = \"pairs\"\n");
    // ASSERT stops before back() if the size differs, since an empty vector would make back()
    // undefined.
    ASSERT_EQ(data.counts.size(), 16777217u);
    // Every channel below the last stays zero; only the last holds 5.
    EXPECT_EQ(data.counts.back(), 5.0);
    // A negative zero is channel 0, not a negative channel.
    EXPECT_THAT(read("-0 5\n", "[data]\nlayout = \"pairs\"\n").counts, ElementsAre(5.0));
}

} // namespace
} // namespace dorvane

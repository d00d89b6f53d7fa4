/*
 * Tests how parser definitions are found by id and how their values are checked. The fixture
 * builds a scratch tree, points APPDATA at a user folder and makes parent/work the current folder,
 * and writeFile places TOML where the lookup searches: the user folder's Dorvane/formats and the
 * current folder's formats. The tests cover exact id matching, the file-stem fallback, which
 * folder wins, unparsable files, the exact refusal messages of loadCheckedTableById and
 * refusalOfValues, how each separator splits a file read through SpectrumReader, and that every
 * shipped definition passes the check.
 */
#include "core/ParserDefinitionLookup.h"

#include "core/ParserDefinitionKeys.h"
#include "core/SpectrumReadError.h"
#include "core/SpectrumReader.h"
#include "tests/config/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Definitions are installed into a private user folder (APPDATA) and a
// private current folder two levels below a scratch folder, so that the
// lookup sees only what the test puts there.
class ParserDefinitionLookupTest : public ::testing::Test {
protected:
    ParserDefinitionLookupTest()
    {
        // The working folder is created before current_ is emplaced, since only an existing folder
        // can be made current; current_ is optional so that this happens in the body, after all
        // other members are set.
        fs::create_directories(work_);
        current_.emplace(work_);
    }

    void writeFile(const fs::path& path, const std::string& content) const
    {
        // scratch_.write is given the path relative to the scratch root, so callers can pass
        // absolute paths built from root_.
        scratch_.write(fs::relative(path, scratch_.path()), content);
    }

    fs::path userDefinitions() const { return user_ / "Dorvane" / "formats"; }
    fs::path workDefinitions() const { return work_ / "formats"; }

    testing::ScratchFolder scratch_;
    // Members initialise in declaration order: root_ needs scratch_ before it, and user_ must be
    // set before appData_ copies it into APPDATA.
    fs::path root_ = scratch_.path();
    fs::path user_ = root_ / "user";
    fs::path work_ = root_ / "parent" / "work";
    testing::ScopedEnvironment appData_{"APPDATA", user_.string()};
    std::optional<testing::ScopedCurrentFolder> current_;
};

TEST_F(ParserDefinitionLookupTest, FindsTheDefinitionByIdAndReadsSpectraWithIt)
{
    // The file is named lab.toml but carries id lab_a, so the match is on the id key.
    writeFile(userDefinitions() / "lab.toml", "id = \"lab_a\"\nname = \"Lab A\"\n"
                                              "[data]\nlayout = \"count-only\"\nstart_value = \"DATA\"\n");
    const std::optional<toml::table> definition = ParserDefinitions::loadTableById("lab_a");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ((*definition)["name"].value_or(std::string()), "Lab A");

    writeFile(root_ / "sample_A.txt", "header\nDATA\n4\n5\n");
    // With layout count-only and start_value DATA, the header line is skipped and the two lines
    // after DATA are read as counts 4 and 5.
    const SpectrumData data = SpectrumReader::readWithDefinition((root_ / "sample_A.txt").string(), *definition);
    EXPECT_THAT(data.counts, ElementsAre(4.0, 5.0));
}

TEST_F(ParserDefinitionLookupTest, IdsCompareExactly)
{
    writeFile(userDefinitions() / "lab.toml", "id = \"lab_a\"\n[data]\nlayout = \"pairs\"\n");
    // Neither another letter case nor the file stem lab matches once the file has an id, and the
    // empty id matches nothing.
    EXPECT_FALSE(ParserDefinitions::loadTableById("LAB_A").has_value());
    EXPECT_FALSE(ParserDefinitions::loadTableById("lab").has_value());
    EXPECT_FALSE(ParserDefinitions::loadTableById("").has_value());
}

TEST_F(ParserDefinitionLookupTest, FileWithoutIdIsFoundByItsStem)
{
    writeFile(workDefinitions() / "plain_columns.toml", "[data]\nlayout = \"pairs\"\n");
    // With no id key, the file stem plain_columns serves as the id.
    const std::optional<toml::table> definition = ParserDefinitions::loadTableById("plain_columns");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ((*definition)["data"]["layout"].value_or(std::string()), "pairs");
}

TEST_F(ParserDefinitionLookupTest, TheUserFolderWinsOverTheCurrentFolder)
{
    writeFile(userDefinitions() / "mine.toml", "id = \"shared\"\nname = \"user copy\"\n");
    writeFile(workDefinitions() / "theirs.toml", "id = \"shared\"\nname = \"working copy\"\n");
    // Both folders hold id shared; the copy in the user folder is returned.
    const std::optional<toml::table> definition = ParserDefinitions::loadTableById("shared");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ((*definition)["name"].value_or(std::string()), "user copy");
}

TEST_F(ParserDefinitionLookupTest, BrokenDefinitionsAreNotFound)
{
    writeFile(userDefinitions() / "broken.toml", "id = \"broken\"\n[data\n");
    writeFile(userDefinitions() / "empty_id.toml", "id = \"\"\n[data]\nlayout = \"pairs\"\n");
    // A file that fails to parse is not found, and an empty id is not replaced by the stem
    // empty_id.
    EXPECT_FALSE(ParserDefinitions::loadTableById("broken").has_value());
    EXPECT_FALSE(ParserDefinitions::loadTableById("empty_id").has_value());
}

// Every key of a definition whose value lies outside what the key takes is
// refused when the definition is loaded for a read, naming the file, the key
// and the values it takes; left to its default, the value misread every file
// far from the cause ("separator = \",\"" split at white space).
TEST_F(ParserDefinitionLookupTest, ValuesOutsideTheirSetsAreRefusedNamingFileAndKey)
{
    // The accepted separator spellings, shared by every separator message below.
    const std::string separators = "\"whitespace\", \"space\", \"spaces\" or spaces (white space), \"tab\" or a "
                                   "tab, \"comma\" or \",\", \"semicolon\" or \";\"";
    const struct {
        std::string keys;   // TOML after the table's header
        std::string table;  // "data", "time.real" or "time.live"
        std::string said;   // after "<file>: "
    } cases[] = {
        {"separator = \"csv\"", "data", "data.separator is \"csv\"; it takes " + separators + "."},
        {"separator = \"|\"", "data", "data.separator is \"|\"; it takes " + separators + "."},
        {"separator = \", \"", "data", "data.separator is \", \"; it takes " + separators + "."},
        {"separator = \"\"", "data", "data.separator is \"\"; it takes " + separators + "."},
        {"separator = 44", "data", "data.separator is 44; it takes " + separators + "."},
        {"layout = \"histogram\"", "data",
         "data.layout is \"histogram\"; it takes \"pairs\", \"channel-count-pairs\" or \"count-only\"."},
        {"start_mode = \"begin\"", "data",
         "data.start_mode is \"begin\"; it takes \"immediate\", \"marker\" or \"label\"."},
        {"start_value = 5", "data", "data.start_value is 5; it takes a text in quotes."},
        {"end_marker = true", "data", "data.end_marker is true; it takes a text in quotes."},
        {"index_mode = \"named\"", "data", "data.index_mode is \"named\"; it takes \"implicit\" or \"explicit\"."},
        {"stop_on_blank = \"yes\"", "data", "data.stop_on_blank is \"yes\"; it takes true or false."},
        {"stop_on_non_numeric = 0.5", "data", "data.stop_on_non_numeric is 0.5; it takes true or false."},
        {"use_range_line = \"true\"", "data", "data.use_range_line is \"true\"; it takes true or false."},
        {"channel_column = -1", "data", "data.channel_column is -1; it takes a whole number from 0."},
        {"counts_column = 1.5", "data", "data.counts_column is 1.5; it takes a whole number from 0."},
        {"start_channel = \"1\"", "data", "data.start_channel is \"1\"; it takes a whole number."},
        {"source = \"label\"", "time.real",
         "time.real.source is \"label\"; it takes \"none\", \"line_label\" or \"marker_values\"."},
        {"source = \"marker_values\"\nmarker = \"$T\"\nindex = -1", "time.live",
         "time.live.index is -1; it takes a whole number from 0."},
        {"source = \"marker_values\"\nmarker = \"$T\"\nseparator = \"blank\"", "time.live",
         "time.live.separator is \"blank\"; it takes " + separators + "."},
        {"source = \"line_label\"\nlabel = 3", "time.live", "time.live.label is 3; it takes a text in quotes."},
        {"source = \"line_label\"\nlabel = \"LT\"\nunit = \"ks\"", "time.live",
         "time.live.unit is \"ks\"; it takes \"s\", \"ms\", \"us\", \"ns\", \"min\", \"h\" or a clock such as "
         "\"hh:mm:ss\"."},
    };
    const fs::path file = userDefinitions() / "lab.toml";
    writeFile(root_ / "sample.txt", "Channel Counts\n0 4\n1 5\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const bool inData = c.table == "data";
        std::string definition = "id = \"lab\"\n[data]\n";
        // Every definition gets layout pairs unless the case sets layout itself, since a key given
        // twice would make the TOML invalid.
        if (!inData || c.keys.find("layout") == std::string::npos) {
            definition += "layout = \"pairs\"\n";
        }
        // Data keys go straight under [data]; time keys get their own table header after it.
        definition += inData ? c.keys + "\n" : "[" + c.table + "]\n" + c.keys + "\n";
        writeFile(file, definition);
        try {
            // The checked load must throw SpectrumReadError for each case; ADD_FAILURE marks a
            // case that loaded.
            ParserDefinitions::loadCheckedTableById("lab");
            ADD_FAILURE() << "read";
        } catch (const SpectrumReadError& error) {
            // The message is the full file path followed by the case's own text.
            EXPECT_EQ(std::string(error.what()), "Parser definition " + file.string() + ": " + c.said);
        }
    }
    // Each value outside its set is named, one line each.
    writeFile(file, "id = \"lab\"\n[data]\nlayout = \"pairs\"\nseparator = \"csv\"\nstart_mode = \"x\"\n"
                    "[time]\nreal = 5\n");
    // The unchecked lookup still finds the file; refusalOfValues, given the label f, returns one
    // line per bad value joined by newlines with none after the last, and refuses time.real = 5
    // for not being a table.
    EXPECT_EQ(ParserDefinitionKeys::refusalOfValues(*ParserDefinitions::loadTableById("lab"), "f"),
              "Parser definition f: data.start_mode is \"x\"; it takes \"immediate\", \"marker\" or \"label\".\n"
              "Parser definition f: data.separator is \"csv\"; it takes " + separators + ".\n"
              "Parser definition f: time.real is 5; it takes a table of keys.");
}

// A separator is named by its word or written as itself, in the data and
// in a time's values alike, and the file is split where it says.
TEST_F(ParserDefinitionLookupTest, ASeparatorNamedOrWrittenAsItselfSplitsWhereItSays)
{
    // Cases include a capitalised word, a run of spaces, an escaped tab and a written comma or
    // semicolon with spaces around it in the data, so each spelling is tried against the split it
    // must produce.
    const struct {
        std::string separator;  // as TOML writes it
        std::string between;    // what stands between the fields of a line
    } cases[] = {
        {"\"whitespace\"", "  "}, {"\"space\"", " "}, {"\"Spaces\"", "\t "}, {"\" \"", " "},
        {"\"   \"", "  "},        {"\"tab\"", "\t"},  {"\"\\t\"", "\t"},     {"\"comma\"", ","},
        {"\",\"", ", "},          {"\"semicolon\"", ";"}, {"\";\"", " ; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator);
        // Each separator serves both the data lines and the time.real marker values, so one
        // spelling is checked in both places.
        writeFile(userDefinitions() / "lab.toml",
                  "id = \"lab\"\n[data]\nlayout = \"pairs\"\nstart_mode = \"immediate\"\nstop_on_blank = true\nseparator = " +
                      c.separator +
                      "\n[time.real]\nsource = \"marker_values\"\nmarker = \"$T\"\nindex = 1\nseparator = " +
                      c.separator + "\n");
        // The blank line ends the data through stop_on_blank; the line after $T holds 600 and 612,
        // and index 1 picks 612 as the real time.
        writeFile(root_ / "sample.txt",
                  "0" + c.between + "7\n1" + c.between + "9\n\n$T\n600" + c.between + "612\n");
        const toml::table definition = ParserDefinitions::loadCheckedTableById("lab");
        const SpectrumData data = SpectrumReader::readWithDefinition((root_ / "sample.txt").string(), definition);
        EXPECT_THAT(data.counts, ElementsAre(7.0, 9.0));
        EXPECT_EQ(data.realTime, std::optional<double>(612.0));
    }
}

// Values in any letter case, integers for booleans and whole floats for
// integers are what the keys take; so is every definition the labs and the
// examples write.
TEST_F(ParserDefinitionLookupTest, DefinitionsThatSayWhatTheyMeanAreLoaded)
{
    // Mixed letter case, 1 and 0 for booleans, 0.0 for a column number, a negative start_channel
    // and an empty end_marker are all accepted by the checked load.
    writeFile(userDefinitions() / "lab.toml",
              "id = \"lab\"\n[data]\nlayout = \"Count-Only\"\nstart_mode = \"MARKER\"\nstart_value = \"DATA\"\n"
              "separator = \"Tab\"\nstop_on_blank = 1\nstop_on_non_numeric = false\nchannel_column = 0.0\n"
              "counts_column = true\nindex_mode = \"Explicit\"\nstart_channel = -3\nuse_range_line = 0\n"
              "end_marker = \"\"\n[time.real]\nsource = \"None\"\n[time.live]\nsource = \"Marker_Values\"\n"
              "marker = \"$T\"\nindex = 1\nseparator = \"whitespace\"\nunit = \"hh:mm:ss\"\n");
    EXPECT_NO_THROW(ParserDefinitions::loadCheckedTableById("lab"));

    std::vector<fs::path> shipped;
    for (const char* folder :
         {"tests/core/data/lab-spectra/definitions", "examples/demo/parsers", "examples/simnra/formats"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(DORVANE_SOURCE_DIR) / folder)) {
            shipped.push_back(entry.path());
        }
    }
    // At least 20 files must be found, so an empty or moved folder fails rather than passing with
    // nothing checked.
    EXPECT_GE(shipped.size(), 20u);
    for (const fs::path& path : shipped) {
        SCOPED_TRACE(path.string());
        // parse_file throws on TOML that does not parse, which fails the test.
        const toml::table definition = toml::parse_file(path.string());
        // An empty refusal means no value lies outside its set.
        EXPECT_EQ(ParserDefinitionKeys::refusalOfValues(definition, path.string()), "");
    }
}

} // namespace
} // namespace dorvane

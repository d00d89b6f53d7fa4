/*
 * Checks that readResultsDocument and readResultsFile yield the same document, or the same error
 * text, as toml++ on results text. sameNode compares two toml nodes recursively, with floats
 * compared bit for bit. sameOutcome parses a text both with toml::parse and with readWithRows,
 * which puts the rows handed to the callback back into a BatchResults array, and then compares the
 * documents or the error messages. The case table pairs row texts with whether
 * isPlainBatchResultRows should take them; texts it declines must still read exactly as toml++
 * reads them. Further tests cover text around the rows, random floats, files written by
 * FitResultManager::saveToToml, the order rows are handed on, and paths that are not regular
 * files.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include "core/FitResultManager.h"
#include "core/ResultsDocument.h"

using namespace dorvane;

namespace {

// Same type and value everywhere, floats compared bit for bit (so that -0.0
// differs from 0.0 and NaN equals NaN).
::testing::AssertionResult sameNode(const toml::node& expected, const toml::node& actual, const std::string& where) {
    // Types are checked first, so each branch below can dereference actual's matching as_*
    // pointer.
    if (expected.type() != actual.type()) return ::testing::AssertionFailure() << where << ": types differ";
    if (const auto* number = expected.as_floating_point()) {
        const double a = number->get();
        const double b = actual.as_floating_point()->get();
        std::uint64_t bitsA = 0;
        std::uint64_t bitsB = 0;
        // Comparing the bytes rather than the values makes 0.0 and -0.0 differ by their sign bit
        // and lets two NaNs with the same bits match, neither of which == does.
        std::memcpy(&bitsA, &a, sizeof a);
        std::memcpy(&bitsB, &b, sizeof b);
        if (bitsA != bitsB) return ::testing::AssertionFailure() << where << ": " << a << " != " << b;
    } else if (const auto* integer = expected.as_integer()) {
        if (integer->get() != actual.as_integer()->get()) return ::testing::AssertionFailure() << where << ": integers differ";
    } else if (const auto* text = expected.as_string()) {
        if (text->get() != actual.as_string()->get()) return ::testing::AssertionFailure() << where << ": strings differ";
    } else if (const auto* flag = expected.as_boolean()) {
        if (flag->get() != actual.as_boolean()->get()) return ::testing::AssertionFailure() << where << ": booleans differ";
    } else if (const auto* table = expected.as_table()) {
        const toml::table& other = *actual.as_table();
        // Equal sizes plus every expected key found in the other table means both tables hold the
        // same keys.
        if (table->size() != other.size()) return ::testing::AssertionFailure() << where << ": table sizes differ";
        for (const auto& [key, value] : *table) {
            const toml::node* counterpart = other.get(key.str());
            if (counterpart == nullptr) return ::testing::AssertionFailure() << where << ": no key " << key.str();
            // The path grows as the comparison descends, e.g.
            // "root.BatchResults[0].Breakdown.RBS", so a failure names the node that differs.
            if (auto same = sameNode(value, *counterpart, where + "." + std::string(key.str())); !same) return same;
        }
    } else if (const auto* array = expected.as_array()) {
        const toml::array& other = *actual.as_array();
        if (array->size() != other.size()) return ::testing::AssertionFailure() << where << ": array sizes differ";
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (auto same = sameNode((*array)[i], other[i], where + "[" + std::to_string(i) + "]"); !same) return same;
        }
    } else if (const auto* date = expected.as_date()) {
        if (date->get() != actual.as_date()->get()) return ::testing::AssertionFailure() << where << ": dates differ";
    } else {
        // Times and date-times end here and fail; among the values tested only dates occur.
        return ::testing::AssertionFailure() << where << ": unexpected node type";
    }
    return ::testing::AssertionSuccess();
}

// toml++'s answer for text: the document, or its error with position.
struct Outcome {
    // Set when parsing succeeds; error is then left empty.
    std::optional<toml::table> document;
    std::string error;
};

// Only toml::parse_error is turned into text; any other exception leaves the test.
template <typename Parse>
Outcome outcomeOf(Parse parse) {
    Outcome outcome;
    try {
        outcome.document = parse();
    } catch (const toml::parse_error& error) {
        std::ostringstream text;
        // Streaming the error gives toml++'s description with the source path, line and column,
        // which the comparison below needs to match exactly.
        text << error;  // description with line and column
        outcome.error = text.str();
    }
    return outcome;
}

// The document read with its rows put back as the array of tables they came
// from (every case here has tables only in that array).
toml::table readWithRows(const std::string& text) {
    // Rows collect in the order the reader hands them on.
    toml::array rows;
    ResultsDocument document = readResultsDocument(text, "rows.dorv", [&](const toml::table& row) { rows.push_back(row); });
    // The array is put back only when the reader reports rows at the root, so a document without
    // them is compared as read. Key order does not matter because sameNode looks tables up by key.
    if (document.hasRootRows) document.root.insert("BatchResults", std::move(rows));
    return std::move(document.root);
}

::testing::AssertionResult sameOutcome(const std::string& text) {
    // Both sides use the source name "rows.dorv", so error texts that include it can match.
    const Outcome expected = outcomeOf([&] { return toml::parse(std::string_view(text), std::string_view("rows.dorv")); });
    const Outcome actual = outcomeOf([&] { return readWithRows(text); });
    // One side parsed and the other failed.
    if (expected.document.has_value() != actual.document.has_value()) {
        return ::testing::AssertionFailure() << "toml++: " << (expected.document ? "parses" : expected.error)
                                             << "; reader: " << (actual.document ? "parses" : actual.error);
    }
    if (!expected.document) {
        // A failure counts as the same only if the message, with its position, is identical.
        if (expected.error != actual.error) {
            return ::testing::AssertionFailure() << "errors differ: " << expected.error << " / " << actual.error;
        }
        return ::testing::AssertionSuccess();
    }
    return sameNode(*expected.document, *actual.document, "root");
}

// A configuration ahead of the rows, so that each case is also read after other tables.
const std::string kConfig = "[Config]\n[Config.Analysis]\nSample_list = [ 'a', 'b' ]\n\n";

std::string rowWith(const std::string& line) {
    // The line under test comes before the indented Breakdown sub-table, so it belongs to the row
    // itself rather than to Breakdown.
    return "[[BatchResults]]\nChi2 = 1.5\nSample = \"a\"\n" + line + "\n\n    [BatchResults.Breakdown]\n    RBS = 1.0\n";
}

struct Case {
    const char* name;
    std::string rows;  // follows kConfig
    // When false, the text goes to toml++, and the outcome, whether a document or an error, must
    // still match.
    bool recognised;   // read by the scanner rather than toml++
};

std::vector<Case> cases() {
    // The first group must be taken by the scanner; from "beyond the float range" on, the cases
    // are ones it must decline, apart from the literal-string cases that it takes.
    return {
        {"writer layout",
         "[[BatchResults]]\nChi2 = 2.5\nEvalCount = 20000\nSample = \"map_0_x_50_y\"\nStatus = \"Finished\"\n\n"
         "    [BatchResults.Breakdown]\n    PIXE = 1.0\n    RBS = 1.5\n\n    [BatchResults.Parameters]\n"
         "    Thickness_1 = 100.0\n\n[[BatchResults]]\nChi2 = 3.0\nSample = \"b\"\n",
         true},
        {"seventeen digits", rowWith("X = 0.59999999999999998"), true},
        {"exponent with sign", rowWith("X = 1e+20"), true},
        {"exponent with leading zeros", rowWith("X = 1.0000000000000001e-05"), true},
        {"capital exponent", rowWith("X = 2E3"), true},
        {"negative zero", rowWith("X = -0.0"), true},
        {"zero with exponent", rowWith("X = 0e999"), true},
        {"nan", rowWith("X = nan"), true},
        {"inf", rowWith("X = inf"), true},
        {"negative inf", rowWith("X = -inf"), true},
        {"largest double", rowWith("X = 1.7976931348623157e308"), true},
        {"smallest normal", rowWith("X = 2.2250738585072014e-308"), true},
        {"many digits", rowWith("X = 3.14159265358979323846264338327950"), true},
        {"integer", rowWith("EvalCount = 123456789012345678"), true},
        {"negative integer", rowWith("EvalCount = -42"), true},
        {"negative zero integer", rowWith("EvalCount = -0"), true},
        {"booleans", rowWith("Flag = true\nOther = false"), true},
        {"escapes", rowWith("Status = \"a\\\"b\\\\c\\n\\t\\r\\b\\f\""), true},
        {"unicode escapes", rowWith("Status = \"\\u00e4\\U0001F600\\u0000\""), true},
        {"raw UTF-8", rowWith("Status = \"Probe \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80\""), true},
        {"raw tab", rowWith("Status = \"a\tb\""), true},
        {"quoted key", rowWith("\"two words\" = 1.0"), true},
        {"blanks and indentation", "[[BatchResults]]  \n\tChi2=1.0\n\n\n   Sample   =   \"a\"   \n  [[BatchResults]]\n", true},
        {"CRLF", "[[BatchResults]]\r\nChi2 = 1.0\r\n\r\n    [BatchResults.Breakdown]\r\n    RBS = 0.5\r\n", true},
        {"no final line break", rowWith("X = 1.0") + "    PIXE = 2.0", true},
        {"empty sub-table", "[[BatchResults]]\nChi2 = 1.0\n\n    [BatchResults.Parameters]\n", true},

        {"beyond the float range", rowWith("X = 1e400"), false},
        {"subnormal", rowWith("X = 5e-324"), false},
        {"underflow", rowWith("X = 1e-400"), false},
        {"very long digit string", rowWith("X = 0.1000000000000000055511151231257827021181583404541015625"), false},
        {"longer than toml++ allows", rowWith("X = 1." + std::string(200, '3')), false},
        {"plus sign", rowWith("X = +1.5"), false},
        {"underscores", rowWith("X = 1_000.5"), false},
        {"leading zero", rowWith("X = 01.5"), false},
        {"point without digits", rowWith("X = 1."), false},
        {"no integer part", rowWith("X = .5"), false},
        {"negative nan", rowWith("X = -nan"), false},
        {"huge integer", rowWith("EvalCount = 9223372036854775807"), false},
        {"integer overflow", rowWith("EvalCount = 99999999999999999999"), false},
        {"hexadecimal", rowWith("EvalCount = 0x1F"), false},
        {"date", rowWith("When = 1979-05-27"), false},
        {"surrogate escape", rowWith("Status = \"\\uD800\""), false},
        {"escape out of range", rowWith("Status = \"\\U00110000\""), false},
        {"unknown escape", rowWith("Status = \"\\x41\""), false},
        {"invalid UTF-8", rowWith("Status = \"\xFF\""), false},
        {"overlong UTF-8", rowWith("Status = \"\xC0\xAF\""), false},
        {"control character", rowWith("Status = \"a\x01\""), false},
        {"unterminated string", rowWith("Status = \"abc"), false},
        {"literal string", rowWith("Status = 'Finished \\ \" \xC3\xA4'"), true},
        {"literal key", rowWith("'two \"words\"' = 1.0"), true},
        {"empty literal string", rowWith("Status = ''"), true},
        {"multi-line string", rowWith("Status = \"\"\"\nFinished\"\"\""), false},
        {"multi-line literal string", rowWith("Status = \'\'\'\nFinished\'\'\'"), false},
        {"literal string with control character", rowWith("Status = 'a\x7F'"), false},
        {"comment line", rowWith("# a note\nX = 1.0"), false},
        {"trailing comment", rowWith("X = 1.0 # a note"), false},
        {"inline table", "[[BatchResults]]\nChi2 = 1.0\nBreakdown = { RBS = 1.0 }\n", false},
        {"array value", rowWith("X = [ 1.0, 2.0 ]"), false},
        {"dotted key", rowWith("Breakdown.RBS = 1.0"), false},
        {"repeated key", rowWith("Chi2 = 2.0"), false},
        {"repeated sub-table", rowWith("") + "\n    [BatchResults.Breakdown]\n    PIXE = 1.0\n", false},
        {"sub-table over a value", "[[BatchResults]]\nBreakdown = 1.0\n[BatchResults.Breakdown]\n", false},
        {"other sub-table", rowWith("") + "[BatchResults.Other]\nX = 1.0\n", false},
        {"table after the rows", rowWith("") + "[Extra]\nX = 1.0\n", false},
        {"missing value", rowWith("X ="), false},
        {"lone carriage return", rowWith("X = 1.0\rY = 2.0"), false},
    };
}

TEST(ResultsDocument, ReadsEveryCaseAsTomlDoes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The scanner's decision is checked on the rows alone, without kConfig.
        EXPECT_EQ(isPlainBatchResultRows(c.rows), c.recognised);
        EXPECT_TRUE(sameOutcome(kConfig + c.rows));
        EXPECT_TRUE(sameOutcome(c.rows));  // rows only, as a results file
    }
}

TEST(ResultsDocument, ReadsTheTextAroundTheRowsAsTomlDoes) {
    const std::string row = rowWith("X = 1.0");
    // Texts where the rows' surroundings decide the outcome: headers inside strings, BatchResults
    // defined before the rows, rows in another table, errors ahead of the rows, a byte order mark
    // and empty text.
    const std::vector<std::string> documents = {
        // A row header inside a multi-line string of the configuration.
        "[Config]\nNote = '''\n" + row + "'''\n",
        "[Config]\nNote = \"\"\"\n" + row,
        // BatchResults given before the rows, which toml++ refuses.
        "BatchResults = 3\n" + row,
        "[BatchResults]\nX = 1\n" + row,
        "BatchResults.X = 1\n" + row,
        // Rows under Config, and rows ahead of the configuration.
        "[[Config.BatchResults]]\nChi2 = 1.0\n",
        row + "[Config]\nX = 1\n",
        // An error in the configuration keeps toml++'s position.
        "[Config]\nX = = 1\n\n" + row,
        // Byte order mark, header not at a line start, empty text.
        "\xEF\xBB\xBF" + kConfig + row,
        "X = 1 [[BatchResults]]\n",
        "",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(sameOutcome(text));
    }
}

// Doubles of every magnitude, written the ways this program and people do:
// 17 significant digits, the shortest form, and a few fixed precisions.
TEST(ResultsDocument, ReadsRandomFloatsAsTomlDoes) {
    // A fixed seed gives the same 4000 bit patterns on every run.
    std::mt19937_64 random(20261214);
    std::string rows = "[[BatchResults]]\n";
    int written = 0;
    for (int i = 0; i < 4000; ++i) {
        std::uint64_t bits = random();
        double value = 0.0;
        // Random 64-bit patterns taken as doubles cover every exponent, including subnormals;
        // about 1 in 2048 has the all-ones exponent of inf or NaN and is skipped.
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        char buffer[64];
        // Form 0 writes 17 significant digits, form 1 the shortest form that reads back, and forms
        // 2 and 3 scientific notation with 10 and 15 digits after the point.
        const int form = i % 4;
        std::to_chars_result result{};
        if (form == 0) {
            result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
        } else if (form == 1) {
            result = std::to_chars(buffer, buffer + sizeof buffer, value);
        } else {
            result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, form * 5);
        }
        std::string text(buffer, result.ptr);
        // Integral text such as "5" for 5.0 becomes "5.0", so TOML still reads a float.
        if (text.find_first_of(".eE") == std::string::npos) text += ".0";
        rows += "V" + std::to_string(i) + " = " + text + "\n";
        ++written;
    }
    // With about two of 4000 patterns skipped, more than 3000 rows is a loose floor.
    ASSERT_GT(written, 3000);
    EXPECT_TRUE(sameOutcome(rows));
}

TEST(ResultsDocument, ReadsWhatTheResultsManagerWrites) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dorvane-results-document-" + std::to_string(std::random_device{}()) + ".toml");
    FitResultManager manager;
    for (int i = 0; i < 3; ++i) {
        FitResult result;
        // A quote and a two-byte character in each name make the writer escape and keep UTF-8.
        result.sample = "s\"" + std::to_string(i) + " \xC3\xA4";
        result.chi2 = 0.1 * i - 0.0;
        result.evalCount = 1000 + static_cast<std::uint64_t>(i);
        // A key with a space needs quoting, and -0.0 checks that the sign survives writing and
        // reading.
        result.breakdown = {{"RBS", 1.0 / 3.0}, {"two words", -0.0}};
        // Thickness_1 runs 0, 1e-300 and 2e-300, and Conc_Si_1 is NaN.
        result.parameters = {{"Thickness_1", 1e-300 * i}, {"Conc_Si_1", std::nan("")}};
        manager.addOrReplace(result);
    }
    ASSERT_TRUE(manager.saveToToml(path.string()));
    // Read in binary so the bytes are compared as written.
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Removed before the asserts, so a failure below leaves no file behind.
    std::filesystem::remove(path);
    // isPlainBatchResultRows takes the rows only, so the text from the first row header on is
    // checked.
    const std::size_t rows = text.find("[[BatchResults]]");
    ASSERT_NE(rows, std::string::npos);
    EXPECT_TRUE(isPlainBatchResultRows(text.substr(rows))) << text;
    EXPECT_TRUE(sameOutcome(text));
}

// The rows handed on one by one are the tables of the array toml++ reads, and
// the rest of the document is toml++'s without that array.
TEST(ResultsDocument, HandsOnTheRowsOfTheRootInFileOrder) {
    // Each text with whether the reader should report rows at the root. Only tables are handed on
    // from a mixed inline array, and an empty root array still counts as rows, while rows under
    // Config are not handed on.
    const std::vector<std::pair<std::string, bool>> documents = {
        {kConfig + rowWith("X = 1.0") + rowWith("X = 2.0") + "[[BatchResults]]\n", true},  // read by the scanner
        {kConfig + rowWith("X = 1.0 # note") + rowWith("X = 2.0"), true},                  // read by toml++
        {"BatchResults = [ { Sample = 'a' }, 3, { Sample = 'b' } ]\n", true},
        {"BatchResults = []\n[[Config.BatchResults]]\nSample = 'a'\n", true},
        {"BatchResults = 3\n", false},
        {kConfig, false},
    };
    for (const auto& [text, hasRows] : documents) {
        SCOPED_TRACE(text);
        // Every text here parses, so toml++ gives the expected document.
        const toml::table expected = toml::parse(text);
        std::vector<toml::table> rows;
        const ResultsDocument document =
            readResultsDocument(text, "rows.dorv", [&](const toml::table& row) { rows.push_back(row); });
        EXPECT_EQ(document.hasRootRows, hasRows);
        // What document.root must equal: toml++'s document without the BatchResults array.
        toml::table rest = expected;
        toml::array expectedRows;
        if (const toml::array* array = expected.get_as<toml::array>("BatchResults")) {
            for (const toml::node& row : *array) {
                // Non-table elements such as the 3 are left out, matching what the callback
                // receives.
                if (row.is_table()) expectedRows.push_back(row);
            }
            rest.erase("BatchResults");
        }
        toml::array actualRows;
        for (const toml::table& row : rows) actualRows.push_back(row);
        EXPECT_TRUE(sameNode(expectedRows, actualRows, "rows"));
        EXPECT_TRUE(sameNode(rest, document.root, "root"));
    }
}

TEST(ResultsDocument, FileThatCannotBeReadGivesTheErrorOfToml) {
    // The folder does not exist, so both readers must fail to open the file.
    const std::string missing =
        (std::filesystem::temp_directory_path() / "dorvane-results-document-absent" / "none.toml").string();
    const Outcome expected = outcomeOf([&] { return toml::parse_file(missing); });
    // .root makes the lambda return a table, as toml::parse_file does.
    const Outcome actual = outcomeOf([&] { return readResultsFile(missing, [](const toml::table&) {}).root; });
    ASSERT_FALSE(expected.document.has_value());
    EXPECT_EQ(actual.error, expected.error);
}

TEST(ResultsDocument, SomethingOtherThanAFileIsRefusedBeforeItIsOpened) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dorvane-results-document-kinds-" + std::to_string(::getpid()));
    // create_directories makes x.dorv a folder with a results-file name.
    std::filesystem::create_directories(folder / "x.dorv");
    const std::string fifo = (folder / "pipe.dorv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link points to the FIFO; its message names the link path itself.
    std::filesystem::create_symlink(fifo, folder / "link.dorv");
    struct Case {
        std::string path;
        std::string message;
    };
    // A folder made a string of its nonsense size; a FIFO blocked for ever.
    const Case cases[] = {
        {(folder / "x.dorv").string(), "A folder, not a file: " + (folder / "x.dorv").string()},
        {fifo, "Not a regular file: " + fifo},
        {(folder / "link.dorv").string(), "Not a regular file: " + (folder / "link.dorv").string()},
    };
    for (const Case& c : cases) {
        try {
            // The callback fails the test if any row is handed on before the refusal.
            readResultsFile(c.path, [](const toml::table&) { ADD_FAILURE() << "a row"; });
            // Reached only if readResultsFile returned instead of throwing.
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const toml::parse_error& error) {
            EXPECT_EQ(error.description(), c.message);
            // The error carries the path exactly as it was given.
            EXPECT_EQ(*error.source().path, c.path);
        }
        FitResultManager manager;
        // loadFromToml must turn the same refusal into false instead of throwing.
        EXPECT_FALSE(manager.loadFromToml(c.path)) << c.path;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

/*
 * Checks each spectrum file listed in tests/core/data/lab-spectra/expected.tsv against what its
 * row says. labCases reads the table's ten tab-separated columns into LabCase rows; the test hands
 * each row to checkLabFile, which reads the file with its named TOML definition and judges the
 * outcome by the row's expectation. A reading is compared through expectReading; a refusal must
 * hold the path and, where the row gives one, the named line; some rows accept either. namesLine
 * and lineNumberOf turn the refusalNames column and the expectation string into these line checks.
 */
#include "core/SpectrumReader.h"

#include "core/SpectrumReadError.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Spectrum files of the kinds laboratories keep, with the parser definitions
// that read them and, in expected.tsv, what a lab means by each: the reading
// of a right file, or the line a refusal of a wrong one must name.
const fs::path labFolder = fs::path(DORVANE_SOURCE_DIR) / "tests" / "core" / "data" / "lab-spectra";

struct LabCase {
    std::string file;
    std::string definition;
    std::string expected;  // read, refused, refused-or-empty, read-or-refused-naming-lines-<a>-and-<b>
    // These four stay zero unless the row's channels column is filled.
    std::size_t channels = 0;
    double sum = 0.0;
    std::size_t firstNonzero = 0;
    std::size_t lastNonzero = 0;
    std::optional<double> realTime;
    std::optional<double> liveTime;
    std::string refusalNames;  // "line 506", "line 4 (time line)", or empty: the file alone
};

// std::getline drops a trailing empty field: "a\t" yields only "a", so one empty field is added to
// keep the column count when the last column is blank.
std::vector<std::string> tabFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) {
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == '\t') {
        fields.emplace_back();
    }
    return fields;
}

// An empty column means the time is absent; text that is not a number makes std::stod throw.
std::optional<double> optionalNumber(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<double>(std::stod(text));
}

std::vector<LabCase> labCases()
{
    // A missing table gives no rows, which the test turns into a failure through its check that
    // cases is not empty.
    std::ifstream in(labFolder / "expected.tsv");
    std::vector<LabCase> cases;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        const std::vector<std::string> f = tabFields(line);
        // A row of the wrong width is reported and skipped; the other rows are still checked.
        if (f.size() != 10) {
            ADD_FAILURE() << "expected.tsv: a line without ten columns: " << line;
            continue;
        }
        LabCase c;
        c.file = f[0];
        c.definition = f[1];
        c.expected = f[2];
        if (!f[3].empty()) {
            c.channels = std::stoul(f[3]);
            c.sum = std::stod(f[4]);
            c.firstNonzero = std::stoul(f[5]);
            c.lastNonzero = std::stoul(f[6]);
        }
        c.realTime = optionalNumber(f[7]);
        c.liveTime = optionalNumber(f[8]);
        c.refusalNames = f[9];
        cases.push_back(c);
    }
    return cases;
}

// Whether a message names line `number` (and not merely a line whose number begins with it).
bool namesLine(const std::string& message, const std::string& number)
{
    const std::string wanted = "line " + number;
    for (std::size_t at = message.find(wanted); at != std::string::npos; at = message.find(wanted, at + 1)) {
        const std::size_t end = at + wanted.size();
        if (end == message.size() || !std::isdigit(static_cast<unsigned char>(message[end]))) {
            return true;
        }
    }
    return false;
}

// "line 4 (time line)" names line 4.
std::string lineNumberOf(const std::string& refusalNames)
{
    // Reads the first two words, "line" and "4", and ignores any remainder such as "(time line)".
    std::istringstream in(refusalNames);
    std::string word;
    std::string number;
    in >> word >> number;
    return number;
}

void expectReading(const LabCase& c, const SpectrumData& data)
{
    // A wrong channel count ends this call only, before the sums are compared.
    ASSERT_EQ(data.counts.size(), c.channels) << c.file;
    double sum = 0.0;
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t channel = 0; channel < data.counts.size(); ++channel) {
        sum += data.counts[channel];
        if (data.counts[channel] != 0.0) {
            // value_or keeps the first nonzero channel once set, while last is overwritten by each
            // later one.
            first = first.value_or(channel);
            last = channel;
        }
    }
    // The tolerance is relative to the expected sum; an expected sum of zero allows no difference.
    EXPECT_NEAR(sum, c.sum, 1e-9 * c.sum) << c.file;
    // A reading with no nonzero count leaves first empty, which never equals a set optional, so
    // such a reading fails this check.
    EXPECT_EQ(first, std::optional<std::size_t>(c.firstNonzero)) << c.file;
    EXPECT_EQ(last, c.lastNonzero) << c.file;
    for (const auto& [name, read, expected] : {std::make_tuple("real time", data.realTime, c.realTime),
                                               std::make_tuple("live time", data.liveTime, c.liveTime)}) {
        // Both values must be present or both absent before they are compared.
        ASSERT_EQ(read.has_value(), expected.has_value()) << c.file << ": " << name;
        if (expected) {
            EXPECT_DOUBLE_EQ(*read, *expected) << c.file << ": " << name;
        }
    }
}

// One file against its line of expected.tsv; a failed assertion ends this file's checks only.
void checkLabFile(const LabCase& c)
{
    const std::string path = (labFolder / "files" / c.file).string();
    const toml::table definition = toml::parse_file((labFolder / "definitions" / (c.definition + ".toml")).string());
    std::optional<SpectrumData> data;
    std::string error;
    try {
        // Only SpectrumReadError is caught; any other exception ends the test.
        data = SpectrumReader::readWithDefinition(path, definition);
    } catch (const SpectrumReadError& e) {
        error = e.what();
    }

    const std::string refusedNamingLines = "read-or-refused-naming-lines-";
    if (c.expected == "read") {
        ASSERT_TRUE(data.has_value()) << error;
        expectReading(c, *data);
    } else if (c.expected == "refused") {
        ASSERT_FALSE(data.has_value()) << "read " << data->counts.size() << " channels";
        // A refusal must name the file by its full path.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        if (!c.refusalNames.empty()) {
            EXPECT_TRUE(namesLine(error, lineNumberOf(c.refusalNames))) << error;
        }
    } else if (c.expected == "refused-or-empty") {
        // Either a refusal with any message or a reading with no channels passes.
        EXPECT_TRUE(!data || data->counts.empty()) << "read " << data->counts.size() << " channels";
    } else if (c.expected.compare(0, refusedNamingLines.size(), refusedNamingLines) == 0) {
        // "read-or-refused-naming-lines-4-and-17"
        const std::string lines = c.expected.substr(refusedNamingLines.size());
        // For "4-and-17", and_ is 1, so the lines are "4" and the text from 1 + 5, "17"; a reading
        // is judged as for "read", a refusal must name both lines.
        const std::size_t and_ = lines.find("-and-");
        ASSERT_NE(and_, std::string::npos) << c.expected;
        if (data) {
            expectReading(c, *data);
        } else {
            EXPECT_TRUE(namesLine(error, lines.substr(0, and_))) << error;
            EXPECT_TRUE(namesLine(error, lines.substr(and_ + 5))) << error;
        }
    } else {
        ADD_FAILURE() << "unknown expectation " << c.expected;
    }
}

TEST(SpectrumReaderLabFilesTest, RightFilesReadAsTheLabMeansAndWrongOnesAreRefusedNamingTheirLine)
{
    const std::vector<LabCase> cases = labCases();
    ASSERT_FALSE(cases.empty());
    for (const LabCase& c : cases) {
        // Labels every failure below with the file and definition of this row.
        SCOPED_TRACE(c.file + " with " + c.definition);
        checkLabFile(c);
    }
}

} // namespace
} // namespace dorvane

/*
 * Tests FitResultManager, which keeps one fit result per sample in order, publishes the list as
 * shared snapshots, and saves and loads it as a TOML BatchResults array. The fixture gives each
 * file test its own temporary folder, and the free helper `result` builds rows that differ only in
 * sample, chi2 and status. The tests cover in-place replacement that leaves earlier snapshots
 * untouched, a field-by-field round trip, lenient reading of odd rows, and failed loads and saves
 * that keep earlier data and leave no stray files behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include <toml++/toml.h>

#include "core/FitResultManager.h"

using namespace dorvane;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed with everything in it afterwards.
class FitResultManagerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number and the test name together keep the folders of parallel runs and of
        // different tests apart.
        folder = fs::temp_directory_path() /
                 ("dorvane-results-" + std::to_string(std::random_device{}()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string file(const std::string& name) const { return (folder / name).string(); }

    // Returns the full path, so the result can go straight to loadFromToml.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name) << text;
        return file(name);
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Counts only the folder's direct entries, which is enough to spot a temporary file that a
    // save left beside its target.
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
};

// Fields other than these three keep FitResult's defaults, such as an evalCount of 0 and empty
// maps.
FitResult result(const std::string& sample, double chi2, FitStatus status = FitStatus::Finished) {
    FitResult r;
    r.sample = sample;
    r.chi2 = chi2;
    r.status = status;
    return r;
}

}  // namespace

TEST_F(FitResultManagerFiles, NewManagerIsEmptyAndSavesAnEmptyResultsArray) {
    FitResultManager manager;
    const auto list = manager.snapshot();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());
    EXPECT_FALSE(manager.find("A").has_value());

    const std::string path = file("empty.toml");
    ASSERT_TRUE(manager.saveToToml(path));
    const toml::table written = toml::parse_file(path);
    const toml::array* rows = written.get_as<toml::array>("BatchResults");
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->empty());

    FitResultManager loaded;
    loaded.addOrReplace(result("old", 1.0));
    // Loading replaces the list rather than merging with it: "old" is gone although the file holds
    // no rows.
    EXPECT_TRUE(loaded.loadFromToml(path));
    EXPECT_TRUE(loaded.snapshot()->empty());
}

TEST(FitResultManager, ReplacesASampleInItsPlaceAndKeepsPublishedListsUnchanged) {
    FitResultManager manager;
    manager.addOrReplace(result("A", 1.0));
    manager.addOrReplace(result("B", 2.0));
    const auto first = manager.snapshot();
    // Without a change, snapshot hands back the same shared list, so the pointers match.
    EXPECT_EQ(manager.snapshot().get(), first.get());

    // A replaces its own row at index 0 and C is appended at index 2, while `first` still holds
    // two rows and the old chi2 of 1.0.
    manager.addOrReplace(result("A", 3.0, FitStatus::Error));
    manager.addOrReplace(result("C", 4.0));
    const auto second = manager.snapshot();
    ASSERT_EQ(second->size(), 3u);
    EXPECT_EQ((*second)[0].sample, "A");
    EXPECT_EQ((*second)[0].chi2, 3.0);
    EXPECT_EQ((*second)[0].status, FitStatus::Error);
    EXPECT_EQ((*second)[2].sample, "C");
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[0].chi2, 1.0);
    EXPECT_EQ(manager.find("A")->chi2, 3.0);

    manager.clear();
    EXPECT_TRUE(manager.snapshot()->empty());
    EXPECT_FALSE(manager.find("A").has_value());
    // clear publishes a new empty list; the snapshot taken before it keeps its three rows.
    EXPECT_EQ(second->size(), 3u);
}

TEST_F(FitResultManagerFiles, RoundTripKeepsEveryField) {
    FitResultManager manager;
    // Dots, units and quotes in the names and keys check that TOML keys and strings are escaped
    // and read back exactly.
    FitResult full = result("x_1.5_um_y_2.5_um", 12.25);
    full.breakdown = {{"RBS", 10.0}, {"ERDA", 2.25}, {"method with \"quotes\" and.dots", 0.0}};
    full.parameters = {{"Thickness_1", 5000.5}, {"Cons_1_ O", 0.25}, {"RBS_fwhm", -1e-300}};
    full.evalCount = 123456789012345ull;
    manager.addOrReplace(full);
    const FitStatus statuses[] = {FitStatus::InQueue, FitStatus::Running, FitStatus::Aborted, FitStatus::Error};
    for (FitStatus status : statuses) {
        manager.addOrReplace(result("status " + std::to_string(static_cast<int>(status)), 1.0, status));
    }
    manager.addOrReplace(result("no fit", std::numeric_limits<double>::infinity()));
    manager.addOrReplace(result("Äöü \\ \n tab\t", -0.5));
    FitResult huge = result("huge count", 0.0);
    // The largest uint64 lies beyond TOML's signed 64-bit integer range, so an exact round trip
    // shows that such counts still come back unchanged.
    huge.evalCount = std::numeric_limits<std::uint64_t>::max();
    manager.addOrReplace(huge);

    const std::string path = file("results.toml");
    ASSERT_TRUE(manager.saveToToml(path));
    FitResultManager loaded;
    ASSERT_TRUE(loaded.loadFromToml(path));
    const auto original = manager.snapshot();
    const auto copy = loaded.snapshot();
    ASSERT_EQ(copy->size(), original->size());
    for (std::size_t i = 0; i < original->size(); ++i) {
        const FitResult& a = (*original)[i];
        const FitResult& b = (*copy)[i];
        EXPECT_EQ(b.sample, a.sample);
        EXPECT_EQ(b.chi2, a.chi2) << a.sample;
        EXPECT_EQ(b.breakdown, a.breakdown) << a.sample;
        EXPECT_EQ(b.parameters, a.parameters) << a.sample;
        EXPECT_EQ(b.evalCount, a.evalCount) << a.sample;
        EXPECT_EQ(b.status, a.status) << a.sample;
    }
    // Rows are written as an array of tables.
    EXPECT_NE(read(path).find("[[BatchResults]]"), std::string::npos);
}

TEST_F(FitResultManagerFiles, StatusOutsideTheEnumerationIsWrittenAsRunning) {
    FitResultManager manager;
    // 17 matches no FitStatus enumerator.
    manager.addOrReplace(result("odd", 1.0, static_cast<FitStatus>(17)));
    const std::string path = file("odd.toml");
    ASSERT_TRUE(manager.saveToToml(path));
    const toml::table written = toml::parse_file(path);
    EXPECT_EQ(written["BatchResults"][0]["Status"].value_or(std::string()), "Running");
}

TEST_F(FitResultManagerFiles, LoadingReadsLenientlyAndSkipsWhatItCannotUse) {
    const std::string path = write("rows.toml", R"(
BatchResults = [
  { Chi2 = 1.5 },
  { Sample = "lower", Status = "running", EvalCount = 12.0 },
  { Sample = "blank", Status = "Finished ", EvalCount = 12.5 },
  { Sample = "flag", Status = "Aborted", EvalCount = true, Chi2 = 7 },
  { Sample = "big", Status = "InQueue", Chi2 = 9007199254740993, EvalCount = -3 },
  { Sample = "text", Status = 2, Chi2 = "1.0", EvalCount = "4", Breakdown = 3, Parameters = [1, 2] },
  { Sample = "mixed", Breakdown = { RBS = 2, ERDA = 0.5, Note = "x", Flag = true }, Parameters = { T = { a = 1 }, P = 4.5 } },
  "not a table",
  { Sample = "exact", Chi2 = 9007199254740992, EvalCount = 1e30, Status = "Error" },
]
Other = 1
)");
    FitResultManager manager;
    ASSERT_TRUE(manager.loadFromToml(path));
    const auto list = manager.snapshot();
    // Eight of the nine entries load: only the bare string is skipped, and a row without Sample
    // loads with an empty name.
    ASSERT_EQ(list->size(), 8u);
    struct Expected {
        std::string sample;
        double chi2;
        std::uint64_t evalCount;
        FitStatus status;
    };
    // Going by the rows: a missing or non-string Status gives Finished, while the unrecognised
    // "Finished " with its trailing space gives Running. EvalCount 12.0 becomes 12, but 12.5, "4"
    // and 1e30 become 0; true gives 1, and -3 wraps around modulo 2^64. Chi2 7 becomes 7.0, and
    // 2^53 = 9007199254740992 is kept, but 2^53 + 1 has no exact double and so gives 0, as does
    // the string "1.0".
    const std::vector<Expected> expected = {
        {"", 1.5, 0, FitStatus::Finished},
        {"lower", 0.0, 12, FitStatus::Running},
        {"blank", 0.0, 0, FitStatus::Running},
        {"flag", 7.0, 1, FitStatus::Aborted},
        {"big", 0.0, static_cast<std::uint64_t>(-3), FitStatus::InQueue},
        {"text", 0.0, 0, FitStatus::Finished},
        {"mixed", 0.0, 0, FitStatus::Finished},
        {"exact", 9007199254740992.0, 0, FitStatus::Error},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FitResult& row = (*list)[i];
        EXPECT_EQ(row.sample, expected[i].sample) << i;
        EXPECT_EQ(row.chi2, expected[i].chi2) << i;
        EXPECT_EQ(row.evalCount, expected[i].evalCount) << i;
        EXPECT_EQ(row.status, expected[i].status) << i;
    }
    const FitResult& mixed = (*list)[6];
    // Only numeric entries survive in the maps; the string, the boolean and the nested table are
    // dropped.
    EXPECT_EQ(mixed.breakdown, (std::unordered_map<std::string, double>{{"RBS", 2.0}, {"ERDA", 0.5}}));
    EXPECT_EQ(mixed.parameters, (std::unordered_map<std::string, double>{{"P", 4.5}}));
    // A Breakdown or Parameters value that is not a table gives an empty map.
    EXPECT_TRUE((*list)[5].breakdown.empty());
    EXPECT_TRUE((*list)[5].parameters.empty());
}

// Loading goes through the same replace-in-place rule as addOrReplace, so the second A row takes
// the first A row's position.
TEST_F(FitResultManagerFiles, ALaterRowOfTheSameSampleReplacesTheEarlierInItsPlace) {
    const std::string path = write("dupes.toml", R"(
[[BatchResults]]
Sample = "A"
Chi2 = 1.0
[[BatchResults]]
Sample = "A"
Chi2 = 2.0
Status = "Aborted"
[[BatchResults]]
Sample = "B"
Chi2 = 3.0
)");
    FitResultManager manager;
    ASSERT_TRUE(manager.loadFromToml(path));
    const auto list = manager.snapshot();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].sample, "A");
    EXPECT_EQ((*list)[0].chi2, 2.0);
    EXPECT_EQ((*list)[0].status, FitStatus::Aborted);
    EXPECT_EQ((*list)[1].sample, "B");
}

TEST_F(FitResultManagerFiles, UnreadableFilesKeepThePreviousResults) {
    FitResultManager manager;
    manager.addOrReplace(result("kept", 1.0));
    const std::vector<std::string> unreadable = {
        file("missing.toml"),
        write("broken.toml", "BatchResults = [ { Sample = \"x\" "),
        folder.string(),
    };
    // A missing file, a truncated file and a folder each fail the load, and the single earlier row
    // stays.
    for (const std::string& path : unreadable) {
        EXPECT_FALSE(manager.loadFromToml(path)) << path;
        ASSERT_EQ(manager.snapshot()->size(), 1u) << path;
        EXPECT_TRUE(manager.find("kept").has_value());
    }
    // A file without the results array is read as no results.
    EXPECT_TRUE(manager.loadFromToml(write("other.toml", "BatchResults = 3\nConfig = { a = 1 }\n")));
    // Unlike the failures above, this load succeeds, so the "kept" row is replaced by an empty
    // list.
    EXPECT_TRUE(manager.snapshot()->empty());
}

TEST_F(FitResultManagerFiles, SavingReplacesTheFileWholeAndReportsFailures) {
    FitResultManager manager;
    manager.addOrReplace(result("A", 1.0));
    const std::string path = file("results.toml");
    ASSERT_TRUE(manager.saveToToml(path));
    manager.addOrReplace(result("B", 2.0));
    // The second save overwrites the first file with both rows.
    ASSERT_TRUE(manager.saveToToml(path));
    EXPECT_EQ(filesInFolder(), 1u);  // no temporary file is left beside it
    FitResultManager loaded;
    ASSERT_TRUE(loaded.loadFromToml(path));
    EXPECT_EQ(loaded.snapshot()->size(), 2u);

    // Failures: a folder that does not exist, and a target that a file cannot replace.
    fs::create_directories(folder / "occupied" / "inside");
    // The failure message goes to stdout, so it is captured here to check the message for the
    // occupied target.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.saveToToml(file("no-such-folder/results.toml")));
    EXPECT_FALSE(manager.saveToToml(file("occupied")));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("[FitResultManager] Failed to save results to " + file("occupied")), std::string::npos);
    // A failed save does not create the missing folder on its way.
    EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
    // The folder that blocked the save is left untouched, along with its contents.
    EXPECT_TRUE(fs::is_directory(folder / "occupied" / "inside"));
    EXPECT_EQ(filesInFolder(), 2u);  // results.toml and the occupied folder, no leftovers
    // After the failures, the file from the last good save still loads with both rows.
    ASSERT_TRUE(loaded.loadFromToml(path));
    EXPECT_EQ(loaded.snapshot()->size(), 2u);
}

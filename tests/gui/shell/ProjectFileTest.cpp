#include "gui/shell/ProjectFile.h"

#include "config/InputConfig.h"
#include "core/ResultRepository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace dorvane {
namespace {

ResultEntry entryWith(FitStatus status, double chi2) {
    ResultEntry entry;
    entry.status = status;
    entry.chi2 = chi2;
    entry.evalCount = 1234;
    entry.breakdown = {{"RBS", chi2 / 2}, {"PIXE", chi2 / 2}};
    entry.parameters = {{"Thickness_1", 500.0}, {"RBS_fwhm", 18.5}};
    return entry;
}

// The rows as a file written with them reads them back.
std::vector<ResultRow> writtenRows(const std::vector<ResultRow>& rows) {
    return documentResults(toml::parse(projectDocumentText(nullptr, rows)));
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("dorvane_project_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string pathOf(const std::string& name) const { return (folder / fs::u8path(name)).u8string(); }

    static std::string readText(const std::string& path) {
        std::ifstream in(fs::u8path(path));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void writeText(const std::string& path, const std::string& text) const { std::ofstream(fs::u8path(path)) << text; }

    fs::path folder;
};

// A point whose fit ended has a row, whether its fit finished, failed or
// was cut off; one that waits for a fit or is being fitted has none.
TEST_F(ProjectFileTest, WritesTheRowsOfEndedFitsListedFirstThenTheOthersSorted) {
    ResultRepository store(nullptr);
    store.addOrUpdate("b", entryWith(FitStatus::Finished, 2.0));
    store.addOrUpdate("a", entryWith(FitStatus::Finished, 1.0));
    store.addOrUpdate("z_unlisted", entryWith(FitStatus::Finished, 3.0));
    store.addOrUpdate("m_unlisted", entryWith(FitStatus::Finished, 4.0));
    for (const FitStatus other : {FitStatus::InQueue, FitStatus::Running, FitStatus::Aborted, FitStatus::Error}) {
        store.addOrUpdate("status_" + std::to_string(static_cast<int>(other)), entryWith(other, 9.0));
    }
    const std::vector<std::string> list = {"b", "status_0", "a", "status_4", "b", "status_1", "missing"};

    const std::vector<ResultRow> rows = heldResultRows(store.snapshot().get(), list, {});
    std::vector<std::pair<std::string, FitStatus>> written;
    for (const ResultRow& row : rows) written.emplace_back(row.first, row.second.status);
    EXPECT_EQ(written, (std::vector<std::pair<std::string, FitStatus>>{{"b", FitStatus::Finished},
                                                                       {"a", FitStatus::Finished},
                                                                       {"status_4", FitStatus::Error},
                                                                       {"b", FitStatus::Finished},
                                                                       {"m_unlisted", FitStatus::Finished},
                                                                       {"status_3", FitStatus::Aborted},
                                                                       {"z_unlisted", FitStatus::Finished}}));
    EXPECT_EQ(countFinishedSamples(store.snapshot().get(), list), 3);
    EXPECT_TRUE(heldResultRows(nullptr, list, {}).empty());
}

// While a run fits points, each holds the end of its newest fit (the one it
// had before the run, or an earlier fit of the run when it is listed twice)
// until a new fit of it ends; a finished one it keeps also when the new fit
// is cut off. The rows are what the window holds, never fewer results than
// the project and the run's ended fits gave.
TEST_F(ProjectFileTest, APointBeingFittedIsWrittenWithItsHeldResultUntilItsNewFitEnds) {
    struct Case {
        const char* name;
        FitStatus held;
        FitStatus now;
        double writtenChi2;  // 0: no row
        FitStatus written;
    };
    const std::vector<Case> cases{
        {"queued", FitStatus::Finished, FitStatus::InQueue, 1.0, FitStatus::Finished},
        {"being fitted", FitStatus::Finished, FitStatus::Running, 1.0, FitStatus::Finished},
        {"cut off by an abort", FitStatus::Finished, FitStatus::Aborted, 1.0, FitStatus::Finished},
        {"fitted anew", FitStatus::Finished, FitStatus::Finished, 2.0, FitStatus::Finished},
        {"failed anew", FitStatus::Finished, FitStatus::Error, 2.0, FitStatus::Error},
        {"queued after a fit that was cut off", FitStatus::Aborted, FitStatus::InQueue, 1.0, FitStatus::Aborted},
        {"being fitted after a fit that failed", FitStatus::Error, FitStatus::Running, 1.0, FitStatus::Error},
        {"fitted after a fit that failed", FitStatus::Error, FitStatus::Finished, 2.0, FitStatus::Finished},
        {"cut off after a fit that failed", FitStatus::Error, FitStatus::Aborted, 2.0, FitStatus::Aborted},
        {"held result never fitted", FitStatus::InQueue, FitStatus::Running, 0.0, FitStatus::InQueue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultRepository store(nullptr);
        store.addOrUpdate("p", entryWith(c.now, 2.0));
        store.addOrUpdate("q", entryWith(FitStatus::Finished, 3.0));
        const HeldResults held{{"p", std::make_shared<const ResultEntry>(entryWith(c.held, 1.0))}};
        // Listed, listed twice (its first fit of the run held while the
        // second goes on or was cut off), and not listed.
        for (const std::vector<std::string>& list :
             {std::vector<std::string>{"p", "q"}, std::vector<std::string>{"p", "q", "p"},
              std::vector<std::string>{"q"}}) {
            const std::vector<ResultRow> rows = heldResultRows(store.snapshot().get(), list, held);
            std::vector<std::tuple<std::string, FitStatus, double>> written;
            for (const ResultRow& row : rows) written.emplace_back(row.first, row.second.status, row.second.chi2);
            std::vector<std::tuple<std::string, FitStatus, double>> expected;
            for (const std::string& sample : list) {
                if (sample == "q") expected.emplace_back("q", FitStatus::Finished, 3.0);
                else if (c.writtenChi2 > 0.0) expected.emplace_back("p", c.written, c.writtenChi2);
            }
            // Not listed: after the listed rows.
            if (c.writtenChi2 > 0.0 && std::find(list.begin(), list.end(), "p") == list.end()) {
                expected.emplace_back("p", c.written, c.writtenChi2);
            }
            EXPECT_EQ(written, expected);
        }
    }
    // A point deleted from the store has nothing to write, whatever it held.
    ResultRepository store(nullptr);
    const HeldResults held{{"gone", std::make_shared<const ResultEntry>(entryWith(FitStatus::Finished, 1.0))}};
    EXPECT_TRUE(heldResultRows(store.snapshot().get(), {"gone"}, held).empty());
}

// A row of the opened file whose values the window does not show is written
// as the file has it as long as the point holds the entry stored for it,
// also while a run holds that entry; once a fit of the point ends, its row
// is the store's.
TEST_F(ProjectFileTest, AnUntouchedRowIsWrittenAsItWasRead) {
    ResultRepository store(nullptr);
    ResultEntry shown = entryWith(FitStatus::Error, std::numeric_limits<double>::infinity());
    shown.breakdown.clear();
    shown.parameters.clear();
    store.addOrUpdate("p", shown);
    const ResultEntry read = entryWith(FitStatus::Error, 42.0);
    const auto fileRowOf = [](const std::string& sample, const ResultEntry& entry) {
        return std::make_shared<const toml::table>(batchResultTable(sample, entry));
    };
    const RowsAsRead asRead{{"p", RowAsRead{(*store.get("p"))->sequence, fileRowOf("p", read)}}};
    const auto writtenChi2 = [&](const HeldResults& held) {
        const std::vector<ResultRow> rows = writtenRows(heldResultRows(store.snapshot().get(), {"p"}, held, asRead));
        return rows.size() == 1 ? rows.front().second.chi2 : -1.0;
    };
    EXPECT_EQ(writtenChi2({}), 42.0);
    const std::vector<ResultRow> held = heldResultRows(store.snapshot().get(), {"p"}, {}, asRead);
    ASSERT_EQ(held.size(), 1u);
    // The row is what the window holds, the file's row what a save writes.
    EXPECT_TRUE(std::isinf(held.front().second.chi2));
    EXPECT_TRUE(held.front().second.parameters.empty());
    const std::vector<ResultRow> rows = writtenRows(held);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().second.parameters, read.parameters);
    EXPECT_EQ(rows.front().second.breakdown, read.breakdown);

    // A run queues the point: it holds the entry stored for the row.
    const HeldResults queued{{"p", *store.get("p")}};
    store.addOrUpdate("p", entryWith(FitStatus::InQueue, 5.0));
    EXPECT_EQ(writtenChi2(queued), 42.0);
    // Its new fit ended.
    store.addOrUpdate("p", entryWith(FitStatus::Finished, 6.0));
    EXPECT_EQ(writtenChi2(queued), 6.0);
    store.addOrUpdate("p", entryWith(FitStatus::Error, 7.0));
    EXPECT_EQ(writtenChi2({}), 7.0);

    // A row whose status says the fit had not ended is the file's too.
    ResultRepository waitingStore(nullptr);
    ResultEntry waiting = shown;
    waiting.status = FitStatus::Running;
    waitingStore.addOrUpdate("w", waiting);
    const RowsAsRead waitingAsRead{
        {"w", RowAsRead{(*waitingStore.get("w"))->sequence, fileRowOf("w", entryWith(FitStatus::Running, 8.0))}}};
    const std::vector<ResultRow> kept =
        writtenRows(heldResultRows(waitingStore.snapshot().get(), {"w"}, {}, waitingAsRead));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().second.status, FitStatus::Running);
    EXPECT_EQ(kept.front().second.chi2, 8.0);
    EXPECT_TRUE(heldResultRows(waitingStore.snapshot().get(), {"w"}, {}).empty());
}

TEST_F(ProjectFileTest, RoundTripKeepsEveryWrittenValue) {
    InputConfig config;
    const toml::table configTable = config.toTomlTable();
    ResultEntry odd = entryWith(FitStatus::Finished, std::nan(""));
    odd.evalCount = 18446744073709551615ULL;  // the largest count survives as TOML's signed integer
    const std::vector<ResultRow> rows = {{"P_1_x_2_y", entryWith(FitStatus::Finished, 12.25)},
                                         {"Probe ä_3_x_4_y", odd},
                                         {"inf", entryWith(FitStatus::Finished, INFINITY)}};
    const std::string path = pathOf("Projekt ö.dorv");
    ASSERT_EQ(writeProjectFile(path, &configTable, rows), "");

    const std::string text = readText(path);
    EXPECT_NE(text.find("[Config.Analysis]"), std::string::npos);
    EXPECT_NE(text.find("[[BatchResults]]"), std::string::npos);

    const std::vector<ResultRow> read = readProjectResults(path, {"P_1_x_2_y", "Probe ä_3_x_4_y", "inf"});
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].first, "P_1_x_2_y");
    EXPECT_EQ(read[0].second.status, FitStatus::Finished);
    EXPECT_DOUBLE_EQ(read[0].second.chi2, 12.25);
    EXPECT_EQ(read[0].second.evalCount, 1234u);
    EXPECT_EQ(read[0].second.breakdown, rows[0].second.breakdown);
    EXPECT_EQ(read[0].second.parameters, rows[0].second.parameters);
    EXPECT_TRUE(std::isnan(read[0].second.x));  // positions are derived, never stored
    EXPECT_TRUE(std::isnan(read[1].second.chi2));
    EXPECT_EQ(read[1].second.evalCount, 18446744073709551615ULL);
    EXPECT_TRUE(std::isinf(read[2].second.chi2));

    InputConfig reopened;
    const ValidationReport report = reopened.loadConfig(path);
    EXPECT_TRUE(report.diagnostics.empty()) << text;
}

// The rows are written without building a TOML tree; the text must be the
// one the TOML formatter makes of the whole document.
TEST_F(ProjectFileTest, DocumentIsWhatTheTomlFormatterWrites) {
    ResultEntry plain = entryWith(FitStatus::Finished, 0.1);
    ResultEntry odd = entryWith(FitStatus::Error, -0.0);
    odd.breakdown = {{"x.y-z", NAN}, {"Ä", -INFINITY}, {"it's", 1e300}, {"tab\tkey", 1e-7}, {"", 100.0}};
    odd.parameters.clear();
    odd.evalCount = 18446744073709551615ULL;
    ResultEntry other = entryWith(FitStatus::InQueue, 123456789012345678.0);
    other.parameters = {{"b", 2.5}, {"a", -3.0}, {"B", 1.0}, {"_1", 7.0}};
    std::vector<ResultRow> rows = {{"m_1_x_2_y", plain},
                                   {"quote\"back\\slash ä \x01", odd},
                                   {"line\nbreak 'single'", other},
                                   {"", plain}};
    // Values across the whole range of doubles, subnormals included.
    std::mt19937_64 random(12);
    ResultEntry spread = plain;
    for (int i = 0; i < 200; ++i) {
        const std::uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        spread.parameters["p" + std::to_string(i)] = value;
        spread.breakdown["m" + std::to_string(i)] = std::ldexp(static_cast<double>(i), i % 60 - 30);
    }
    rows.emplace_back("spread", spread);
    // A row written back as a file had it: a Status the program does not
    // know, no tables, a whole-number chi-square, a key of its own.
    auto fileRow = std::make_shared<toml::table>(toml::table{{"Sample", "kept"}, {"Status", "Weird"},
                                                             {"Chi2", 12}, {"Note", "by hand"}});
    fileRow->insert("Extra", toml::table{{"deep", toml::table{{"x", 1.5}}}});
    rows.emplace_back("kept", RowEntry(entryWith(FitStatus::Running, INFINITY), fileRow));
    rows.emplace_back("after", plain);
    InputConfig config;
    const toml::table configTable = config.toTomlTable();
    for (const toml::table* withConfig : {static_cast<const toml::table*>(nullptr), &configTable}) {
        toml::table root;
        if (withConfig != nullptr) root.insert_or_assign("Config", *withConfig);
        root.insert_or_assign("BatchResults", batchResultsArray(rows));
        std::ostringstream expected;
        expected << toml::toml_formatter{root} << "\n";
        EXPECT_EQ(projectDocumentText(withConfig, rows), expected.str());
    }
}

// What the file had beside Config is written beside it, with rows and
// without, never into Config.
TEST_F(ProjectFileTest, TablesBesideConfigAreWrittenBesideIt) {
    InputConfig config;
    const toml::table configTable = config.toTomlTable();
    const toml::table beside{{"Other", toml::table{{"bar", "x"}}}, {"owner", "lab"}};
    ResultEntry plain = entryWith(FitStatus::Finished, 1.5);
    for (const std::vector<ResultRow>& rows : {std::vector<ResultRow>{}, std::vector<ResultRow>{{"a", plain}}}) {
        const toml::table written = toml::parse(projectDocumentText(&configTable, rows, &beside));
        EXPECT_EQ(written["Other"]["bar"].value<std::string>(), "x");
        EXPECT_EQ(written["owner"].value<std::string>(), "lab");
        EXPECT_FALSE(written["Config"].as_table()->contains("Other"));
        EXPECT_EQ(written["BatchResults"].as_array()->size(), rows.size());
    }
}

TEST_F(ProjectFileTest, AnEmptyResultListIsWrittenAsAnEmptyArray) {
    const std::string path = pathOf("empty.dorv");
    ASSERT_EQ(writeProjectFile(path, nullptr, {}), "");
    EXPECT_NE(readText(path).find("BatchResults = []"), std::string::npos);
    EXPECT_TRUE(readProjectResults(path, {"a"}).empty());
}

TEST_F(ProjectFileTest, ReadsRowsByTheFileRules) {
    const std::string path = pathOf("rows.dorv");
    writeText(path, R"(
[Config.Analysis]
Sample_list = ["a", "b", "c", "d", "e"]

[[Config.BatchResults]]
Sample = "a"
Chi2 = 12
EvalCount = 7.0
Status = "Running"
Parameters = { Thickness_1 = 3, Label = "x", Depth = 2.5 }

[[Config.BatchResults]]
Sample = "b"
Chi2 = 9007199254740993
EvalCount = true
Status = "Done"

[[Config.BatchResults]]
Sample = "c"
Chi2 = "bad"
EvalCount = 2.5

[[Config.BatchResults]]
Sample = "unlisted"
Status = "Finished"

[[Config.BatchResults]]
Sample = ""

[[Config.BatchResults]]
Sample = "d"
Status = "Aborted"
)");
    const std::vector<ResultRow> rows = readProjectResults(path, {"a", "b", "c", "d", "e"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].first, "a");
    EXPECT_DOUBLE_EQ(rows[0].second.chi2, 12.0);
    EXPECT_EQ(rows[0].second.evalCount, 7u);
    EXPECT_EQ(rows[0].second.status, FitStatus::Running);
    EXPECT_EQ(rows[0].second.parameters, (std::unordered_map<std::string, double>{{"Thickness_1", 3.0}, {"Depth", 2.5}}));
    EXPECT_TRUE(std::isinf(rows[1].second.chi2));  // integer beyond 2^53
    EXPECT_EQ(rows[1].second.evalCount, 1u);
    EXPECT_EQ(rows[1].second.status, FitStatus::Running);
    EXPECT_TRUE(std::isinf(rows[2].second.chi2));
    EXPECT_EQ(rows[2].second.evalCount, 0u);
    EXPECT_EQ(rows[2].second.status, FitStatus::Running);  // no Status
    EXPECT_EQ(rows[3].second.status, FitStatus::Aborted);

    EXPECT_TRUE(readProjectResults(path, {}).empty());
}

// A row is a result only with its values: marked Finished, a finite
// chi-square, a value for every parameter the project fits and no parameter
// value that is not finite. Any
// other row opens without values, keeps how its fit ended (or waits for a
// fit, when it was marked Finished), and keeps the file's row for the saves.
TEST_F(ProjectFileTest, ARowIsAResultOnlyWithItsValues) {
    const std::vector<std::string> fitted = {"Thickness_1", "Link"};
    struct Case {
        const char* name;
        const char* row;  // the keys of the row besides Sample
        bool result;
        FitStatus opened;
    };
    const std::vector<Case> cases{
        {"finished with its values", R"(Status = "Finished"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Link = 2, Other = 1.0 })",
         true, FitStatus::Finished},
        {"finished, chi-square nan, no parameters", R"(Status = "Finished"
Chi2 = nan)",
         false, FitStatus::InQueue},
        {"finished, chi-square inf", R"(Status = "Finished"
Chi2 = inf
Parameters = { Thickness_1 = 200.0, Link = 2.0 })",
         false, FitStatus::InQueue},
        {"finished without a chi-square", R"(Status = "Finished"
Parameters = { Thickness_1 = 200.0, Link = 2.0 })",
         false, FitStatus::InQueue},
        {"finished without one fitted parameter", R"(Status = "Finished"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Other = 2.0 })",
         false, FitStatus::InQueue},
        {"finished with a parameter that is no number", R"(Status = "Finished"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Link = "2" })",
         false, FitStatus::InQueue},
        {"finished with a parameter nan", R"(Status = "Finished"
Chi2 = 1.5
Parameters = { Thickness_1 = nan, Link = 2.0 })",
         false, FitStatus::InQueue},
        {"finished with a parameter it does not fit nan", R"(Status = "Finished"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Link = 2.0, Other = nan })",
         false, FitStatus::InQueue},
        {"finished with a parameter it does not fit -inf", R"(Status = "Finished"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Link = 2.0, Other = -inf })",
         false, FitStatus::InQueue},
        {"error with values", R"(Status = "Error"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Link = 2.0 })",
         false, FitStatus::Error},
        {"aborted", R"(Status = "Aborted")", false, FitStatus::Aborted},
        {"a status in other letters", R"(Status = "finished"
Chi2 = 1.5
Parameters = { Thickness_1 = 200.0, Link = 2.0 })",
         false, FitStatus::Running},
        {"no status", R"(Chi2 = 1.5)", false, FitStatus::Running},
        {"in queue", R"(Status = "InQueue")", false, FitStatus::InQueue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const toml::table table = toml::parse(std::string("Sample = \"s\"\n") + c.row);
        const std::optional<ResultRow> row = openedResultRow(table, fitted);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->first, "s");
        EXPECT_EQ(row->second.status, c.opened);
        EXPECT_EQ(isStoredResult(row->second, fitted), c.result);
        // Every row of the table holds less or other than an entry writes:
        // the file's row goes to the saves, a result's too.
        ASSERT_NE(row->second.fileRow, nullptr);
        EXPECT_EQ(*row->second.fileRow, table);
        if (c.result) {
            EXPECT_EQ(row->second.chi2, 1.5);
            continue;
        }
        // No values to show.
        EXPECT_TRUE(std::isinf(row->second.chi2));
        EXPECT_TRUE(row->second.parameters.empty());
        EXPECT_TRUE(row->second.breakdown.empty());
    }
    // Without a FREE parameter a finite chi-square makes a result, with no
    // values but those of its row.
    const std::optional<ResultRow> unfitted = openedResultRow(
        toml::parse("Sample = \"s\"\nStatus = \"Finished\"\nChi2 = 2.0"), {});
    EXPECT_EQ(unfitted->second.status, FitStatus::Finished);
    EXPECT_TRUE(unfitted->second.parameters.empty());
}

// A result whose entry writes its row again is held without it; a row that
// holds anything else, or a value of another type than the writer's, keeps
// the file's row for the saves; a row without a Sample is kept too, under
// no name. Built from the writer's own row and one change each.
TEST_F(ProjectFileTest, AnOpenedRowIsKeptAsReadWhereItsEntryWouldWriteItOtherwise) {
    ResultEntry written;
    written.status = FitStatus::Finished;
    written.chi2 = 1.5;
    written.evalCount = 40;
    written.breakdown = {{"RBS", 1.0}};
    written.parameters = {{"Thickness_1", 200.0}};
    const toml::table own = batchResultTable("s", written);
    struct Case {
        const char* change;
        std::function<void(toml::table&)> apply;
        bool keptAsRead;
    };
    const std::vector<Case> cases{
        {"none", [](toml::table&) {}, false},
        {"a Comment", [](toml::table& row) { row.insert_or_assign("Comment", "checked"); }, true},
        {"a FitTime", [](toml::table& row) { row.insert_or_assign("FitTime", 12.5); }, true},
        {"an Extra table", [](toml::table& row) { row.insert_or_assign("Extra", toml::table{{"Operator", "A"}}); }, true},
        {"a text among the parameters",
         [](toml::table& row) { row.get_as<toml::table>("Parameters")->insert_or_assign("Note", "x"); }, true},
        {"a text among the chi-squares",
         [](toml::table& row) { row.get_as<toml::table>("Breakdown")->insert_or_assign("RBS165", "high"); }, true},
        {"an integer parameter",
         [](toml::table& row) { row.get_as<toml::table>("Parameters")->insert_or_assign("Thickness_2", 300); }, true},
        {"EvalCount 3.7", [](toml::table& row) { row.insert_or_assign("EvalCount", 3.7); }, true},
        {"an integer Chi2", [](toml::table& row) { row.insert_or_assign("Chi2", 2); }, true},
        {"no Breakdown", [](toml::table& row) { row.erase("Breakdown"); }, true},
        {"no Parameters", [](toml::table& row) { row.erase("Parameters"); }, true},
        {"no EvalCount", [](toml::table& row) { row.erase("EvalCount"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        toml::table row = own;
        c.apply(row);
        // A project that fits no parameter: a row without Parameters is a result too.
        const std::optional<ResultRow> opened = openedResultRow(row, {});
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->first, "s");
        EXPECT_EQ(opened->second.status, FitStatus::Finished);
        if (!c.keptAsRead) {
            EXPECT_EQ(opened->second.fileRow, nullptr);
            continue;
        }
        ASSERT_NE(opened->second.fileRow, nullptr);
        EXPECT_EQ(*opened->second.fileRow, row);
        // A save writes it as read.
        EXPECT_EQ(batchResultsArray({*opened}), toml::array{row});
    }
    for (const bool emptyName : {false, true}) {
        toml::table row = own;
        if (emptyName) row.insert_or_assign("Sample", "");
        else row.erase("Sample");
        const std::optional<ResultRow> opened = openedResultRow(row, {"Thickness_1"});
        ASSERT_TRUE(opened.has_value());
        EXPECT_TRUE(opened->first.empty());
        ASSERT_NE(opened->second.fileRow, nullptr);
        EXPECT_EQ(*opened->second.fileRow, row);
    }
}

// Opened with the parameters its project fits, a file's rows are what the
// window holds, read straight from the file and from inside Config alike.
TEST_F(ProjectFileTest, ReadsTheRowsOfAnOpenedProjectAfterItsConfiguration) {
    const std::string rows = R"(
[[BatchResults]]
Sample = "done"
Status = "Finished"
Chi2 = 1.5
    [BatchResults.Parameters]
    Thickness_1 = 200.0

[[BatchResults]]
Sample = "marked"
Status = "Finished"
Chi2 = nan
)";
    for (const bool insideConfig : {false, true}) {
        SCOPED_TRACE(insideConfig ? "inside Config" : "at the root");
        std::string text = "[Config.Analysis]\nSample_list = [\"done\", \"marked\"]\n";
        std::string moved = rows;
        if (insideConfig) {
            for (const char* table : {"[[BatchResults]]", "[BatchResults.Parameters]"}) {
                const std::string from = table;
                std::string to = from;
                to.insert(from[1] == '[' ? 2 : 1, "Config.");
                for (std::size_t at = moved.find(from); at != std::string::npos; at = moved.find(from, at + to.size())) {
                    moved.replace(at, from.size(), to);
                }
            }
        }
        const std::string path = pathOf(insideConfig ? "inside.dorv" : "root.dorv");
        writeText(path, text + moved);
        int asked = 0;
        ProjectResults project = readProjectFile(path, [&asked](const toml::table& root) {
            ++asked;
            EXPECT_FALSE(root.contains("BatchResults"));
            EXPECT_TRUE(root.contains("Config"));
            return std::vector<std::string>{"Thickness_1"};
        });
        EXPECT_EQ(asked, 1);
        const std::vector<ResultRow> opened = projectResults(project);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].second.status, FitStatus::Finished);
        EXPECT_EQ(opened[0].second.chi2, 1.5);
        EXPECT_EQ(opened[1].second.status, FitStatus::InQueue);
        EXPECT_NE(opened[1].second.fileRow, nullptr);
    }
}

TEST_F(ProjectFileTest, AFileThatDoesNotParseGivesNoRows) {
    const std::string path = pathOf("broken.dorv");
    writeText(path, "[[BatchResults]]\nSample = \"a\"\nStatus = \"Finished\"\n[[BatchResults\n");
    EXPECT_TRUE(readProjectResults(path, {"a"}).empty());
    EXPECT_TRUE(readProjectResults(pathOf("absent.dorv"), {"a"}).empty());
}

TEST_F(ProjectFileTest, AFailedWriteLeavesTheOldFileAndSaysWhy) {
    const std::string path = pathOf("kept.dorv");
    writeText(path, "old");
    const std::string blocked = pathOf("no_such_folder/kept.dorv");
    EXPECT_NE(writeProjectFile(blocked, nullptr, {}), "");
    EXPECT_FALSE(fs::exists(fs::u8path(blocked)));

    fs::create_directory(fs::u8path(pathOf("a_folder.dorv")));
    EXPECT_NE(writeProjectFile(pathOf("a_folder.dorv"), nullptr, {}), "");
    EXPECT_EQ(readText(path), "old");
    for (const auto& item : fs::directory_iterator(folder)) {
        EXPECT_EQ(item.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left behind";
    }
}

toml::table configNaming(const std::string& spectra, const std::string& results, const std::string& reference) {
    return toml::table{
        {"Analysis",
         toml::table{{"Spectrum_dir", spectra}, {"Result_dir", results}, {"Sample_list", toml::array{"a"}}}},
        {"IBA", toml::table{{"Methods", toml::table{{"RBS", toml::table{{"Reference_file", reference},
                                                                        {"File_type", "two-column"}}}}}}}};
}

std::string pathIn(const toml::table& config, const char* path) {
    return config.at_path(path).value_or(std::string("?"));
}

// The paths are meant from /p/proj; the project goes to another folder.
TEST_F(ProjectFileTest, RelativePathsAreRewrittenToResolveFromTheNewFolder) {
    const struct {
        const char* to;
        const char* spectra;
        const char* reference;
        const char* spectraThere;
        const char* referenceThere;
    } cases[] = {
        {"/p/proj/results", "spectra", "rbs.toml", "../spectra", "../rbs.toml"},
        {"/p/proj", "spectra/", "refs/rbs ü.toml", "spectra/", "refs/rbs ü.toml"},
        {"/p/other", "../shared/spectra", "./rbs.toml", "../shared/spectra", "../proj/rbs.toml"},
        {"/p/proj/results", "", "/abs/rbs.toml", "../", "/abs/rbs.toml"},
        {"/q", "/data/spectra", "", "/data/spectra", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const toml::table rebased =
            rebasedProjectPaths(configNaming(c.spectra, "results", c.reference), "/p/proj", fs::u8path(c.to));
        EXPECT_EQ(pathIn(rebased, "Analysis.Spectrum_dir"), c.spectraThere);
        EXPECT_EQ(pathIn(rebased, "IBA.Methods.RBS.Reference_file"), c.referenceThere);
        EXPECT_EQ(rebased.at_path("IBA.Methods.RBS.File_type").value_or(std::string()), "two-column");
        EXPECT_EQ(rebased["Analysis"]["Sample_list"][0].value_or(std::string()), "a");
    }
    EXPECT_EQ(pathIn(rebasedProjectPaths(configNaming("s", "results", "r"), "/p/proj", "/p/proj/results"),
                     "Analysis.Result_dir"),
              ".");
}

// Written from the project's folder into its results folder, the file names
// the same spectra and reference; written beside the project, nothing changes.
TEST_F(ProjectFileTest, AProjectWrittenElsewhereNamesItsFilesFromThere) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const toml::table config = configNaming("spectra", "results", "rbs.toml");
    fs::create_directories(folder / "results");
    const std::string elsewhere = (folder / "results" / "Result_1.dorv").u8string();
    const std::string beside = pathOf("project.dorv");
    const std::string elsewhereFailure = writeProjectFile(elsewhere, &config, {});
    const std::string besideFailure = writeProjectFile(beside, &config, {});
    fs::current_path(previous);
    ASSERT_EQ(elsewhereFailure, "");
    ASSERT_EQ(besideFailure, "");

    const toml::table there = toml::parse_file(elsewhere);
    EXPECT_EQ(pathIn(there, "Config.Analysis.Spectrum_dir"), "../spectra");
    EXPECT_EQ(pathIn(there, "Config.Analysis.Result_dir"), ".");
    EXPECT_EQ(pathIn(there, "Config.IBA.Methods.RBS.Reference_file"), "../rbs.toml");
    EXPECT_EQ(readText(beside), projectDocumentText(&config, {}));
}

// "lnk/.." leads to the folder above the link's target, not back to the
// folder holding the link: the rewritten path names the folder the program
// reads from. A link that is not followed by ".." stays in the path.
TEST_F(ProjectFileTest, PathsThroughALinkAndUpAreRewrittenToWhereTheyLead) {
    const fs::path project = folder / "proj";
    fs::create_directories(project / "spectra");  // where a textual "lnk/.." would lead
    fs::create_directories(project / "results");
    fs::create_directories(folder / "data" / "run1");
    fs::create_directories(folder / "data" / "spectra");
    fs::create_directory_symlink(fs::path("..") / "data" / "run1", project / "lnk");
    const toml::table config = configNaming("lnk/../spectra", "results", "lnk/rbs.toml");
    const fs::path written = project / "results" / "Result_1.dorv";
    const fs::path previous = fs::current_path();
    fs::current_path(project);
    const std::string failure = writeProjectFile(written.u8string(), &config, {});
    fs::current_path(previous);
    ASSERT_EQ(failure, "");

    const toml::table there = toml::parse_file(written.u8string());
    const std::string spectra = pathIn(there, "Config.Analysis.Spectrum_dir");
    EXPECT_EQ(spectra, "../../data/spectra");
    EXPECT_TRUE(fs::equivalent(project / "results" / fs::u8path(spectra), folder / "data" / "spectra"));
    EXPECT_EQ(pathIn(there, "Config.IBA.Methods.RBS.Reference_file"), "../lnk/rbs.toml");
}

TEST_F(ProjectFileTest, FingerprintIgnoresOnlyTheSampleList) {
    InputConfig base;
    InputConfig otherSamples;
    otherSamples.analysis.set(
        {{"Sample_list", std::vector<std::string>{"x", "y"}}, {"Number_of_samples", std::int64_t{2}}}, false);
    InputConfig otherMode;
    otherMode.analysis.set({{"Positioning_mode", std::string("Batch")}}, false);

    const std::string fingerprint = configurationFingerprint(base);
    EXPECT_FALSE(fingerprint.empty());
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(configurationFingerprint(otherSamples), fingerprint);
    EXPECT_NE(configurationFingerprint(otherMode), fingerprint);
}

TEST_F(ProjectFileTest, FingerprintIsTheFnv1aHashOfTheWrittenTable) {
    InputConfig config;
    toml::table table = config.toTomlTable();
    table.get_as<toml::table>("Analysis")->erase("Sample_list");
    table.get_as<toml::table>("Analysis")->erase("Number_of_samples");
    std::ostringstream text;
    text << toml::toml_formatter{table};
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char byte : text.str()) hash = (hash ^ byte) * 1099511628211ULL;
    EXPECT_EQ(configurationFingerprint(config), std::to_string(hash));
}

}  // namespace
}  // namespace dorvane

/*
 * Tests how IBAConfig::set checks and stores the "Methods" table. Each entry is checked key by
 * key: findings about a method carry its name as section and the key as key, while the
 * all-weights-zero finding is under "IBA". Unknown keys are reported and dropped. A lenient set
 * (false) keeps methods that have errors, and a strict set (true) stores none. The stored table is
 * a converted copy, shared neither with the caller nor with an InputConfig copy; each test starts
 * from validMethod, which passes every check, and changes one thing.
 */
#include "config/IBAConfig.h"
#include "config/InputConfig.h"

#include "tests/config/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dorvane;
using namespace dorvane::testing;
namespace fs = std::filesystem;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;
using Rows = std::vector<std::vector<double>>;

// Installs one parser definition ("two-column") in a private user folder and
// provides an existing reference file.
class IBAConfigTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    ScopedEnvironment appData{"APPDATA", scratch.path().string()};
    // Initialised with the members, before SetUp, so the Reference_file of every validMethod names
    // a file that exists.
    std::string reference = scratch.write("reference.xnra", "reference").string();

    // Registers the id "two-column" that validMethod uses as File_type; ids match exactly, as the
    // "Two-Column" case of FieldChecks shows.
    void SetUp() override { scratch.write("Dorvane/formats/two.toml", "id = \"two-column\"\n[data]\nlayout = \"pairs\"\n"); }

    // Seven keys, each valid: the count ValidMethodIsStoredCanonical expects after the unknown key
    // is dropped. Default_real_time and Default_live_time are left out, and stay out when stored.
    TablePtr validMethod() const {
        auto method = std::make_shared<SettingTable>();
        method->map["File_Suffix"] = std::string("RBS.txt");
        method->map["File_type"] = std::string("two-column");
        method->map["Simulator"] = std::string("Dummy");
        method->map["Reference_file"] = reference;
        // Channels 10 to 200 at weight 1 give a region that can be scored, so no kNoScoredRegion
        // finding arises.
        method->map["ROIs"] = Rows{{10, 200, 1}};
        method->map["Chi2Weight"] = 1.0;
        method->map["Chi2_form"] = std::string("Neyman");
        return method;
    }

    // Copies each entry into a new table; an entry holding a TablePtr still points to the caller's
    // method table.
    static TablePtr methodsWith(std::initializer_list<std::pair<const std::string, SettingValue>> entries) {
        auto table = std::make_shared<SettingTable>();
        for (const auto& entry : entries) table->map.insert(entry);
        return table;
    }

    // std::get throws unless set converted the entry into a SettingIBAMethod, so a test fails on
    // an entry left as given.
    static const SettingIBAMethod& storedMethod(const IBAConfig& iba, const std::string& name) {
        return std::get<SettingIBAMethod>(std::get<TablePtr>(iba.get("Methods"))->map.at(name));
    }
};

// Findings about a method use the method's name as section, so ("M", "ROIs") picks the ROI
// messages of method M in report order.
std::vector<std::string> messagesFor(const ValidationReport& report, const std::string& section, const std::string& key) {
    std::vector<std::string> messages;
    for (const auto& d : report.diagnostics) {
        if (d.section == section && d.key == key) messages.push_back(d.message);
    }
    return messages;
}

}  // namespace

TEST_F(IBAConfigTest, ValidMethodIsStoredCanonical) {
    IBAConfig iba;
    auto method = validMethod();
    method->map["Comment"] = std::string("not a method key");
    method->map["ROIs"] = std::vector<std::vector<double>>{{10, 200, 1}, {300, 400, 0.5}};
    const auto report = iba.set({{"Methods", methodsWith({{"RBS", method}})}}, false);
    // A key the method does not know is named, and not used.
    ASSERT_EQ(report.diagnostics.size(), 1u);
    // Level 0, below the level 1 that shared-suffix findings carry; the key gives the full path of
    // the dropped entry.
    EXPECT_EQ(report.diagnostics[0].level, 0);
    EXPECT_EQ(report.diagnostics[0].section, "IBA");
    EXPECT_EQ(report.diagnostics[0].key, "Methods.RBS.Comment");
    EXPECT_EQ(report.diagnostics[0].message, "Unknown key; will be ignored.");
    const SettingIBAMethod& stored = storedMethod(iba, "RBS");
    EXPECT_EQ(stored.map.count("Comment"), 0u);
    EXPECT_EQ(stored.map.size(), 7u);
    EXPECT_EQ(std::get<Rows>(stored.map.at("ROIs")).size(), 2u);
}

TEST_F(IBAConfigTest, MethodEntryThatIsNotATable) {
    IBAConfig iba;
    const auto report = iba.set({{"Methods", methodsWith({{"A", validMethod()}, {"B", std::int64_t{5}}})}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].section, "IBA");
    // The refused entry is named by its own name alone, under section "IBA" rather than under its
    // name as a method's field findings are.
    EXPECT_EQ(report.diagnostics[0].key, "B");
    EXPECT_EQ(report.diagnostics[0].message, "Method entry must be a table.");
    const TablePtr& stored = std::get<TablePtr>(iba.get("Methods"));
    // Index 14 is the SettingIBAMethod alternative storedMethod reads: A is converted although B
    // beside it is refused.
    EXPECT_EQ(stored->map.at("A").index(), 14u);
    // Index 1 here is B still holding the std::int64_t it was given.
    EXPECT_EQ(stored->map.at("B").index(), 1u);
}

// A method's chi-square is the weighted mean over its regions that hold
// channels; without one of weight above 0 every fit of the method fails.
const std::string kNoScoredRegion =
    "No region of interest can be scored: at least one needs a weight above 0 and a channel to cover (low from 0 up, "
    "high at least one channel above it).";

TEST_F(IBAConfigTest, FieldChecks) {
    struct Case {
        std::string key;
        SettingValue value;
        std::vector<std::string> messages;
    };
    // Each case lists the findings expected, in order. An integer File_type gets both a type and
    // an emptiness message, and an existing folder passes as Reference_file. Integer weights pass.
    // A region needs high at least one channel above low, so 10 to 10.9 is refused and 10 to 11
    // accepted. A weight-0 region is allowed beside a weighted one. A low above -1 truncates to
    // channel 0 and passes, while a low of -1 or below is refused even beside a good region.
    const std::vector<Case> cases{
        {"File_type", std::int64_t{3}, {"Expected string.", "File_type cannot be empty."}},
        {"File_type", std::string("nobody-knows"), {"Unknown parser definition id."}},
        {"File_type", std::string("Two-Column"), {"Unknown parser definition id."}},
        {"File_Suffix", std::string(), {"File_Suffix cannot be empty."}},
        {"Reference_file", std::string(), {"Reference_file cannot be empty."}},
        {"Reference_file", std::string("/no/such/reference.xnra"), {"Reference file does not exist."}},
        {"Reference_file", fs::temp_directory_path().string(), {}},
        {"ROIs", std::vector<std::vector<double>>{{100, 200}, {1}}, {"Each ROI entry must be [low, high, weight]."}},
        {"ROIs", std::string("all"), {"Expected list of [low, high, weight]."}},
        {"ROIs", std::vector<double>{1, 2, 3}, {"Expected list of [low, high, weight]."}},
        {"Chi2Weight", std::string("1"), {"Expected number."}},
        {"Chi2Weight", std::int64_t{2}, {}},
        {"Chi2Weight", 0.5, {}},
        {"Chi2Weight", -1.0, {"Chi2Weight must be a finite number not below 0."}},
        {"Chi2Weight", std::int64_t{-3}, {"Chi2Weight must be a finite number not below 0."}},
        {"Chi2Weight", std::nan(""), {"Chi2Weight must be a finite number not below 0."}},
        {"Chi2Weight", HUGE_VAL, {"Chi2Weight must be a finite number not below 0."}},
        {"ROIs", Rows{{200, 100, 1}}, {"ROI 1 must not end before it starts."}},
        {"ROIs", Rows{{10, 20, 1}, {10, std::nan(""), 1}}, {"ROI 2 must hold finite numbers."}},
        {"ROIs", Rows{{-HUGE_VAL, 20, 1}}, {"ROI 1 must hold finite numbers."}},
        {"ROIs", Rows{{10, 200, -0.5}}, {"ROI 1 must not have a negative weight."}},
        {"ROIs", Rows{{10, 11, 0}, {10, 11, 0.5}}, {}},
        {"ROIs", Rows{}, {kNoScoredRegion}},
        {"ROIs", Rows{{10, 10, 0}}, {kNoScoredRegion}},
        {"ROIs", Rows{{10, 200, 0}}, {kNoScoredRegion}},
        {"ROIs", Rows{{10, 10.9, 1}}, {kNoScoredRegion}},
        // A region that starts below channel 0 is never scored, also beside a good one.
        {"ROIs", Rows{{-5, 200, 1}}, {"ROI 1 must not start below channel 0."}},
        {"ROIs", Rows{{-10, 100, 1}, {100, 380, 1}}, {"ROI 1 must not start below channel 0."}},
        {"ROIs", Rows{{100, 380, 1}, {-1, 100, 0}}, {"ROI 2 must not start below channel 0."}},
        {"ROIs", Rows{{-0.9, 100, 1}}, {}},  // channel 0, as the chi-square truncates it
        {"ROIs", Rows{{-0.5, 0.5, 1}, {-0.5, 1, 1}}, {}},
        {"Default_real_time", std::string("ten"), {"Expected number."}},
        {"Default_live_time", std::int64_t{10}, {}},
        {"Default_live_time", 0.0, {}},
        {"Default_real_time", std::nan(""), {"Default_real_time must be a finite number not below 0."}},
        {"Default_live_time", HUGE_VAL, {"Default_live_time must be a finite number not below 0."}},
        {"Default_live_time", -60.0, {"Default_live_time must be a finite number not below 0."}},
        {"Chi2_form", true, {"Expected string."}},
        {"Simulator", 1.0, {"Expected string."}},
    };
    for (const auto& c : cases) {
        IBAConfig iba;
        auto method = validMethod();
        // Overrides one key; everything else stays valid, so only that key can draw findings.
        method->map[c.key] = c.value;
        const auto report = iba.set({{"Methods", methodsWith({{"M", method}})}}, false);
        EXPECT_EQ(messagesFor(report, "M", c.key), c.messages) << c.key;
        // Equal counts make sure no finding arose under another key or section.
        EXPECT_EQ(report.diagnostics.size(), c.messages.size()) << c.key;
        // Method findings never name "Methods": a lenient set keeps the method.
        EXPECT_EQ(storedMethod(iba, "M").map.count(c.key), 1u);
    }
}

// Simulator must match exactly, so "dummy" is refused, while Chi2_form is matched in any case; an
// empty value is refused for both.
TEST_F(IBAConfigTest, UnknownSimulatorOrChi2FormIsAnError) {
    struct Case {
        std::string key;
        std::string value;
        std::string message;
    };
    const std::vector<Case> cases{
        {"Simulator", "", "Simulator must be Dummy or SIMNRA."},
        {"Simulator", "dummy", "Simulator must be Dummy or SIMNRA."},
        {"Simulator", "Vorn", "Simulator must be Dummy or SIMNRA."},
        {"Simulator", "SIMNRA", ""},
        {"Chi2_form", "", "Chi2_form must be one of: neyman, pearson, mse, poisson, gaussian."},
        {"Chi2_form", "chi2", "Chi2_form must be one of: neyman, pearson, mse, poisson, gaussian."},
        {"Chi2_form", "POISSON", ""},
        {"Chi2_form", "gaussian", ""},
        {"Chi2_form", "Pearson", ""},
        {"Chi2_form", "mse", ""},
    };
    for (const auto& c : cases) {
        IBAConfig iba;
        auto method = validMethod();
        method->map[c.key] = c.value;
        const auto report = iba.set({{"Methods", methodsWith({{"M", method}})}}, false);
        const auto messages = messagesFor(report, "M", c.key);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty()) << c.key << "=" << c.value;
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.key << "=" << c.value;
            // Each refusal counts as an error in the report.
            EXPECT_TRUE(report.hasErrors());
        }
    }
}

TEST_F(IBAConfigTest, MissingKeysGetDefaultsAndIntegerRoisBecomeDoubles) {
    IBAConfig iba;
    auto method = validMethod();
    method->map.erase("ROIs");
    auto other = validMethod();
    other->map["File_Suffix"] = std::string("NRA.txt");
    other->map["ROIs"] = std::vector<std::vector<std::int64_t>>{{1, 2, 3}};
    const auto report = iba.set({{"Methods", methodsWith({{"A", method}, {"B", other}})}}, false);
    // The default region holds no channel: the method is kept, and named.
    EXPECT_EQ(messagesFor(report, "A", "ROIs"), std::vector<std::string>{kNoScoredRegion});
    EXPECT_EQ(report.diagnostics.size(), 1u);
    // A method without ROIs gets one region, channels 0 to 0 at weight 1, which holds no channel
    // and so draws kNoScoredRegion; B's integer rows come back as doubles.
    EXPECT_EQ(std::get<Rows>(storedMethod(iba, "A").map.at("ROIs")), (Rows{{0.0, 0.0, 1.0}}));
    EXPECT_EQ(std::get<Rows>(storedMethod(iba, "B").map.at("ROIs")), (Rows{{1.0, 2.0, 3.0}}));
    // Absent optional times are not filled in.
    EXPECT_EQ(storedMethod(iba, "A").map.count("Default_real_time"), 0u);
}

TEST_F(IBAConfigTest, EmptyRoiListOfAnyKindMeansNoRegions) {
    IBAConfig iba;
    auto method = validMethod();
    // An empty list of strings counts as an empty ROI list, and is stored as empty Rows.
    method->map["ROIs"] = std::vector<std::string>{};
    const auto report = iba.set({{"Methods", methodsWith({{"A", method}})}}, false);
    EXPECT_EQ(messagesFor(report, "A", "ROIs"), std::vector<std::string>{kNoScoredRegion});
    EXPECT_TRUE(std::get<Rows>(storedMethod(iba, "A").map.at("ROIs")).empty());
}

// A method of weight 0 may be measured beside weighted ones; when no method
// carries weight, every candidate scores 0 and there is nothing to minimise.
TEST_F(IBAConfigTest, WeightsThatLeaveNothingToMinimiseAreAnError) {
    const std::string message =
        "Every measurement method has Chi2Weight 0, so the fit has nothing to minimise; give at least one method a "
        "weight above 0.";
    // Integer and double zeros both count as weight 0; one method above 0 is enough.
    const struct {
        std::vector<SettingValue> weights;
        bool refused;
    } cases[] = {
        {{0.0}, true},
        {{std::int64_t{0}, 0.0}, true},
        {{0.0, 0.5}, false},
        {{std::int64_t{0}, std::int64_t{1}}, false},
        {{1.0}, false},
    };
    for (const auto& c : cases) {
        auto methods = std::make_shared<SettingTable>();
        for (std::size_t i = 0; i < c.weights.size(); ++i) {
            auto method = validMethod();
            method->map["Chi2Weight"] = c.weights[i];
            // Distinct suffixes keep the shared-suffix check quiet, so the weight finding is the
            // only one expected.
            method->map["File_Suffix"] = std::string("M") + std::to_string(i) + ".txt";
            methods->map["M" + std::to_string(i)] = method;
        }
        IBAConfig iba;
        const auto report = iba.set({{"Methods", methods}}, false);
        SCOPED_TRACE(c.weights.size());
        // The finding belongs to the whole section, so its section is "IBA" and its key
        // Chi2Weight, not a method's name.
        EXPECT_EQ(messagesFor(report, "IBA", "Chi2Weight"),
                  c.refused ? std::vector<std::string>{message} : std::vector<std::string>{});
        EXPECT_EQ(report.diagnostics.size(), c.refused ? 1u : 0u);
        // A lenient set keeps every method even when the weights are refused.
        EXPECT_EQ(std::get<TablePtr>(iba.get("Methods"))->map.size(), c.weights.size());
    }
}

TEST_F(IBAConfigTest, IncomingMethodsReplaceTheStoredOnes) {
    IBAConfig iba;
    iba.set({{"Methods", methodsWith({{"A", validMethod()}, {"B", validMethod()}})}}, false);
    // The second set replaces the whole table: A and B do not survive beside C.
    iba.set({{"Methods", methodsWith({{"C", validMethod()}})}}, false);
    const TablePtr& stored = std::get<TablePtr>(iba.get("Methods"));
    ASSERT_EQ(stored->map.size(), 1u);
    EXPECT_EQ(stored->map.count("C"), 1u);
}

TEST_F(IBAConfigTest, TheCallersTableIsNeitherKeptNorChanged) {
    IBAConfig iba;
    const TablePtr incoming = methodsWith({{"A", validMethod()}});
    iba.set({{"Methods", incoming}}, false);
    // set stores a table of its own rather than the caller's pointer.
    EXPECT_NE(std::get<TablePtr>(iba.get("Methods")), incoming);
    // Index 13 is the TablePtr the caller put in; the converted SettingIBAMethod exists only in
    // the stored copy.
    EXPECT_EQ(incoming->map.at("A").index(), 13u) << "the caller's entry must stay as it was given";

    // Editing the caller's table afterwards does not reach the section.
    std::get<TablePtr>(incoming->map.at("A"))->map["File_Suffix"] = std::string("changed");
    EXPECT_EQ(std::get<std::string>(storedMethod(iba, "A").map.at("File_Suffix")), "RBS.txt");
}

TEST_F(IBAConfigTest, ACopyIsUntouchedByPrecheckAndEditsOfTheOriginal) {
    InputConfig original;
    auto method = validMethod();
    method->map["ROIs"] = std::vector<std::vector<std::int64_t>>{{1, 2, 3}};
    original.iba.set({{"Methods", methodsWith({{"A", method}})}}, false);

    InputConfig copy;
    copy.copyFrom(original);
    const TablePtr copiedTable = std::get<TablePtr>(copy.iba.get("Methods"));
    // copyFrom gives the copy its own methods table.
    EXPECT_NE(copiedTable, std::get<TablePtr>(original.iba.get("Methods")));

    // Precheck, a new set and clearing the original's table must all leave the copy's table
    // pointer and contents as copied.
    original.precheck();
    auto replacement = validMethod();
    replacement->map["File_Suffix"] = std::string("ERDA.txt");
    original.iba.set({{"Methods", methodsWith({{"A", replacement}})}}, false);
    std::get<TablePtr>(original.iba.get("Methods"))->map.clear();

    EXPECT_EQ(std::get<TablePtr>(copy.iba.get("Methods")), copiedTable);
    EXPECT_EQ(std::get<std::string>(storedMethod(copy.iba, "A").map.at("File_Suffix")), "RBS.txt");
}

TEST_F(IBAConfigTest, StrictSetWithMethodErrorsStoresNothing) {
    IBAConfig iba;
    auto method = validMethod();
    method->map["File_Suffix"] = std::string();
    // The empty File_Suffix is an error, so the strict set stores no method; get still yields a
    // methods table, empty.
    iba.set({{"Methods", methodsWith({{"A", method}})}}, true);
    EXPECT_TRUE(std::get<TablePtr>(iba.get("Methods"))->map.empty());
}

// Two methods reading one spectrum file went unnoticed, and a live folder
// then never showed a sample complete.
TEST_F(IBAConfigTest, MethodsSharingAFileSuffixAreNamedTogether) {
    const std::string twice = "\"; each method needs spectrum files of its own.";
    struct Case {
        std::vector<std::pair<std::string, std::string>> suffixByMethod;
        std::vector<std::pair<std::string, std::string>> errorByMethod;
    };
    // Suffixes compare with case: RBS.txt and rbs.txt differ. For a shared suffix, the method
    // first by name draws no finding; each later sharer gets one finding pairing it with that
    // first. So C, A and B on a.txt give findings for B and C naming A, and none for A.
    const Case cases[] = {
        {{{"RBS", "RBS.txt"}, {"NRA", "NRA.txt"}}, {}},
        {{{"RBS", "RBS.txt"}, {"rbs", "rbs.txt"}}, {}},
        {{{"RBS", "RBS.txt"}, {"NRA", "RBS.txt"}},
         {{"RBS", "Methods NRA and RBS have the same File_Suffix \"RBS.txt" + twice}}},
        {{{"C", "a.txt"}, {"A", "a.txt"}, {"B", "a.txt"}, {"D", "d.txt"}},
         {{"B", "Methods A and B have the same File_Suffix \"a.txt" + twice},
          {"C", "Methods A and C have the same File_Suffix \"a.txt" + twice}}},
    };
    for (const auto& c : cases) {
        auto methods = std::make_shared<SettingTable>();
        for (const auto& [name, suffix] : c.suffixByMethod) {
            auto method = validMethod();
            method->map["File_Suffix"] = suffix;
            methods->map[name] = method;
        }
        IBAConfig iba;
        const auto report = iba.set({{"Methods", methods}}, false);
        std::vector<std::pair<std::string, std::string>> errors;
        for (const auto& d : report.diagnostics) {
            // Every shared-suffix finding is level 1 under the key File_Suffix, with the later
            // method's name as section.
            EXPECT_EQ(d.level, 1);
            EXPECT_EQ(d.key, "File_Suffix");
            errors.emplace_back(d.section, d.message);
        }
        EXPECT_EQ(errors, c.errorByMethod);
    }
}

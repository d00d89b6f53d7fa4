/*
 * Checks the schema of each InputConfig section: every key's default and rule, the default
 * hyper-parameter tables held under the optimizer's Methods key, and how set merges, validates and
 * refuses values. Each test builds fresh sections, calls set with a list of key and value pairs
 * and a strict flag, and then reads the returned ValidationReport diagnostics (level, section,
 * key, message) together with what get and all return afterwards. sameValue compares SettingValues
 * by content. A non-strict set stores what passes and keeps the held value for what is refused. A
 * strict set that has errors stores nothing.
 */
#include "config/InputConfig.h"

#include "tests/config/SettingValueEquality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace dorvane;
using dorvane::testing::sameValue;

namespace {

using TablePtr = std::shared_ptr<SettingTable>;
using Ints = std::vector<std::int64_t>;
using Strings = std::vector<std::string>;

// One expected default: the section name as sectionOf accepts it, the key, and the value get
// should return before any set.
struct DefaultCase {
    std::string section;
    std::string key;
    SettingValue expected;
};

// Any name not listed here falls through to analysis, so a misspelled section in a case would be
// checked against Analysis.
ConfigBase& sectionOf(InputConfig& config, const std::string& name) {
    if (name == "Layers") return config.layers;
    if (name == "Fit") return config.fit;
    if (name == "Optimizer") return config.optimizer;
    if (name == "IBA") return config.iba;
    return config.analysis;
}

}  // namespace

TEST(SectionSchema, EveryKeyHasItsDefault) {
    // Spectrum_dir and Result_dir default under the system's temporary folder, so their expected
    // values are computed at run time rather than written out.
    const std::string temporary = std::filesystem::temp_directory_path().string();
    const std::vector<DefaultCase> cases{
        {"Layers", "NumberOfLayers", std::int64_t{1}},
        {"Layers", "Density", -1.0},
        {"Layers", "MassDensity", -1.0},
        {"Layers", "ThicknessPerLayer", Ints{5000}},
        {"Layers", "ElementsPerLayer", Strings{"Li:0.2,C:0.2,O:0.2,Co:0.2,Zr:0.2"}},
        {"Layers", "N_sublayers", Ints{1}},
        {"Layers", "Discretization_scaling", Strings{"Log"}},
        {"Layers", "Parameterization", Strings{"Erf-polynomial"}},
        {"Layers", "Parameterization_Degree", Ints{0}},
        {"Layers", "UseLayerRoughness", std::vector<bool>{false}},
        {"Layers", "UseLayerPorosity", std::vector<bool>{false}},
        {"Fit", "Pipeline", Strings{"ARRDE", "L-BFGS-B"}},
        {"Fit", "MaxEvals", Ints{4000, 2000}},
        {"Fit", "Multiprocessing", false},
        {"Fit", "Verbose", true},
        {"Fit", "Nparallels", std::int64_t{4}},
        {"Fit", "Nthreads", std::int64_t{10}},
        {"Fit", "InitialValues", std::string("Combined")},
        {"IBA", "Methods", std::make_shared<SettingTable>()},
        {"Analysis", "Spectrum_dir", temporary},
        {"Analysis", "Result_dir", (std::filesystem::path(temporary) / "Dorvane").string()},
        {"Analysis", "Positioning_mode", std::string("Scan")},
        {"Analysis", "Export_dorv", true},
        {"Analysis", "Export_xlsx", false},
        {"Analysis", "Export_states", false},
        {"Analysis", "Export_log", true},
        {"Analysis", "Restart_mode", std::string("Resume")},
        {"Analysis", "Sample_selection", std::string("All")},
        {"Analysis", "Sample_selection_method", std::vector<SelectionMethodEntry>{{"Chi2", "Minimum", 5000.0}}},
        {"Analysis", "Number_of_samples", std::int64_t{0}},
        {"Analysis", "Sample_list", Strings{}},
        {"Analysis", "Parameters", std::vector<ParameterEntry>{}},
        {"Analysis", "Parameter_constraints", std::vector<ParameterConstraint>{}},
    };
    // perSection counts the listed keys of each section; the loop below compares these counts with
    // all().size() to prove that no unlisted key exists.
    InputConfig config;
    std::map<std::string, std::size_t> perSection;
    for (const auto& c : cases) {
        ConfigBase& section = sectionOf(config, c.section);
        const SettingValue* value = section.getPtr(c.key);
        ASSERT_NE(value, nullptr) << c.section << "." << c.key;
        EXPECT_TRUE(sameValue(*value, c.expected)) << c.section << "." << c.key;
        // ruleFor must return a rule for each key, not only hold a default, so every listed key is
        // validated on set.
        EXPECT_NE(section.ruleFor(c.key), nullptr) << c.section << "." << c.key;
        ++perSection[c.section];
    }
    // No key beyond those listed, and every key has a rule.
    for (const auto& [name, count] : perSection) {
        EXPECT_EQ(sectionOf(config, name).all().size(), count) << name;
    }
    // The optimizer holds a single key, Methods, whose contents are checked in the next tests.
    EXPECT_EQ(config.optimizer.all().size(), 1u);
}

TEST(SectionSchema, OptimizerDefaultsPerAlgorithm) {
    const OptimizerConfig optimizer;
    const TablePtr& methods = std::get<TablePtr>(optimizer.get("Methods"));
    const std::map<std::string, std::size_t> entryCounts{
        {"Nelder-Mead", 2}, {"ARRDE", 2},        {"JADE", 5},     {"LSHADE", 5},  {"L-BFGS-B", 10},
        {"L-BFGS", 10},     {"DA", 8},           {"CMAES", 2},    {"BIPOP_aCMAES", 5},
        {"SPSO2011", 9},    {"DMSPSO", 9},       {"LSHADE_cnEpSin", 5}};
    // There are exactly twelve algorithm tables; an extra or missing algorithm fails here, before
    // the per-algorithm loop.
    ASSERT_EQ(methods->map.size(), entryCounts.size());
    const std::set<std::string> integerKeys{"population_size", "minimum_population_size", "memory_size",
                                            "max_iterations",  "m",  "max_linesearch", "N_points_derivative",
                                            "max_restarts",    "neighborhood_size", "informant_degree",
                                            "subswarm_count",  "regroup_period"};
    for (const auto& [algorithm, count] : entryCounts) {
        const TablePtr& table = std::get<TablePtr>(methods->map.at(algorithm));
        EXPECT_EQ(table->map.size(), count) << algorithm;
        for (const auto& [key, value] : table->map) {
            // The expected alternative is picked by key: 0 for the bool use_local_search, 1 for
            // integer keys, 3 for the string bound_strategy, and 2, a double, for every other key.
            std::size_t expectedIndex = 2;
            if (integerKeys.count(key)) expectedIndex = 1;
            if (key == "use_local_search") expectedIndex = 0;
            if (key == "bound_strategy") expectedIndex = 3;
            EXPECT_EQ(value.index(), expectedIndex) << algorithm << "." << key;
        }
    }
    const auto& jade = std::get<TablePtr>(methods->map.at("JADE"))->map;
    EXPECT_EQ(std::get<std::int64_t>(jade.at("population_size")), 30);
    EXPECT_EQ(std::get<double>(jade.at("c")), 0.1);
    const auto& da = std::get<TablePtr>(methods->map.at("DA"))->map;
    EXPECT_EQ(std::get<std::string>(da.at("bound_strategy")), "periodic");
    EXPECT_EQ(std::get<double>(da.at("restart_temp_ratio")), 2e-05);
    // Not every algorithm has a bound_strategy entry: L-BFGS has none.
    EXPECT_EQ(std::get<TablePtr>(methods->map.at("L-BFGS"))->map.count("bound_strategy"), 0u);
    EXPECT_EQ(std::get<double>(std::get<TablePtr>(methods->map.at("SPSO2011"))->map.at("inertia_weight")), 0.729844);
    // The list of bound strategies, compared in order with the choices an entry may take.
    EXPECT_EQ(kBoundStrategies, (Strings{"reflect-random", "random", "periodic", "clip", "reflect", "none"}));
}

TEST(SectionSchema, OptimizerSetMergesOneHyperParameter) {
    OptimizerConfig optimizer;
    const TablePtr before = std::get<TablePtr>(optimizer.get("Methods"));
    auto jade = std::make_shared<SettingTable>();
    jade->map["population_size"] = std::int64_t{50};
    auto incoming = std::make_shared<SettingTable>();
    incoming->map["JADE"] = jade;
    EXPECT_TRUE(optimizer.set({{"Methods", incoming}}, false).diagnostics.empty());

    const TablePtr& after = std::get<TablePtr>(optimizer.get("Methods"));
    // A merge: all 12 algorithms remain, and JADE keeps its other four defaults beside the new
    // population_size (5 entries).
    EXPECT_EQ(after->map.size(), 12u);
    const auto& merged = std::get<TablePtr>(after->map.at("JADE"))->map;
    EXPECT_EQ(merged.size(), 5u);
    EXPECT_EQ(std::get<std::int64_t>(merged.at("population_size")), 50);
    EXPECT_EQ(std::get<std::int64_t>(std::get<TablePtr>(before->map.at("JADE"))->map.at("population_size")), 30);
    // resetToDefaults restores the default table, and JADE's population_size goes back to 30.
    optimizer.resetToDefaults();
    EXPECT_EQ(std::get<std::int64_t>(std::get<TablePtr>(std::get<TablePtr>(optimizer.get("Methods"))->map.at("JADE"))
                                         ->map.at("population_size")),
              30);
}

TEST(SectionSchema, OptimizerEntryThatIsNotATable) {
    OptimizerConfig optimizer;
    auto incoming = std::make_shared<SettingTable>();
    incoming->map["JADE"] = std::int64_t{5};
    auto report = optimizer.set({{"Methods", incoming}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].key, "JADE");
    EXPECT_EQ(report.diagnostics[0].message, "Method entry must be a table.");
    // The error names the entry, not "Methods": only a strict set is stopped.
    const TablePtr& stored = std::get<TablePtr>(optimizer.get("Methods"));
    // The non-strict set stores the integer 5 (alternative 1) in place of JADE's table, because
    // the error is filed under JADE and not under Methods.
    EXPECT_EQ(stored->map.at("JADE").index(), 1u);

    OptimizerConfig strict;
    strict.set({{"Methods", incoming}}, true);
    // The strict set stops, so JADE keeps its default table, which is alternative 13 of
    // SettingValue.
    EXPECT_EQ(std::get<TablePtr>(strict.get("Methods"))->map.at("JADE").index(), 13u);

    // A Methods value that is not a table at all is refused under the key Methods itself.
    report = strict.set({{"Methods", std::string("none")}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].message, "Expected table for key 'Methods'.");
}

// The optimiser takes its integer settings as 32-bit ints: a wider value is an
// error naming the setting, and the override is refused rather than narrowed.
// The finding names the algorithm, so the rest of the table is still taken.
TEST(SectionSchema, OptimizerIntegerBeyondItsRangeIsRefused) {
    // Both values are one past the 32-bit range: 4294967297 is 2^32 + 1, which would narrow to 1,
    // and -2147483649 is one below -2^31.
    for (const std::int64_t value : {std::int64_t{4294967297}, std::int64_t{-2147483649}}) {
        SCOPED_TRACE(value);
        OptimizerConfig optimizer;
        auto cmaes = std::make_shared<SettingTable>();
        cmaes->map["population_size"] = value;
        auto incoming = std::make_shared<SettingTable>();
        incoming->map["CMAES"] = cmaes;
        const ValidationReport report = optimizer.set({{"Methods", incoming}}, false);
        ASSERT_EQ(report.diagnostics.size(), 1u);
        EXPECT_EQ(report.diagnostics[0].level, 1);
        EXPECT_EQ(report.diagnostics[0].key, "CMAES");
        EXPECT_EQ(report.diagnostics[0].message, "Methods.CMAES.population_size: " + std::to_string(value) +
                                                     " is outside the integer range -2147483648 to 2147483647.");
        const auto& stored = std::get<TablePtr>(std::get<TablePtr>(optimizer.get("Methods"))->map.at("CMAES"))->map;
        // The stored value is CMAES's default population_size of 0, not 1, so the value was
        // refused and not narrowed.
        EXPECT_EQ(std::get<std::int64_t>(stored.at("population_size")), 0);
    }
    OptimizerConfig optimizer;
    auto bipop = std::make_shared<SettingTable>();
    // 2147483647, the largest 32-bit value, passes without a finding.
    bipop->map["max_iterations"] = std::int64_t{2147483647};
    auto incoming = std::make_shared<SettingTable>();
    incoming->map["BIPOP_aCMAES"] = bipop;
    EXPECT_TRUE(optimizer.set({{"Methods", incoming}}, false).diagnostics.empty());
}

// A population is held whole in memory by every fit worker, and other
// settings size memory per unit (success-history slots, informant links,
// correction pairs, archives) or double the population (restarts): a value
// no fit can hold is refused by name, at any algorithm, instead of a batch
// running out of memory. The largest value passes (BIPOP_aCMAES's population
// only without restarts: see the next test).
TEST(SectionSchema, OptimizerSettingThatCannotBeHeldIsRefused) {
    // Message endings shared by several cases. Each full message reads "Methods.<algorithm>.<key>:
    // <largest + 1> is above <largest>" followed by the ending.
    const std::string populationLimit = ", the largest population a fit holds in memory.";
    const std::string slots = ", the largest population: each trial draws one slot, so no generation can use more.";
    const std::string archive =
        " beaten parents kept per population member, the largest archive a fit holds in memory.";
    const std::string pairs =
        ", the most correction pairs a fit holds: the quasi-Newton model grows with their square.";
    // One upper bound for each case. For example, DMSPSO's subswarm_count of 33333 gives 99999
    // particles at 3 per subswarm, while 33334 would give 100002. BIPOP_aCMAES allows 12 restarts
    // because 24 × 2^12 = 98304, while 24 × 2^13 = 196608 would be too many.
    const struct {
        const char* algorithm;
        const char* key;
        std::int64_t largest;
        std::string tail;
    } cases[] = {
        {"ARRDE", "population_size", 100000, populationLimit},
        {"JADE", "population_size", 100000, populationLimit},
        {"LSHADE", "population_size", 100000, populationLimit},
        {"LSHADE_cnEpSin", "population_size", 100000, populationLimit},
        {"CMAES", "population_size", 100000, populationLimit},
        {"SPSO2011", "population_size", 100000, populationLimit},
        {"DMSPSO", "population_size", 100000, populationLimit},
        {"JADE", "minimum_population_size", 100000, populationLimit},
        {"LSHADE", "minimum_population_size", 100000, populationLimit},
        {"LSHADE_cnEpSin", "minimum_population_size", 100000, populationLimit},
        {"DMSPSO", "subswarm_count", 33333,
         ": at 3 particles per subswarm the swarm would exceed 100000" + populationLimit},
        {"LSHADE", "memory_size", 100000, slots},
        {"LSHADE_cnEpSin", "memory_size", 100000, slots},
        {"SPSO2011", "neighborhood_size", 100000,
         ", the largest population: a wider ring only goes round to particles it holds already."},
        {"SPSO2011", "informant_degree", 100000, ", the largest population: more links only repeat its particles."},
        {"L-BFGS-B", "m", 1000, pairs},
        {"L-BFGS", "m", 1000, pairs},
        {"BIPOP_aCMAES", "max_restarts", 12,
         ": each large restart doubles the population, and the standard one (up to 24) doubled more often would "
         "exceed 100000" + populationLimit},
        {"JADE", "archive_size_ratio", 10, archive},
        {"LSHADE", "archive_size_ratio", 10, archive},
        {"LSHADE_cnEpSin", "archive_rate", 10, archive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.algorithm) + "." + c.key);
        const auto methodsWith = [&c](std::int64_t value) {
            auto settings = std::make_shared<SettingTable>();
            settings->map[c.key] = value;
            auto incoming = std::make_shared<SettingTable>();
            incoming->map[c.algorithm] = settings;
            return incoming;
        };
        OptimizerConfig optimizer;
        const SettingValue before = optimizer.get("Methods");
        // One past the bound must give exactly one error, filed under the algorithm's name, and
        // must leave Methods exactly as before.
        const ValidationReport refused = optimizer.set({{"Methods", methodsWith(c.largest + 1)}}, false);
        ASSERT_EQ(refused.diagnostics.size(), 1u);
        EXPECT_EQ(refused.diagnostics[0].level, 1);
        EXPECT_EQ(refused.diagnostics[0].section, "Optimizer");
        EXPECT_EQ(refused.diagnostics[0].key, c.algorithm);
        EXPECT_EQ(refused.diagnostics[0].message, std::string("Methods.") + c.algorithm + "." + c.key + ": " +
                                                      std::to_string(c.largest + 1) + " is above " +
                                                      std::to_string(c.largest) + c.tail);
        EXPECT_TRUE(sameValue(optimizer.get("Methods"), before)) << "the refused size is not stored";

        // The bound itself must pass and be stored as given.
        EXPECT_TRUE(optimizer.set({{"Methods", methodsWith(c.largest)}}, false).diagnostics.empty());
        const auto& stored =
            std::get<TablePtr>(std::get<TablePtr>(optimizer.get("Methods"))->map.at(c.algorithm))->map;
        EXPECT_EQ(std::get<std::int64_t>(stored.at(c.key)), c.largest);
    }
}

// Settings sound alone may size too much together: SPSO2011 holds
// population x informant_degree links, BIPOP_aCMAES doubles its population
// at every large restart. The setting that differs from what the section
// holds is refused, the more likely mistyped one first, until the rest fits;
// the algorithm's other settings are taken.
TEST(SectionSchema, OptimizerSettingsThatTogetherCannotBeHeldAreRefused) {
    using Settings = std::vector<std::pair<std::string, SettingValue>>;
    // Builds a Methods table that holds a single algorithm with the given settings.
    const auto methodsWith = [](const char* algorithm, const Settings& settings) {
        auto table = std::make_shared<SettingTable>();
        for (const auto& [key, value] : settings) table->map[key] = value;
        auto methods = std::make_shared<SettingTable>();
        methods->map[algorithm] = table;
        return methods;
    };
    const std::string links = " would hold more than 10000000 informant links, the most a fit holds in memory.";
    const std::string doubled = " exceeds 100000, the largest population a fit holds in memory.";
    // In each case, earlier is stored first, incoming is then set, findings are the expected
    // messages in order, and kept lists the values that must be held afterwards.
    const struct {
        const char* name;
        const char* algorithm;
        Settings earlier;  // stored first, without findings
        Settings incoming;
        std::vector<std::string> findings;
        Settings kept;
    } cases[] = {
        {"links at the limit", "SPSO2011", {}, {{"population_size", std::int64_t{100000}},
                                              {"informant_degree", std::int64_t{100}}},
         {}, {{"population_size", std::int64_t{100000}}, {"informant_degree", std::int64_t{100}}}},
        {"a new degree is refused first", "SPSO2011", {},
         {{"population_size", std::int64_t{100000}}, {"informant_degree", std::int64_t{1000}},
          {"inertia_weight", 0.5}},
         {"Methods.SPSO2011.informant_degree: 1000 is above 100: 100000 particles each informing that many others" +
          links},
         {{"population_size", std::int64_t{100000}}, {"informant_degree", std::int64_t{3}}, {"inertia_weight", 0.5}}},
        {"a new swarm beside a stored degree", "SPSO2011", {{"informant_degree", std::int64_t{1000}}},
         {{"population_size", std::int64_t{100000}}},
         {"Methods.SPSO2011.population_size: 100000 is above 10000: a larger swarm whose particles each inform 1000 "
          "others" + links},
         {{"population_size", std::int64_t{0}}, {"informant_degree", std::int64_t{1000}}}},
        {"restarts within the largest population", "BIPOP_aCMAES", {},
         {{"population_size", std::int64_t{500}}, {"max_restarts", std::int64_t{7}}},
         {}, {{"population_size", std::int64_t{500}}, {"max_restarts", std::int64_t{7}}}},
        {"the largest population without restarts", "BIPOP_aCMAES", {},
         {{"population_size", std::int64_t{100000}}, {"max_restarts", std::int64_t{0}}},
         {}, {{"population_size", std::int64_t{100000}}, {"max_restarts", std::int64_t{0}}}},
        {"a population above the largest", "BIPOP_aCMAES", {},
         {{"population_size", std::int64_t{100001}}, {"max_restarts", std::int64_t{0}}},
         {"Methods.BIPOP_aCMAES.population_size: 100001 is above 100000, the largest population a fit holds in "
          "memory."},
         {{"population_size", std::int64_t{0}}, {"max_restarts", std::int64_t{0}}}},
        {"a population doubled past it at the standard restarts", "BIPOP_aCMAES", {},
         {{"population_size", std::int64_t{500}}, {"initial_step", 0.2}},
         {"Methods.BIPOP_aCMAES.population_size: 500 is above 390: each of the 8 large restarts doubles the "
          "population, and 500 doubled 8 times" + doubled},
         {{"population_size", std::int64_t{0}}, {"max_restarts", std::int64_t{8}}, {"initial_step", 0.2}}},
        {"both refused when the stored restarts do not fit either", "BIPOP_aCMAES", {},
         {{"population_size", std::int64_t{500}}, {"max_restarts", std::int64_t{9}}},
         {"Methods.BIPOP_aCMAES.max_restarts: 9 is above 7: each large restart doubles the population, and 500 "
          "doubled 9 times" + doubled,
          "Methods.BIPOP_aCMAES.population_size: 500 is above 390: each of the 8 large restarts doubles the "
          "population, and 500 doubled 8 times" + doubled},
         {{"population_size", std::int64_t{0}}, {"max_restarts", std::int64_t{8}}}},
        {"a fractional archive ratio", "JADE", {}, {{"archive_size_ratio", 10.5}, {"c", 0.2}},
         {"Methods.JADE.archive_size_ratio: 10.5 is above 10 beaten parents kept per population member, the "
          "largest archive a fit holds in memory."},
         {{"archive_size_ratio", 1.0}, {"c", 0.2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OptimizerConfig optimizer;
        // The earlier settings must be stored without findings, so that every finding below comes
        // from incoming alone.
        ASSERT_TRUE(optimizer.set({{"Methods", methodsWith(c.algorithm, c.earlier)}}, false).diagnostics.empty());
        const ValidationReport report = optimizer.set({{"Methods", methodsWith(c.algorithm, c.incoming)}}, false);
        std::vector<std::string> findings;
        for (const Diagnostic& d : report.diagnostics) {
            EXPECT_EQ(d.level, 1);
            EXPECT_EQ(d.section, "Optimizer");
            EXPECT_EQ(d.key, c.algorithm);
            findings.push_back(d.message);
        }
        EXPECT_EQ(findings, c.findings);
        const auto& stored = std::get<TablePtr>(std::get<TablePtr>(optimizer.get("Methods"))->map.at(c.algorithm))->map;
        for (const auto& [key, value] : c.kept) {
            EXPECT_TRUE(sameValue(stored.at(key), value)) << key;
        }
        // Setting everything the section now holds gives no findings, so the values that were kept
        // fit together.
        EXPECT_TRUE(optimizer.set(optimizer.all(), false).diagnostics.empty()) << "what is kept fits";
    }
}

// One refused hyper-parameter keeps the value the section holds for it (none,
// where the section holds none) and costs nothing else: every other
// algorithm's and setting's new value is stored.
TEST(SectionSchema, OptimizerRefusesOnlyTheBadValue) {
    // Wraps one algorithm's entries in a table held as a SettingValue.
    const auto algorithmTable = [](std::initializer_list<std::pair<const std::string, SettingValue>> entries) {
        auto table = std::make_shared<SettingTable>();
        table->map = entries;
        return SettingValue(table);
    };
    OptimizerConfig optimizer;
    auto earlier = std::make_shared<SettingTable>();
    earlier->map["ARRDE"] = algorithmTable({{"population_size", std::int64_t{500}}});
    ASSERT_TRUE(optimizer.set({{"Methods", earlier}}, false).diagnostics.empty());

    auto incoming = std::make_shared<SettingTable>();
    incoming->map["ARRDE"] = algorithmTable(
        {{"population_size", std::int64_t{100000000}}, {"bound_strategy", std::string("clip")}});
    incoming->map["CMAES"] =
        algorithmTable({{"max_iterations", std::int64_t{4294967297}}, {"population_size", std::int64_t{64}}});
    incoming->map["JADE"] = algorithmTable({{"population_size", std::int64_t{40}}, {"c", 0.25}});
    incoming->map["DA"] = algorithmTable({{"use_local_search", true}});
    incoming->map["Nelder-Mead"] = algorithmTable({{"locality_factor", 2.0}});

    OptimizerConfig strict;
    const SettingValue strictBefore = strict.get("Methods");
    // The strict set has errors, so Methods stays exactly as it was before.
    EXPECT_TRUE(strict.set({{"Methods", incoming}}, true).hasErrors());
    EXPECT_TRUE(sameValue(strict.get("Methods"), strictBefore)) << "a strict set stores nothing";

    ValidationReport report = optimizer.set({{"Methods", incoming}}, false);
    // Findings from different algorithms are sorted by key, so the test does not depend on the
    // order in which they are reported.
    std::sort(report.diagnostics.begin(), report.diagnostics.end(),
              [](const Diagnostic& a, const Diagnostic& b) { return a.key < b.key; });
    ASSERT_EQ(report.diagnostics.size(), 2u);
    EXPECT_EQ(report.diagnostics[0].section, "Optimizer");
    EXPECT_EQ(report.diagnostics[0].key, "ARRDE");
    // ARRDE's refused population keeps the earlier 500, while its bound_strategy of clip is still
    // taken.
    EXPECT_EQ(report.diagnostics[0].message,
              "Methods.ARRDE.population_size: 100000000 is above 100000, the largest population a fit holds in "
              "memory.");
    EXPECT_EQ(report.diagnostics[1].section, "Optimizer");
    EXPECT_EQ(report.diagnostics[1].key, "CMAES");
    EXPECT_EQ(report.diagnostics[1].message,
              "Methods.CMAES.max_iterations: 4294967297 is outside the integer range -2147483648 to 2147483647.");

    // The expected state comes from setting only the sound values on a fresh section, so every
    // default that neither set touches stays the same on both sides.
    OptimizerConfig expected;
    auto sound = std::make_shared<SettingTable>();
    sound->map["ARRDE"] =
        algorithmTable({{"population_size", std::int64_t{500}}, {"bound_strategy", std::string("clip")}});
    sound->map["CMAES"] = algorithmTable({{"population_size", std::int64_t{64}}});
    sound->map["JADE"] = incoming->map.at("JADE");
    sound->map["DA"] = incoming->map.at("DA");
    sound->map["Nelder-Mead"] = incoming->map.at("Nelder-Mead");
    ASSERT_TRUE(expected.set({{"Methods", sound}}, false).diagnostics.empty());
    EXPECT_TRUE(sameValue(optimizer.get("Methods"), expected.get("Methods")));

    const auto& callersArrde = std::get<TablePtr>(incoming->map.at("ARRDE"))->map;
    // The refused value is still in the incoming table after the set, so set leaves the caller's
    // table unchanged.
    EXPECT_EQ(std::get<std::int64_t>(callersArrde.at("population_size")), 100000000) << "the caller's table is kept";
    EXPECT_TRUE(optimizer.set(optimizer.all(), false).diagnostics.empty()) << "nothing refused is stored";
}

// Each rule's bounds: a value just inside passes, a value just outside gives
// the rule's message and keeps the previous value.
TEST(SectionSchema, RuleBounds) {
    // One bound of one rule: inside passes, and outside gives message while leaving inside stored.
    struct Case {
        std::string section;
        std::string key;
        SettingValue inside;
        SettingValue outside;
        std::string message;
    };
    const std::string fiveInitialValues =
        "Value must be one of: Last Fit, Current Config, Machine Learning, Best Fit, Combined";
    // Choices are case-sensitive: "log", "Best fit" and "batch" are refused. MassDensity takes the
    // integer 100000 as inside, and the bound 1e9 is printed as 1e+09.
    const std::vector<Case> cases{
        {"Layers", "NumberOfLayers", std::int64_t{1}, std::int64_t{0}, "Value out of range [1, 10000]."},
        {"Layers", "NumberOfLayers", std::int64_t{1}, std::int64_t{10001}, "Value out of range [1, 10000]."},
        {"Layers", "Density", -1.0, -1.5, "Value out of range [-1, 100000]."},
        {"Layers", "MassDensity", std::int64_t{100000}, 100000.5, "Value out of range [-1, 100000]."},
        {"Layers", "ThicknessPerLayer", Ints{0}, Ints{-1}, "List element out of range."},
        {"Layers", "ThicknessPerLayer", Ints{1000000000000}, Ints{1000000000001}, "List element out of range."},
        {"Layers", "N_sublayers", Ints{10000}, Ints{0}, "List element out of range."},
        {"Layers", "Parameterization_Degree", Ints{1000000}, Ints{1000001}, "List element out of range."},
        {"Layers", "Discretization_scaling", Strings{"Linear"}, Strings{"log"}, "List contains invalid choice."},
        {"Layers", "Parameterization", Strings{"Constant"}, Strings{"Spline"}, "List contains invalid choice."},
        {"Layers", "ElementsPerLayer", Strings{"Au:1"}, std::int64_t{1},
         "Expected string list for key 'ElementsPerLayer'."},
        {"Layers", "UseLayerRoughness", std::vector<bool>{true}, Ints{1},
         "Expected bool list for key 'UseLayerRoughness'."},
        {"Fit", "Nparallels", std::int64_t{100000}, std::int64_t{0}, "Value out of range [1, 100000]."},
        {"Fit", "Nthreads", std::int64_t{1}, std::int64_t{100001}, "Value out of range [1, 100000]."},
        {"Fit", "InitialValues", std::string("Best Fit"), std::string("Best fit"), fiveInitialValues},
        {"Fit", "Pipeline", Strings{"JADE", "DA"}, Strings{"JADE", "Simplex"}, "List contains invalid choice."},
        {"Fit", "MaxEvals", Ints{10000000, 0}, Ints{10000001, 0}, "List element out of range."},
        {"Fit", "Verbose", false, std::int64_t{0}, "Expected bool for key 'Verbose'."},
        {"Analysis", "Positioning_mode", std::string("Batch"), std::string("batch"),
         "Value must be one of: Scan, Batch"},
        {"Analysis", "Restart_mode", std::string("New"), std::string("Old"), "Value must be one of: Resume, New"},
        {"Analysis", "Sample_selection", std::string("Custom"), std::string("Some"),
         "Value must be one of: All, Custom"},
        {"Analysis", "Number_of_samples", std::int64_t{1000000000}, std::int64_t{-1},
         "Value out of range [0, 1e+09]."},
        {"Analysis", "Sample_list", Strings{"any", "names"}, Ints{1}, "Expected string list for key 'Sample_list'."},
        {"Analysis", "Export_xlsx", true, std::string("yes"), "Expected bool for key 'Export_xlsx'."},
    };
    for (const auto& c : cases) {
        InputConfig config;
        ConfigBase& section = sectionOf(config, c.section);
        // Layer lists hold one element so that they keep matching the single default layer.
        const auto good = section.set({{c.key, c.inside}}, false);
        EXPECT_FALSE(good.hasErrors()) << c.section << "." << c.key;
        EXPECT_TRUE(sameValue(section.get(c.key), c.inside)) << c.section << "." << c.key;

        // Cross-checks may add their own findings under other keys, and
        // warnings about the value that stays stored.
        const auto bad = section.set({{c.key, c.outside}}, false);
        std::vector<Diagnostic> own;
        for (const auto& d : bad.diagnostics) {
            // Only the errors filed under the key itself count; cross-check findings under other
            // keys, and warnings, are ignored.
            if (d.key == c.key && d.level == 1) own.push_back(d);
        }
        ASSERT_EQ(own.size(), 1u) << c.section << "." << c.key;
        EXPECT_EQ(own[0].level, 1);
        EXPECT_EQ(own[0].message, c.message) << c.section << "." << c.key;
        // The refused value does not replace the one set just before it.
        EXPECT_TRUE(sameValue(section.get(c.key), c.inside)) << c.section << "." << c.key << " changed";
    }
}

TEST(SectionSchema, NaNSatisfiesNoRangeCheck) {
    LayerModelConfig layers;
    // NaN compares false with both bounds, so it fails the range check, and Density keeps its
    // default of -1.
    const auto report = layers.set({{"Density", std::nan("")}}, false);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].message, "Value out of range [-1, 100000].");
    EXPECT_EQ(std::get<double>(layers.get("Density")), -1.0);
}

#include "config/OptimizerConfig.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {

const std::vector<std::string> kBoundStrategies{"reflect-random", "random", "periodic", "clip", "reflect", "none"};

namespace {

using Entries = std::vector<std::pair<std::string, SettingValue>>;
using TablePtr = std::shared_ptr<SettingTable>;

TablePtr makeTable(const Entries& entries) {
    auto table = std::make_shared<SettingTable>();
    for (const auto& [key, value] : entries) table->map[key] = value;
    return table;
}

SettingValue integer(std::int64_t value) { return value; }
SettingValue text(const char* value) { return std::string(value); }

// The most candidates a population may hold. Every fit worker keeps its
// whole population in memory (each candidate's point, trial and archive
// entries over all free parameters) and simulates it in one call that keeps
// each candidate's spectra; the standard sizes stay in the tens to a few
// thousand (at most 18 per free parameter), so this leaves room for any
// deliberate choice while a mistyped size is refused before a batch runs
// out of memory.
constexpr std::int64_t kLargestPopulation = 100000;
// DMSPSO's standard swarm has three particles per subswarm.
constexpr std::int64_t kParticlesPerSubswarm = 3;

// Why an integer setting sizes more than a fit can hold in memory; empty when
// it does not.
std::string populationProblem(const std::string& key, std::int64_t value) {
    const std::string largest = std::to_string(kLargestPopulation);
    if (key == "population_size" || key == "minimum_population_size") {
        if (value <= kLargestPopulation) return {};
        return std::to_string(value) + " is above " + largest + ", the largest population a fit holds in memory.";
    }
    if (key == "subswarm_count") {
        const std::int64_t most = kLargestPopulation / kParticlesPerSubswarm;
        if (value <= most) return {};
        return std::to_string(value) + " is above " + std::to_string(most) + ": at " +
               std::to_string(kParticlesPerSubswarm) + " particles per subswarm the swarm would exceed " + largest +
               ", the largest population a fit holds in memory.";
    }
    return {};
}

// Why an integer hyper-parameter cannot be used; empty when it can.
std::string integerProblem(const std::string& key, std::int64_t value) {
    // The optimiser takes integer settings as 32-bit ints; a wider value
    // would silently become another number.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::to_string(value) + " is outside the integer range " +
               std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
               std::to_string(std::numeric_limits<std::int32_t>::max()) + ".";
    }
    return populationProblem(key, value);
}

struct RefusedSetting {
    std::string algorithm;
    std::string key;
};

// The value the section holds for one hyper-parameter, or null.
const SettingValue* storedSetting(const TablePtr& storedMethods, const RefusedSetting& setting) {
    if (!storedMethods) return nullptr;
    const auto algorithm = storedMethods->map.find(setting.algorithm);
    if (algorithm == storedMethods->map.end()) return nullptr;
    const auto* table = std::get_if<TablePtr>(&algorithm->second);
    if (table == nullptr || !*table) return nullptr;
    const auto found = (*table)->map.find(setting.key);
    return found == (*table)->map.end() ? nullptr : &found->second;
}

// The algorithm tables with every refused setting back at the value the
// section holds for it (absent where it holds none, so the optimiser's own
// default applies). The tables passed in may be the caller's or those of a
// copy of this section: they are copied, never changed.
TablePtr keepingStoredSettings(const TablePtr& methods, const TablePtr& storedMethods,
                               const std::vector<RefusedSetting>& refused) {
    auto kept = std::make_shared<SettingTable>(*methods);
    std::set<std::string> copiedAlgorithms;
    for (const RefusedSetting& setting : refused) {
        TablePtr& table = std::get<TablePtr>(kept->map.at(setting.algorithm));
        if (copiedAlgorithms.insert(setting.algorithm).second) table = std::make_shared<SettingTable>(*table);
        if (const SettingValue* stored = storedSetting(storedMethods, setting)) {
            table->map[setting.key] = *stored;
        } else {
            table->map.erase(setting.key);
        }
    }
    return kept;
}

Entries quasiNewtonDefaults() {
    return {{"max_iterations", integer(15000)}, {"m", integer(15)},
            {"g_epsilon", 1e-8},                {"g_epsilon_rel", 0.0},
            {"f_reltol", 1e-8},                 {"max_linesearch", integer(20)},
            {"c_1", 0.001},                     {"c_2", 0.9},
            {"func_noise_ratio", 1e-8},         {"N_points_derivative", integer(3)}};
}

}  // namespace

OptimizerConfig::OptimizerConfig() : ConfigBase("Optimizer") {
    OptimizerConfig::defineDefaults();
    OptimizerConfig::defineRules();
    resetToDefaults();
}

void OptimizerConfig::defineDefaults() {
    const SettingValue reflectRandom = text("reflect-random");
    auto methods = std::make_shared<SettingTable>();
    methods->map["Nelder-Mead"] = makeTable({{"locality_factor", 1.0}, {"bound_strategy", reflectRandom}});
    methods->map["ARRDE"] = makeTable({{"population_size", integer(0)}, {"bound_strategy", reflectRandom}});
    methods->map["JADE"] = makeTable({{"population_size", integer(30)},
                                      {"c", 0.1},
                                      {"archive_size_ratio", 1.0},
                                      {"minimum_population_size", integer(10)},
                                      {"bound_strategy", reflectRandom}});
    methods->map["LSHADE"] = makeTable({{"population_size", integer(30)},
                                        {"memory_size", integer(6)},
                                        {"archive_size_ratio", 2.6},
                                        {"minimum_population_size", integer(10)},
                                        {"bound_strategy", reflectRandom}});
    methods->map["L-BFGS-B"] = makeTable(quasiNewtonDefaults());
    methods->map["L-BFGS"] = makeTable(quasiNewtonDefaults());
    methods->map["DA"] = makeTable({{"acceptance_par", -5.0},
                                    {"visit_par", 2.67},
                                    {"initial_temp", 5230.0},
                                    {"restart_temp_ratio", 2e-05},
                                    {"use_local_search", false},
                                    {"func_noise_ratio", 1e-8},
                                    {"N_points_derivative", integer(3)},
                                    {"bound_strategy", text("periodic")}});
    methods->map["CMAES"] = makeTable({{"population_size", integer(0)}, {"bound_strategy", reflectRandom}});
    methods->map["BIPOP_aCMAES"] = makeTable({{"population_size", integer(0)},
                                              {"max_restarts", integer(8)},
                                              {"max_iterations", integer(5000)},
                                              {"initial_step", 0.3},
                                              {"bound_strategy", reflectRandom}});
    methods->map["SPSO2011"] = makeTable({{"population_size", integer(0)},
                                          {"inertia_weight", 0.729844},
                                          {"cognitive_coefficient", 1.49618},
                                          {"social_coefficient", 1.49618},
                                          {"phi_personal", 1.49618},
                                          {"phi_social", 1.49618},
                                          {"neighborhood_size", integer(3)},
                                          {"informant_degree", integer(3)},
                                          {"bound_strategy", reflectRandom}});
    methods->map["DMSPSO"] = makeTable({{"population_size", integer(0)},
                                        {"inertia_weight", 0.7},
                                        {"cognitive_coefficient", 1.2},
                                        {"social_coefficient", 1.0},
                                        {"local_coefficient", 1.4},
                                        {"global_coefficient", 0.8},
                                        {"subswarm_count", integer(4)},
                                        {"regroup_period", integer(5)},
                                        {"bound_strategy", reflectRandom}});
    methods->map["LSHADE_cnEpSin"] = makeTable({{"population_size", integer(0)},
                                                {"memory_size", integer(5)},
                                                {"archive_rate", 1.4},
                                                {"minimum_population_size", integer(4)},
                                                {"bound_strategy", reflectRandom}});
    defaults["Methods"] = methods;
}

void OptimizerConfig::defineRules() {
    SettingRule table;
    table.type = SettingType::Table;
    table.description = "Map of optimizer name -> settings";
    rules["Methods"] = table;
}

void OptimizerConfig::furtherCheck(ValidationReport& report, SettingMap& merged) {
    auto it = merged.find("Methods");
    if (it == merged.end()) return;
    const auto* methods = std::get_if<TablePtr>(&it->second);
    if (methods == nullptr || !*methods) return;
    std::vector<RefusedSetting> refused;
    for (const auto& [algorithm, settings] : (*methods)->map) {
        const auto* table = std::get_if<TablePtr>(&settings);
        if (table == nullptr) {
            report.addError(name, algorithm, "Method entry must be a table.");
            continue;
        }
        if (*table == nullptr) continue;
        for (const auto& [key, value] : (*table)->map) {
            const auto* integer = std::get_if<std::int64_t>(&value);
            if (integer == nullptr) continue;
            const std::string problem = integerProblem(key, *integer);
            if (problem.empty()) continue;
            // Named by its algorithm rather than by "Methods", which would
            // withhold the whole table: one bad value must not cost the
            // project every other algorithm's settings.
            report.addError(name, algorithm, "Methods." + algorithm + "." + key + ": " + problem);
            refused.push_back({algorithm, key});
        }
    }
    if (refused.empty()) return;
    const auto stored = values.find("Methods");
    const auto* storedMethods = stored == values.end() ? nullptr : std::get_if<TablePtr>(&stored->second);
    it->second = keepingStoredSettings(*methods, storedMethods == nullptr ? nullptr : *storedMethods, refused);
}

}  // namespace dorvane

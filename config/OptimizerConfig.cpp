#include "config/OptimizerConfig.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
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

// The other settings that size what a fit holds, each bounded by what it
// allocates per unit and by what can be of use:
//
// memory_size (LSHADE, LSHADE_cnEpSin): slots of remembered means, allocated
// at once, one drawn per trial; a generation of the largest population draws
// at most that many, so more slots are never of use. A few bytes per slot.
constexpr std::int64_t kLargestSuccessMemory = kLargestPopulation;
// neighborhood_size (SPSO2011): the ring of informants around each particle;
// a ring wider than the largest swarm only goes round to particles it holds
// already.
constexpr std::int64_t kLargestRing = kLargestPopulation;
// informant_degree (SPSO2011): each particle informs that many others drawn
// at random, and every link is held (one index, 8 bytes) until the next
// draw. More links than particles only repeat particles, and the links of a
// whole swarm are bounded too: ten million (80 MB per fit worker) is far less
// than the spectra of one scoring call of the largest population.
constexpr std::int64_t kLargestInformantDegree = kLargestPopulation;
constexpr std::int64_t kLargestInformantLinks = 10000000;
// SPSO2011's population_size 0 is its standard swarm.
constexpr std::int64_t kStandardSwarm = 40;
// m (L-BFGS-B, L-BFGS): correction pairs of two vectors each; the bounded
// method also forms and inverts a square matrix of twice as many rows at
// every step, so memory grows with the square and time with the cube. The
// standard is 15; beyond a thousand the matrix alone takes 32 MB and its
// inversion seconds per step.
constexpr std::int64_t kLargestCorrectionPairs = 1000;
// max_restarts (BIPOP_aCMAES): each large restart doubles the population.
// The standard population is 4 + 3 ln(free parameters), at most 24 up to a
// thousand free parameters; doubled 12 times it stays within the largest
// population, a 13th doubling would not. A population set by the user is
// held to the same: doubled max_restarts times it must fit.
constexpr std::int64_t kLargestStandardCmaPopulation = 24;
// archive_size_ratio (JADE, LSHADE), archive_rate (LSHADE_cnEpSin): beaten
// parents kept per population member, each as large as a member. The
// standard ratios are 1 to 2.6; at 10 the archive of the largest population
// already holds a million candidates, and older parents no longer steer the
// search.
constexpr double kLargestArchiveRatio = 10.0;

const std::string kHeldInMemory = ", the largest population a fit holds in memory.";

// How many times a population may double before it exceeds the largest.
std::int64_t doublingsWithin(std::int64_t population) {
    std::int64_t doublings = 0;
    for (std::int64_t size = population; size <= kLargestPopulation / 2; size *= 2) ++doublings;
    return doublings;
}

// What a population doubled the given number of times grows to, stopping once
// it exceeds the largest population.
std::int64_t doubled(std::int64_t population, std::int64_t doublings) {
    for (std::int64_t i = 0; i < doublings && population <= kLargestPopulation; ++i) population *= 2;
    return population;
}

// Why an integer setting sizes more than a fit can hold in memory; empty when
// it does not.
std::string sizeProblem(const std::string& key, std::int64_t value) {
    const std::string largest = std::to_string(kLargestPopulation);
    const auto above = [value](std::int64_t limit) {
        return std::to_string(value) + " is above " + std::to_string(limit);
    };
    if (key == "population_size" || key == "minimum_population_size") {
        if (value <= kLargestPopulation) return {};
        return above(kLargestPopulation) + kHeldInMemory;
    }
    if (key == "subswarm_count") {
        const std::int64_t most = kLargestPopulation / kParticlesPerSubswarm;
        if (value <= most) return {};
        return above(most) + ": at " + std::to_string(kParticlesPerSubswarm) +
               " particles per subswarm the swarm would exceed " + largest + kHeldInMemory;
    }
    // Limits that follow from the largest population rather than from memory.
    const std::string beyondPopulation = ", the largest population: ";
    if (key == "memory_size") {
        if (value <= kLargestSuccessMemory) return {};
        return above(kLargestSuccessMemory) + beyondPopulation +
               "each trial draws one slot, so no generation can use more.";
    }
    if (key == "neighborhood_size") {
        if (value <= kLargestRing) return {};
        return above(kLargestRing) + beyondPopulation +
               "a wider ring only goes round to particles it holds already.";
    }
    if (key == "informant_degree") {
        if (value <= kLargestInformantDegree) return {};
        return above(kLargestInformantDegree) + beyondPopulation + "more links only repeat its particles.";
    }
    if (key == "m") {
        if (value <= kLargestCorrectionPairs) return {};
        return above(kLargestCorrectionPairs) +
               ", the most correction pairs a fit holds: the quasi-Newton model grows with their square.";
    }
    if (key == "max_restarts") {
        const std::int64_t most = doublingsWithin(kLargestStandardCmaPopulation);
        if (value <= most) return {};
        return above(most) + ": each large restart doubles the population, and the standard one (up to " +
               std::to_string(kLargestStandardCmaPopulation) + ") doubled more often would exceed " + largest +
               kHeldInMemory;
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
    return sizeProblem(key, value);
}

// Why an archive ratio sizes more than a fit can hold; empty when it does
// not (a NaN is the optimiser's own finding).
std::string archiveRatioProblem(double value) {
    if (!(value > kLargestArchiveRatio)) return {};
    std::ostringstream text;
    text << value << " is above " << kLargestArchiveRatio
         << " beaten parents kept per population member, the largest archive a fit holds in memory.";
    return text.str();
}

// Why a hyper-parameter cannot be used on its own; empty when it can.
std::string settingProblem(const std::string& key, const SettingValue& value) {
    const auto* integer = std::get_if<std::int64_t>(&value);
    if (key == "archive_size_ratio" || key == "archive_rate") {
        // The optimiser takes an integer where it expects a real number.
        if (integer != nullptr) return archiveRatioProblem(static_cast<double>(*integer));
        const auto* real = std::get_if<double>(&value);
        return real == nullptr ? std::string() : archiveRatioProblem(*real);
    }
    return integer == nullptr ? std::string() : integerProblem(key, *integer);
}

// An integer setting as an algorithm table holds it: the optimiser's
// default where it holds none, nothing where it holds another kind or a
// negative number (the optimiser's own findings).
std::optional<std::int64_t> integerSetting(const SettingTable& table, const std::string& key,
                                           std::int64_t optimiserDefault) {
    const auto found = table.map.find(key);
    if (found == table.map.end()) return optimiserDefault;
    const auto* integer = std::get_if<std::int64_t>(&found->second);
    if (integer == nullptr || *integer < 0) return std::nullopt;
    return *integer;
}

// Why SPSO2011's random informant links would not fit in memory, as the
// finding of `key` (informant_degree or population_size); empty when they fit.
std::string informantLinksProblem(const SettingTable& table, const std::string& key) {
    const auto population = integerSetting(table, "population_size", 0);
    const auto degree = integerSetting(table, "informant_degree", 3);
    if (!population || !degree) return {};
    const std::int64_t swarm = *population == 0 ? kStandardSwarm : *population;
    if (*degree == 0 || swarm <= kLargestInformantLinks / *degree) return {};
    const std::string links = " would hold more than " + std::to_string(kLargestInformantLinks) +
                              " informant links, the most a fit holds in memory.";
    if (key == "informant_degree") {
        return std::to_string(*degree) + " is above " + std::to_string(kLargestInformantLinks / swarm) + ": " +
               std::to_string(swarm) + " particles each informing that many others" + links;
    }
    return std::to_string(swarm) + " is above " + std::to_string(kLargestInformantLinks / *degree) +
           ": a larger swarm whose particles each inform " + std::to_string(*degree) + " others" + links;
}

// Why BIPOP_aCMAES's population, doubled at every large restart, would
// exceed the largest population, as the finding of `key` (max_restarts or
// population_size); empty when it stays within it. The standard population
// (0) is bounded by the limit of max_restarts alone.
std::string restartPopulationProblem(const SettingTable& table, const std::string& key) {
    const auto population = integerSetting(table, "population_size", 0);
    const auto restarts = integerSetting(table, "max_restarts", 8);
    if (!population || !restarts || *population == 0) return {};
    const std::int64_t largest = doubled(*population, *restarts);
    if (largest <= kLargestPopulation) return {};
    const std::string growth = std::to_string(*population) + " doubled " + std::to_string(*restarts) +
                               " times exceeds " + std::to_string(kLargestPopulation) + kHeldInMemory;
    if (key == "max_restarts") {
        return std::to_string(*restarts) + " is above " + std::to_string(doublingsWithin(*population)) +
               ": each large restart doubles the population, and " + growth;
    }
    return std::to_string(*population) + " is above " + std::to_string(kLargestPopulation >> *restarts) +
           ": each of the " + std::to_string(*restarts) + " large restarts doubles the population, and " + growth;
}

// A limit on settings that together size what a fit holds: the keys in the
// order they are given up (the one most likely mistyped first), and the
// finding for one of them, empty when the table is within the limit.
struct JointLimit {
    const char* algorithm;
    std::vector<std::string> keys;
    std::string (*problem)(const SettingTable& table, const std::string& key);
};

const JointLimit kJointLimits[] = {
    {"SPSO2011", {"informant_degree", "population_size"}, informantLinksProblem},
    {"BIPOP_aCMAES", {"max_restarts", "population_size"}, restartPopulationProblem},
};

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

// Whether a table gives an integer setting the value the section holds for
// it (both holding none counts as the same).
bool givenAsStored(const SettingTable& table, const TablePtr& storedMethods, const RefusedSetting& setting) {
    const SettingValue* storedValue = storedSetting(storedMethods, setting);
    const auto given = table.map.find(setting.key);
    if (given == table.map.end() || storedValue == nullptr) return given == table.map.end() && storedValue == nullptr;
    const auto* givenInteger = std::get_if<std::int64_t>(&given->second);
    const auto* storedInteger = std::get_if<std::int64_t>(storedValue);
    return givenInteger != nullptr && storedInteger != nullptr && *givenInteger == *storedInteger;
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
    const auto stored = values.find("Methods");
    const auto* storedMethodsValue = stored == values.end() ? nullptr : std::get_if<TablePtr>(&stored->second);
    const TablePtr storedMethods = storedMethodsValue == nullptr ? nullptr : *storedMethodsValue;

    // Named by its algorithm rather than by "Methods", which would withhold
    // the whole table: one bad value must not cost the project every other
    // algorithm's settings.
    const auto refuse = [&report, this](const RefusedSetting& setting, const std::string& problem) {
        report.addError(name, setting.algorithm, "Methods." + setting.algorithm + "." + setting.key + ": " + problem);
    };
    std::vector<RefusedSetting> refused;
    for (const auto& [algorithm, settings] : (*methods)->map) {
        const auto* table = std::get_if<TablePtr>(&settings);
        if (table == nullptr) {
            report.addError(name, algorithm, "Method entry must be a table.");
            continue;
        }
        if (*table == nullptr) continue;
        for (const auto& [key, value] : (*table)->map) {
            const std::string problem = settingProblem(key, value);
            if (problem.empty()) continue;
            refuse({algorithm, key}, problem);
            refused.push_back({algorithm, key});
        }
    }
    TablePtr kept = refused.empty() ? *methods : keepingStoredSettings(*methods, storedMethods, refused);

    // Settings that are sound alone may still size too much together. The
    // one that differs from what the section holds is given up, in the order
    // of the limit's keys, until the rest fits; what the section holds
    // passed this check when it was stored.
    for (const JointLimit& limit : kJointLimits) {
        const auto algorithm = kept->map.find(limit.algorithm);
        if (algorithm == kept->map.end()) continue;
        const auto* table = std::get_if<TablePtr>(&algorithm->second);
        if (table == nullptr || *table == nullptr) continue;
        TablePtr current = *table;
        for (const std::string& key : limit.keys) {
            const std::string problem = limit.problem(*current, key);
            if (problem.empty()) break;
            const RefusedSetting setting{limit.algorithm, key};
            if (givenAsStored(*current, storedMethods, setting)) continue;
            refuse(setting, problem);
            kept = keepingStoredSettings(kept, storedMethods, {setting});
            current = std::get<TablePtr>(kept->map.at(limit.algorithm));
        }
    }
    if (kept != *methods) it->second = kept;
}

}  // namespace dorvane

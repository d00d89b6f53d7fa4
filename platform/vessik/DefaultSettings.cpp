/*
 * Maps an algorithm name to a fresh map of its default hyper-parameters by testing exact,
 * case-sensitive names one after another, and throws std::invalid_argument for any other name.
 */
#include "platform/vessik/DefaultSettings.h"

#include <stdexcept>

namespace vessik {

namespace {

// L-BFGS-B and L-BFGS share this map, so both names get identical defaults. Integer literals
// become the int alternative of SettingValue and decimal literals become the double alternative.
Settings gradientDefaults() {
  return {
      {"max_iterations", 15000},     {"m", 15},
      {"g_epsilon", 1e-8},           {"g_epsilon_rel", 0.0},
      {"f_reltol", 1e-8},            {"max_linesearch", 20},
      {"c_1", 0.001},                {"c_2", 0.9},
      {"func_noise_ratio", 1e-8},    {"N_points_derivative", 3},
  };
}

}  // namespace

// Builds and returns a new map by value on every call, so a caller can overwrite entries without
// affecting later calls.
Settings DefaultSettings::getDefaultSettings(const std::string& algorithm) const {
  // Each list converts this named std::string into the string alternative. A bare string literal
  // could instead convert to the bool alternative of the variant, which is also why DA below
  // writes std::string explicitly.
  const std::string reflectRandom = "reflect-random";
  if (algorithm == "Nelder-Mead")
    return {{"locality_factor", 1.0}, {"bound_strategy", reflectRandom}};
  if (algorithm == "ARRDE")
    return {{"population_size", 0}, {"bound_strategy", reflectRandom}};
  if (algorithm == "JADE")
    return {{"population_size", 30},
            {"c", 0.1},
            {"archive_size_ratio", 1.0},
            {"minimum_population_size", 10},
            {"bound_strategy", reflectRandom}};
  if (algorithm == "LSHADE")
    return {{"population_size", 30},
            {"memory_size", 6},
            {"archive_size_ratio", 2.6},
            {"minimum_population_size", 10},
            {"bound_strategy", reflectRandom}};
  if (algorithm == "L-BFGS-B" || algorithm == "L-BFGS") return gradientDefaults();
  // DA is the only algorithm here that defaults to "periodic" bounds. It also carries the gradient
  // keys its optional local search reads.
  if (algorithm == "DA")
    return {{"acceptance_par", -5.0},
            {"visit_par", 2.67},
            {"initial_temp", 5230.0},
            {"restart_temp_ratio", 2e-05},
            {"use_local_search", false},
            {"func_noise_ratio", 1e-8},
            {"N_points_derivative", 3},
            {"bound_strategy", std::string("periodic")}};
  if (algorithm == "CMAES")
    return {{"population_size", 0}, {"bound_strategy", reflectRandom}};
  if (algorithm == "BIPOP_aCMAES")
    return {{"population_size", 0},
            {"max_restarts", 8},
            {"max_iterations", 5000},
            {"initial_step", 0.3},
            {"bound_strategy", reflectRandom}};
  if (algorithm == "SPSO2011")
    return {{"population_size", 0},
            {"inertia_weight", 0.729844},
            {"cognitive_coefficient", 1.49618},
            {"social_coefficient", 1.49618},
            {"phi_personal", 1.49618},
            {"phi_social", 1.49618},
            {"neighborhood_size", 3},
            {"informant_degree", 3},
            {"bound_strategy", reflectRandom}};
  if (algorithm == "DMSPSO")
    return {{"population_size", 0},
            {"inertia_weight", 0.7},
            {"cognitive_coefficient", 1.2},
            {"social_coefficient", 1.0},
            {"local_coefficient", 1.4},
            {"global_coefficient", 0.8},
            {"subswarm_count", 4},
            {"regroup_period", 5},
            {"bound_strategy", reflectRandom}};
  if (algorithm == "LSHADE_cnEpSin")
    return {{"population_size", 0},
            {"memory_size", 5},
            {"archive_rate", 1.4},
            {"minimum_population_size", 4},
            {"bound_strategy", reflectRandom}};
  // Reached only when no branch above matched, including names that differ only in case. A new
  // algorithm needs both a branch above and an entry in this message.
  throw std::invalid_argument("vessik: unknown algorithm '" + algorithm +
                              "'; known algorithms are L-BFGS-B, L-BFGS, Nelder-Mead, ARRDE, JADE, LSHADE, "
                              "LSHADE_cnEpSin, DA, CMAES, BIPOP_aCMAES, SPSO2011, DMSPSO");
}

}  // namespace vessik

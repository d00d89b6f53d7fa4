/*
 * Pins down the default settings table of vessik for each of twelve algorithm names, and checks
 * how unknown names are refused. Each case lists the exact keys and values one algorithm must
 * return. The comparison checks the map size and then each expected key's variant index and value,
 * so a missing key, an extra key or a value stored as the wrong kind all fail.
 */
#include "platform/vessik/DefaultSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vessik::DefaultSettings;
using vessik::Settings;

// L-BFGS-B and L-BFGS are expected to share one default table, so both cases compare against this
// single copy.
Settings gradientTable() {
  return {{"max_iterations", 15000}, {"m", 15},           {"g_epsilon", 1e-8},       {"g_epsilon_rel", 0.0},
          {"f_reltol", 1e-8},        {"max_linesearch", 20}, {"c_1", 0.001},         {"c_2", 0.9},
          {"func_noise_ratio", 1e-8}, {"N_points_derivative", 3}};
}

struct DefaultsCase {
  std::string algorithm;
  Settings expected;
};

// Exact keys, kinds (variant index) and values of every algorithm's defaults.
TEST(DefaultSettings, EveryAlgorithmHoldsExactlyItsKeysKindsAndValues) {
  const std::string rr = "reflect-random";
  const std::vector<DefaultsCase> cases = {
      {"Nelder-Mead", {{"locality_factor", 1.0}, {"bound_strategy", rr}}},
      {"ARRDE", {{"population_size", 0}, {"bound_strategy", rr}}},
      {"JADE",
       {{"population_size", 30},
        {"c", 0.1},
        {"archive_size_ratio", 1.0},
        {"minimum_population_size", 10},
        {"bound_strategy", rr}}},
      {"LSHADE",
       {{"population_size", 30},
        {"memory_size", 6},
        {"archive_size_ratio", 2.6},
        {"minimum_population_size", 10},
        {"bound_strategy", rr}}},
      {"L-BFGS-B", gradientTable()},
      {"L-BFGS", gradientTable()},
      {"DA",
       {{"acceptance_par", -5.0},
        {"visit_par", 2.67},
        {"initial_temp", 5230.0},
        {"restart_temp_ratio", 2e-05},
        {"use_local_search", false},
        {"func_noise_ratio", 1e-8},
        {"N_points_derivative", 3},
        {"bound_strategy", std::string("periodic")}}},
      {"CMAES", {{"population_size", 0}, {"bound_strategy", rr}}},
      {"BIPOP_aCMAES",
       {{"population_size", 0},
        {"max_restarts", 8},
        {"max_iterations", 5000},
        {"initial_step", 0.3},
        {"bound_strategy", rr}}},
      {"SPSO2011",
       {{"population_size", 0},
        {"inertia_weight", 0.729844},
        {"cognitive_coefficient", 1.49618},
        {"social_coefficient", 1.49618},
        {"phi_personal", 1.49618},
        {"phi_social", 1.49618},
        {"neighborhood_size", 3},
        {"informant_degree", 3},
        {"bound_strategy", rr}}},
      {"DMSPSO",
       {{"population_size", 0},
        {"inertia_weight", 0.7},
        {"cognitive_coefficient", 1.2},
        {"social_coefficient", 1.0},
        {"local_coefficient", 1.4},
        {"global_coefficient", 0.8},
        {"subswarm_count", 4},
        {"regroup_period", 5},
        {"bound_strategy", rr}}},
      {"LSHADE_cnEpSin",
       {{"population_size", 0},
        {"memory_size", 5},
        {"archive_rate", 1.4},
        {"minimum_population_size", 4},
        {"bound_strategy", rr}}},
  };
  // Guards against a case being dropped from the list without notice.
  ASSERT_EQ(cases.size(), 12u);
  const DefaultSettings defaults;
  for (const DefaultsCase& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const Settings actual = defaults.getDefaultSettings(c.algorithm);
    // Equal sizes plus every expected key being found means the defaults hold no keys beyond the
    // expected ones.
    ASSERT_EQ(actual.size(), c.expected.size());
    for (const auto& [key, value] : c.expected) {
      SCOPED_TRACE(key);
      auto it = actual.find(key);
      ASSERT_NE(it, actual.end());
      // The separate index check reports a wrong kind on its own, such as an int 3 where the
      // double 3.0 is expected, apart from any value mismatch.
      EXPECT_EQ(it->second.index(), value.index());
      EXPECT_EQ(it->second, value);
    }
  }
}

TEST(DefaultSettings, UnknownOrMiscasedNameThrowsNamingIt) {
  const DefaultSettings defaults;
  // Names are matched exactly: lower-case forms, a wrong capital in "Nelder-mead" and the empty
  // name are all refused.
  for (const std::string name : {"lbfgsb", "cmaes", "", "Nelder-mead"}) {
    try {
      defaults.getDefaultSettings(name);
      ADD_FAILURE() << "no error for '" << name << "'";
    } catch (const std::invalid_argument& e) {
      // The message must contain the name in single quotes; for the empty name that is the text
      // ''.
      EXPECT_NE(std::string(e.what()).find("'" + name + "'"), std::string::npos) << e.what();
    }
  }
}

}  // namespace

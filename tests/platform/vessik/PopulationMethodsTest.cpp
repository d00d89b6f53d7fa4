// Behaviour every population method (the differential-evolution family and
// the particle swarms) must show through the public Minimizer interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/vessik/DefaultSettings.h"
#include "platform/vessik/Minimizer.h"

namespace {

using Population = std::vector<std::vector<double>>;
using vessik::Minimizer;
using vessik::Settings;

constexpr double kInf = std::numeric_limits<double>::infinity();

const std::vector<std::string> kPopulationMethods = {"ARRDE", "JADE", "LSHADE", "LSHADE_cnEpSin", "SPSO2011", "DMSPSO"};

std::vector<std::pair<double, double>> box(std::size_t n, double lo, double hi) { return {n, {lo, hi}}; }

// Sphere centred at `centre`, recording every call.
struct RecordingSphere {
  std::vector<double> centre;
  std::vector<Population> calls = {};
  double noise = 0;  // amplitude of a deterministic ripple that keeps a population from collapsing

  vessik::PopulationObjective objective() {
    return [this](const Population& population, void*) {
      calls.push_back(population);
      std::vector<double> values;
      for (const auto& x : population) {
        double s = 0;
        for (std::size_t j = 0; j < x.size(); ++j) s += (x[j] - centre[j]) * (x[j] - centre[j]);
        if (noise > 0) s += noise * (1 + std::sin(1e4 * (x[0] + 2 * x.back())));
        values.push_back(s);
      }
      return values;
    };
  }
  std::uint64_t rows() const {
    std::uint64_t total = 0;
    for (const auto& call : calls) total += call.size();
    return total;
  }
};

VessikResult run(const std::string& algorithm, vessik::PopulationObjective objective,
                 std::vector<std::pair<double, double>> bounds, std::uint64_t budget, int seed,
                 Settings settings = {}, std::vector<std::vector<double>> starts = {}) {
  return Minimizer(std::move(objective), std::move(bounds), std::move(starts), nullptr, {}, algorithm, 0.0, budget,
                   seed, std::move(settings))
      .optimize();
}

class PopulationMethod : public ::testing::TestWithParam<std::string> {};

TEST_P(PopulationMethod, FindsTheMinimumOfAShiftedSphere) {
  RecordingSphere sphere{{1.5, -2.0, 0.5, 3.0, -1.0}};
  const VessikResult result = run(GetParam(), sphere.objective(), box(5, -5, 5), 30000, 7);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_LT(result.fbest, 1e-8);
  ASSERT_EQ(result.xbest.size(), 5u);
  for (std::size_t j = 0; j < 5; ++j) EXPECT_NEAR(result.xbest[j], sphere.centre[j], 1e-4);
  EXPECT_GT(result.nit, 0u);
}

TEST_P(PopulationMethod, SpendsExactlyTheEvaluationLimitInWholeGenerations) {
  for (std::uint64_t budget : {1u, 7u, 1003u}) {
    RecordingSphere sphere{{0.3, 0.3, 0.3}};
    const VessikResult result = run(GetParam(), sphere.objective(), box(3, -1, 1), budget, 3);
    EXPECT_EQ(sphere.rows(), budget) << "budget " << budget;
    EXPECT_EQ(result.nfev, budget);
    // Populations are handed over whole: far fewer calls than rows.
    if (budget == 1003u) {
      EXPECT_LT(sphere.calls.size(), budget / 3);
    }
  }
}

TEST_P(PopulationMethod, APositiveRelativeToleranceEndsTheRunEarly) {
  RecordingSphere sphere{{0.2, -0.4, 0.6}};
  const VessikResult result = Minimizer(sphere.objective(), box(3, -1, 1), {}, nullptr, {}, GetParam(), 1e-6,
                                        1000000, 21, {})
                                  .optimize();
  EXPECT_LT(result.nfev, 1000000u);
  EXPECT_LT(result.fbest, 1e-4);
  EXPECT_NE(result.message.find("converged"), std::string::npos) << result.message;
}

TEST_P(PopulationMethod, SurvivesAnObjectiveWithoutAnyFiniteValue) {
  std::uint64_t rows = 0;
  auto hopeless = [&rows](const Population& population, void*) {
    std::vector<double> values;
    for (std::size_t k = 0; k < population.size(); ++k)
      values.push_back(k % 2 ? kInf : std::numeric_limits<double>::quiet_NaN());
    rows += population.size();
    return values;
  };
  const VessikResult result = run(GetParam(), hopeless, box(4, -1, 1), 500, 11);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(rows, 500u);
  EXPECT_EQ(result.nfev, 500u);
  EXPECT_EQ(result.fbest, kInf);
  EXPECT_EQ(result.xbest.size(), 4u);
}

TEST_P(PopulationMethod, FindsTheFeasiblePartWhenMostOfTheBoxFails) {
  // Only the corner x > 0.5 in every coordinate scores; NaN elsewhere.
  auto corner = [](const Population& population, void*) {
    std::vector<double> values;
    for (const auto& x : population) {
      bool feasible = true;
      double s = 0;
      for (double v : x) {
        feasible = feasible && v > 0.5;
        s += (v - 0.8) * (v - 0.8);
      }
      values.push_back(feasible ? s : std::numeric_limits<double>::quiet_NaN());
    }
    return values;
  };
  const VessikResult result = run(GetParam(), corner, box(3, -1, 1), 20000, 5);
  ASSERT_TRUE(result.success) << result.message;
  EXPECT_LT(result.fbest, 1e-6);
}

TEST_P(PopulationMethod, KeepsEveryCandidateInsideTheBoxWithEveryBoundStrategy) {
  for (const std::string strategy : {"reflect-random", "random", "periodic", "clip", "reflect"}) {
    // Strategies that throw an overshooting step somewhere else in the box
    // make an optimum on the boundary harder to pin down for a swarm.
    const bool keepsDirection = strategy != "random" && strategy != "periodic";
    const double tolerance = keepsDirection || GetParam().find("PSO") == std::string::npos ? 1e-3 : 0.3;
    // The optimum lies outside the box, so the search keeps pressing on it.
    RecordingSphere sphere{{3.0, -3.0, 0.0, 2.5}};
    const auto bounds = box(4, -1, 2);
    const VessikResult result =
        run(GetParam(), sphere.objective(), bounds, 4000, 9, {{"bound_strategy", strategy}});
    for (const auto& call : sphere.calls)
      for (const auto& x : call)
        for (std::size_t j = 0; j < x.size(); ++j) {
          ASSERT_GE(x[j], bounds[j].first) << strategy;
          ASSERT_LE(x[j], bounds[j].second) << strategy;
        }
    EXPECT_NEAR(result.xbest[0], 2.0, tolerance) << strategy;
    EXPECT_NEAR(result.xbest[1], -1.0, tolerance) << strategy;
  }
}

TEST_P(PopulationMethod, SameSeedReproducesTheRunAndAnotherSeedDoesNot) {
  auto once = [&](int seed) {
    RecordingSphere sphere{{0.1, 0.2, 0.3, 0.4}};
    return run(GetParam(), sphere.objective(), box(4, -1, 1), 2000, seed);
  };
  const VessikResult a = once(1234), b = once(1234), c = once(99);
  EXPECT_EQ(a.xbest, b.xbest);
  EXPECT_EQ(a.fbest, b.fbest);
  EXPECT_EQ(a.nit, b.nit);
  EXPECT_NE(a.xbest, c.xbest);
}

// A box whose width is no double (bounds of -1e308 and 1e308) is searched
// as the unbounded box it stands for: the very run of infinite bounds, not
// one that samples across 1e308.
TEST_P(PopulationMethod, SearchesABoxTooWideForItsWidthAsAnUnboundedOne) {
  const auto search = [](double side) {
    RecordingSphere sphere{{0.5, 0.25}};
    const VessikResult result =
        run(GetParam(), sphere.objective(), {{-side, side}, {0.0, 1.0}}, 600, 3, {}, {{0.9, 0.9}});
    return std::make_pair(result, sphere.calls);
  };
  const auto [wide, wideCalls] = search(1e308);
  const auto [unbounded, unboundedCalls] = search(kInf);
  EXPECT_EQ(wideCalls, unboundedCalls);
  EXPECT_EQ(wide.xbest, unbounded.xbest);
  EXPECT_LT(wide.fbest, 1e-2);
}

TEST_P(PopulationMethod, StartsFromStartPointsBroughtIntoTheBox) {
  RecordingSphere sphere{{0.25, 0.25, 0.25}};
  const std::vector<double> inside = {0.25, 0.25, 0.25};
  const VessikResult result = run(GetParam(), sphere.objective(), box(3, -1, 1), 600, 2, {},
                                  {{50.0, -80.0, 1e9}, inside});
  ASSERT_FALSE(sphere.calls.empty());
  const Population& first = sphere.calls.front();
  // The in-box start point is part of the first generation, so the optimum
  // is known from the first call on.
  EXPECT_NE(std::find(first.begin(), first.end(), inside), first.end());
  EXPECT_EQ(result.fbest, 0.0);
  for (const auto& x : first)
    for (double v : x) {
      EXPECT_GE(v, -1.0);
      EXPECT_LE(v, 1.0);
    }
}

TEST_P(PopulationMethod, RejectsSettingsOfTheWrongKindBeforeEvaluatingAnything) {
  const std::vector<Settings> bad = {
      {{"population_size", 2.5}}, {{"population_size", -3}}, {{"bound_strategy", std::string("bounce")}}};
  for (const Settings& settings : bad) {
    RecordingSphere sphere{{0, 0}};
    EXPECT_THROW(run(GetParam(), sphere.objective(), box(2, -1, 1), 100, 1, settings), std::invalid_argument);
    EXPECT_TRUE(sphere.calls.empty());
  }
  // A key the algorithm does not know is ignored.
  RecordingSphere sphere{{0, 0}};
  EXPECT_NO_THROW(run(GetParam(), sphere.objective(), box(2, -1, 1), 100, 1, {{"no_such_setting", 1}}));
  EXPECT_EQ(sphere.rows(), 100u);
}

TEST(PopulationMethods, OutOfRangeSettingsAreClearErrorsBeforeAnyEvaluation) {
  struct Case {
    std::string algorithm, key;
    vessik::SettingValue value;
  };
  const std::vector<Case> cases = {
      {"JADE", "c", 0.0},
      {"JADE", "archive_size_ratio", -1.0},
      {"JADE", "minimum_population_size", 2},
      {"LSHADE", "memory_size", 0},
      {"LSHADE", "population_size", 3},
      {"LSHADE_cnEpSin", "archive_rate", -0.5},
      {"LSHADE_cnEpSin", "memory_size", -1},
      {"ARRDE", "population_size", -1},
      {"SPSO2011", "informant_degree", -1},
      {"SPSO2011", "neighborhood_size", 0},
      {"SPSO2011", "inertia_weight", -0.1},
      {"DMSPSO", "subswarm_count", 0},
      {"DMSPSO", "regroup_period", 0},
      {"DMSPSO", "global_coefficient", -1.0},
  };
  for (const Case& c : cases) {
    RecordingSphere sphere{{0, 0}};
    try {
      run(c.algorithm, sphere.objective(), box(2, -1, 1), 100, 1, {{c.key, c.value}});
      ADD_FAILURE() << c.algorithm << " accepted " << c.key;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
    EXPECT_TRUE(sphere.calls.empty()) << c.algorithm << " " << c.key;
  }
}

// A ring of informants wider than the swarm holds every particle, as a ring
// as wide as the swarm does: the run is the same, and the width costs
// nothing (the ring is not held particle by particle).
TEST(PopulationMethods, ASwarmRingWiderThanTheSwarmIsTheWholeSwarm) {
  const auto runWithRing = [](int ring) {
    RecordingSphere sphere{{0.5, -0.5, 0.25}};
    return run("SPSO2011", sphere.objective(), box(3, -1, 1), 600, 5,
               {{"population_size", 12}, {"neighborhood_size", ring}});
  };
  const VessikResult whole = runWithRing(12);
  const VessikResult wider = runWithRing(std::numeric_limits<int>::max());
  EXPECT_EQ(wider.xbest, whole.xbest);
  EXPECT_EQ(wider.fbest, whole.fbest);
  EXPECT_EQ(wider.nfev, whole.nfev);
  EXPECT_NE(runWithRing(3).xbest, whole.xbest) << "the ring's width matters below the swarm's size";
}

// A stop asked for while a swarm's informant links are drawn (a while, with
// many links) ends the run there: nothing more is scored, and the best point
// of the swarm's first scoring is the result.
TEST(PopulationMethods, ASwarmSetUpHonoursAStop) {
  RecordingSphere sphere{{0.5, -0.5}};
  bool stopAsked = false;
  const vessik::PopulationObjective scoreThenStop = [&](const Population& population, void* data) {
    stopAsked = true;
    return sphere.objective()(population, data);
  };
  Minimizer minimizer(scoreThenStop, box(2, -1, 1), {}, nullptr, {}, "SPSO2011", 0.0, 100000, 3,
                      {{"population_size", 100}, {"informant_degree", 100000}});
  minimizer.setStopCheck([&] { return stopAsked; });
  const VessikResult result = minimizer.optimize();
  EXPECT_EQ(sphere.calls.size(), 1u);
  EXPECT_EQ(result.nfev, 100u);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.message, "Stopped on request after 1 swarm run(s)");
}

TEST_P(PopulationMethod, RunsConcurrentlyWithoutSharedState) {
  auto once = [&]() {
    RecordingSphere sphere{{0.5, -0.5, 0.25, 0.0, 0.1, -0.2}};
    return run(GetParam(), sphere.objective(), box(6, -1, 1), 3000, 77);
  };
  const VessikResult alone = once();
  std::vector<VessikResult> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r, &once]() { r = once(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r.xbest, alone.xbest);
    EXPECT_EQ(r.fbest, alone.fbest);
  }
}

INSTANTIATE_TEST_SUITE_P(AllPopulationMethods, PopulationMethod, ::testing::ValuesIn(kPopulationMethods),
                         [](const auto& info) { return info.param == "LSHADE_cnEpSin" ? std::string("LSHADE_cnEpSin")
                                                                                     : info.param; });

// The size of the first generation shows how population_size is read: a
// configured size is used as it is, 0 gives the method's standard size.
TEST(PopulationMethods, FirstGenerationHasTheConfiguredOrStandardSize) {
  struct Case {
    std::string algorithm;
    Settings settings;
    std::size_t expected;
    std::uint64_t budget = 5000;
  };
  const std::size_t n = 5;
  const std::vector<Case> cases = {
      {"JADE", {}, 30},
      {"JADE", {{"population_size", 12}}, 12},
      {"JADE", {{"population_size", 0}}, 17},  // 10 n / 3, at least 10
      {"LSHADE", {}, 30},
      {"LSHADE", {{"population_size", 0}}, 25},  // 18 n, but no more than budget / 200
      {"LSHADE_cnEpSin", {}, 25},
      {"LSHADE_cnEpSin", {{"population_size", 25}}, 25},
      {"ARRDE", {}, 25},  // 18 n, but no more than budget / 200
      {"ARRDE", {{"population_size", 0}}, 25},
      {"ARRDE", {{"population_size", 33}}, 33},
      {"ARRDE", {}, 18 * n, 100000},
      {"LSHADE", {{"population_size", 0}}, 18 * n, 100000},
      {"SPSO2011", {}, 40},
      {"SPSO2011", {{"population_size", 15}}, 15},
      {"DMSPSO", {}, 20 + 2 * n},
      {"DMSPSO", {{"population_size", 0}, {"subswarm_count", 12}}, 36},  // 3 per subswarm
  };
  for (const auto& c : cases) {
    RecordingSphere sphere{std::vector<double>(n, 0.0)};
    run(c.algorithm, sphere.objective(), box(n, -1, 1), c.budget, 1, c.settings);
    ASSERT_FALSE(sphere.calls.empty());
    EXPECT_EQ(sphere.calls.front().size(), c.expected) << c.algorithm;
  }
}

// Every setting of these methods means something: changing any one of them
// changes the course of a seeded run.
TEST(PopulationMethods, EverySettingChangesTheRun) {
  auto rastrigin = [](const Population& population, void*) {
    std::vector<double> values;
    for (const auto& x : population) {
      double s = 10.0 * static_cast<double>(x.size());
      for (double v : x) s += v * v - 10 * std::cos(6.283185307179586 * v);
      values.push_back(s);
    }
    return values;
  };
  auto trace = [&](const std::string& algorithm, const Settings& settings) {
    Population rows;
    auto recording = [&](const Population& population, void* data) {
      rows.insert(rows.end(), population.begin(), population.end());
      return rastrigin(population, data);
    };
    // The start point outside the box shows the bound strategy at work.
    run(algorithm, recording, box(4, -5.12, 5.12), 3000, 8, settings, {{9.0, -9.0, 9.0, -9.0}});
    return rows;
  };
  for (const std::string& algorithm : kPopulationMethods) {
    const Settings defaults = vessik::DefaultSettings().getDefaultSettings(algorithm);
    const Population reference = trace(algorithm, {});
    for (const auto& [key, value] : defaults) {
      Settings changed;
      if (key == "bound_strategy") {
        changed[key] = std::string("clip");
      } else if (value.index() == 1) {
        const int v = std::get<int>(value);
        changed[key] = key == "population_size" ? (v == 0 ? 31 : v + 10) : v + 2;
      } else {
        const double v = std::get<double>(value);
        changed[key] = v > 0 ? 0.5 * v : 0.5;
      }
      EXPECT_NE(trace(algorithm, changed), reference) << algorithm << " ignores " << key;
    }
  }
}

// The population shrinks linearly from population_size to
// minimum_population_size over the budget and never grows back while the
// run goes on.
TEST(PopulationMethods, LinearReductionEndsAtTheMinimumPopulationSize) {
  for (const std::string algorithm : {"JADE", "LSHADE", "LSHADE_cnEpSin"}) {
    RecordingSphere rippled{{0.3, -0.2, 0.1}};
    rippled.noise = 1e-3;
    run(algorithm, rippled.objective(), box(3, -1, 1), 3000, 4,
        {{"population_size", 40}, {"minimum_population_size", 6}});
    ASSERT_GE(rippled.calls.size(), 3u);
    EXPECT_EQ(rippled.calls.front().size(), 40u) << algorithm;
    for (std::size_t k = 1; k + 1 < rippled.calls.size(); ++k)
      ASSERT_LE(rippled.calls[k].size(), rippled.calls[k - 1].size()) << algorithm << " call " << k;
    EXPECT_EQ(rippled.calls[rippled.calls.size() - 2].size(), 6u) << algorithm;
  }
}

}  // namespace

/*
 * Exercises the contract of vessik::Minimizer through optimize: validation of inputs and settings
 * before any evaluation, bound strategies, the batching of objective calls, fixed variables,
 * gradient methods on active bounds and mixed scales, budgets, tolerances, callbacks and the
 * separate settings checker. Most tests wrap a scalar function in RecordingObjective, whose rows
 * and callSizes keep every point and batch size the minimiser asked for. This lets the assertions
 * cover what was evaluated, not only the result. The Minimizer arguments are, in order, the
 * objective, bounds, start points, a data pointer, a callback, the algorithm name, a tolerance, an
 * evaluation limit, a seed and the settings.
 */
#include "platform/vessik/Minimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vessik/FiniteDifferenceGradient.h"
#include "tests/platform/vessik/VessikTestFunctions.h"

namespace {

using vessik::DefaultSettings;
using vessik::Minimizer;
using vessik::Settings;
using vessik_test::RecordingObjective;
using vessik_test::shiftedSphere;

// Expected as fbest when nothing was evaluated, and also used among the bad setting values.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives n identical bounds; for example, box(2, -1, 1) is {{-1, 1}, {-1, 1}}.
std::vector<std::pair<double, double>> box(std::size_t n, double lo, double hi) {
  return std::vector<std::pair<double, double>>(n, {lo, hi});
}

// Returns a fresh table on each call, so a test can edit its settings without affecting other
// cases.
Settings defaultsOf(const std::string& name) { return DefaultSettings().getDefaultSettings(name); }

// Returns the message of any std::exception thrown by the run, or an empty string when the run
// succeeds. Callers therefore check the text rather than the exception type.
std::string errorOf(Minimizer& m) {
  try {
    m.optimize();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Each strategy must bring a population that keeps pushing outwards back into
// the box; "none" is the one that lets rows leave it.
TEST(BoundStrategies, EveryStrategyKeepsRowsInsideExceptNone) {
  // With the centre at (4, 0), the unconstrained minimum lies outside both intervals, so every
  // search keeps pushing towards the corner (1, 2). A bounded search must end there.
  const auto bounds = std::vector<std::pair<double, double>>{{-1, 1}, {2, 3}};
  for (const std::string algorithm : {"CMAES", "Nelder-Mead", "L-BFGS"})
  for (const std::string strategy : {"reflect-random", "random", "periodic", "clip", "reflect", "none"}) {
    SCOPED_TRACE(algorithm + " " + strategy);
    RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere(x, {4, 0}); }};
    Settings s = defaultsOf(algorithm);
    s["bound_strategy"] = strategy;
    // The start (5, 10) lies outside the box, so the strategy also has to deal with the first
    // point.
    Minimizer m(rec.objective(), bounds, {{5.0, 10.0}}, nullptr, {}, algorithm, 0.0, 600, 17, s);
    const VessikResult r = m.optimize();
    std::size_t outside = 0;
    for (const auto& row : rec.rows)
      if (row[0] < -1 || row[0] > 1 || row[1] < 2 || row[1] > 3) ++outside;
    // For "none", it is enough that at least one row left the box; the result is not checked.
    if (strategy == "none") {
      EXPECT_GT(outside, 0u);
    } else {
      EXPECT_EQ(outside, 0u);
      // Wrapping around makes the function jump at the bound, which a
      // gradient method cannot be expected to pin down.
      if (algorithm == std::string("L-BFGS") && strategy == "periodic") continue;
      EXPECT_NEAR(r.xbest[0], 1, 0.02);
      EXPECT_NEAR(r.xbest[1], 2, 0.02);
    }
  }
}

TEST(BoundStrategies, AnUnknownStrategyIsAClearError) {
  RecordingObjective rec{[](const std::vector<double>& x) { return x[0]; }};
  Settings s = defaultsOf("Nelder-Mead");
  s["bound_strategy"] = std::string("bounce");
  Minimizer m(rec.objective(), box(1, 0, 1), {}, nullptr, {}, "Nelder-Mead", 0.0, 10, 1, s);
  // The unknown name must appear in the message, and the empty callSizes shows the strategy is
  // checked before the objective is ever called.
  EXPECT_NE(errorOf(m).find("bounce"), std::string::npos);
  EXPECT_TRUE(rec.callSizes.empty());
}

TEST(MinimizerContract, MalformedInputsAreClearErrors) {
  RecordingObjective rec{[](const std::vector<double>& x) { return x[0]; }};
  struct Case {
    std::string what;
    std::vector<std::pair<double, double>> bounds;
    std::vector<std::vector<double>> starts;
    std::string algorithm;
    double tolerance;
    std::string expected;
  };
  // Each case pairs a malformed input with a word the message must contain, such as "exceeds" for
  // the bound {2, 1}.
  const std::vector<Case> cases = {
      {"unknown algorithm", box(1, 0, 1), {}, "Simplex", 0.0, "Simplex"},
      {"lower above upper", {{2.0, 1.0}}, {}, "CMAES", 0.0, "exceeds"},
      {"NaN bound", {{std::nan(""), 1.0}}, {}, "CMAES", 0.0, "NaN"},
      {"start of the wrong length", box(2, 0, 1), {{0.5}}, "CMAES", 0.0, "start point"},
      {"negative tolerance", box(1, 0, 1), {}, "CMAES", -1.0, "tolerance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "Simplex" has no defaults to fetch, so an empty table goes with it.
    Settings s = c.algorithm == "Simplex" ? Settings{} : defaultsOf(c.algorithm);
    Minimizer m(rec.objective(), c.bounds, c.starts, nullptr, {}, c.algorithm, c.tolerance, 10, 1, s);
    // errorOf runs the optimiser a second time here only to print the message when the check
    // fails.
    EXPECT_NE(errorOf(m).find(c.expected), std::string::npos) << errorOf(m);
  }
  // One recorder serves all five cases, so empty callSizes shows that none of them reached the
  // objective.
  EXPECT_TRUE(rec.callSizes.empty());
}

TEST(MinimizerContract, OutOfRangeSettingValuesAreClearErrors) {
  struct Case {
    std::string algorithm, key;
    vessik::SettingValue value;
  };
  // Each value lies outside what its algorithm accepts, for example N_points_derivative 4 where
  // other tests use only 2 or 3.
  const std::vector<Case> cases = {
      {"CMAES", "population_size", -3},           {"BIPOP_aCMAES", "initial_step", 0.0},
      {"BIPOP_aCMAES", "max_restarts", -1},       {"Nelder-Mead", "locality_factor", -1.0},
      {"DA", "visit_par", 3.5},                   {"DA", "acceptance_par", 1.0},
      {"DA", "restart_temp_ratio", 1.5},          {"L-BFGS-B", "N_points_derivative", 4},
      {"L-BFGS-B", "m", 0},                        {"L-BFGS", "c_2", 0.0001},
      {"DA", "N_points_derivative", 4},           {"L-BFGS", "func_noise_ratio", -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm + " " + c.key);
    // A fresh recorder per case, so the emptiness check below belongs to this one setting alone.
    RecordingObjective rec{[](const std::vector<double>& x) { return x[0] * x[0]; }};
    Settings s = defaultsOf(c.algorithm);
    s[c.key] = c.value;
    Minimizer m(rec.objective(), box(2, -1, 1), {}, nullptr, {}, c.algorithm, 0.0, 100, 1, s);
    EXPECT_THROW(m.optimize(), std::invalid_argument);
    // Checked before anything is spent.
    EXPECT_TRUE(rec.callSizes.empty());
  }
}

TEST(MinimizerContract, AnIntegerIsAcceptedWhereADoubleIsExpected) {
  RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere(x, {0.3, 0.2}); }};
  Settings s = defaultsOf("Nelder-Mead");
  // An int 2 in place of the double default must be taken as the number 2.0, not refused as the
  // wrong kind.
  s["locality_factor"] = 2;
  Minimizer m(rec.objective(), box(2, -1, 1), {}, nullptr, {}, "Nelder-Mead", 0.0, 400, 1, s);
  EXPECT_LT(m.optimize().fbest, 1e-8);
}

TEST(MinimizerContract, AZeroLimitEvaluatesNothingAndReportsTheStartPoint) {
  RecordingObjective rec{[](const std::vector<double>& x) { return x[0]; }};
  // With a limit of zero and a start (5, 0.5) outside the box, nothing is evaluated, fbest stays
  // infinite and success is false. Yet xbest still has one entry per variable, and its first
  // coordinate must lie inside [-1, 1].
  Minimizer m(rec.objective(), box(2, -1, 1), {{5.0, 0.5}}, nullptr, {}, "CMAES", 0.0, 0, 1, defaultsOf("CMAES"));
  const VessikResult r = m.optimize();
  EXPECT_TRUE(rec.callSizes.empty());
  EXPECT_EQ(r.nfev, 0u);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.fbest, kInf);
  ASSERT_EQ(r.xbest.size(), 2u);
  EXPECT_GE(r.xbest[0], -1);
  EXPECT_LE(r.xbest[0], 1);
}

TEST(MinimizerContract, AnObjectiveReturningTheWrongNumberOfValuesIsAnError) {
  auto objective = [](const std::vector<std::vector<double>>& rows, void*) {
    // Returns one value more than there are rows; the minimiser must detect the mismatch and throw
    // std::runtime_error.
    return std::vector<double>(rows.size() + 1, 1.0);
  };
  Minimizer m(objective, box(2, -1, 1), {}, nullptr, {}, "CMAES", 0.0, 100, 1, defaultsOf("CMAES"));
  EXPECT_THROW(m.optimize(), std::runtime_error);
}

TEST(MinimizerContract, ErrorsOfTheObjectivePassThrough) {
  struct Stop : std::runtime_error {
    Stop() : std::runtime_error("stop") {}
  };
  int calls = 0;
  auto objective = [&](const std::vector<std::vector<double>>& rows, void*) -> std::vector<double> {
    // The third batch throws an exception type of its own, so EXPECT_THROW with Stop shows the
    // objective's exception reaches the caller rather than being replaced.
    if (++calls == 3) throw Stop();
    std::vector<double> values;
    for (const auto& x : rows) values.push_back(shiftedSphere(x, {0.1, 0.2}));
    return values;
  };
  Minimizer m(objective, box(2, -1, 1), {}, nullptr, {}, "Nelder-Mead", 0.0, 100, 1, defaultsOf("Nelder-Mead"));
  EXPECT_THROW(m.optimize(), Stop);
}

TEST(MinimizerContract, DataPointerReachesTheObjectiveAndCallbackSeesEachImprovement) {
  int marker = 0;
  std::vector<double> reported;
  auto objective = [&](const std::vector<std::vector<double>>& rows, void* data) {
    // The data pointer passed to the Minimizer must arrive unchanged on every call.
    EXPECT_EQ(data, &marker);
    std::vector<double> values;
    for (const auto& x : rows) values.push_back(shiftedSphere(x, {0.1, 0.2}));
    return values;
  };
  auto callback = [&](VessikResult* r) {
    ASSERT_NE(r, nullptr);
    reported.push_back(r->fbest);
  };
  Minimizer m(objective, box(2, -1, 1), {}, &marker, callback, "CMAES", 0.0, 300, 1, defaultsOf("CMAES"));
  const VessikResult r = m.optimize();
  // At least two reports are needed for the ordering check below to mean anything.
  ASSERT_GT(reported.size(), 1u);
  // Each report must be strictly below the one before it, so the callback fires only on
  // improvement, and the last report must equal the final fbest.
  for (std::size_t k = 1; k < reported.size(); ++k) EXPECT_LT(reported[k], reported[k - 1]);
  EXPECT_EQ(reported.back(), r.fbest);
}

// A whole generation, gradient stencil or simplex is handed over in one call.
TEST(MinimizerContract, PopulationsArriveAsWholeBatches) {
  const std::size_t n = 4;
  auto sphere = [](const std::vector<double>& x) { return shiftedSphere(x, {0.1, 0.2, 0.3, 0.4}); };
  {
    RecordingObjective rec{sphere};
    Settings s = defaultsOf("CMAES");
    s["population_size"] = 12;
    Minimizer m(rec.objective(), box(n, -1, 1), {{0, 0, 0, 0}}, nullptr, {}, "CMAES", 0.0, 240, 1, s);
    m.optimize();
    // With population_size 12, every call must carry exactly 12 rows; the limit of 240 amounts to
    // 20 such generations.
    for (std::size_t size : rec.callSizes) EXPECT_EQ(size, 12u);
  }
  for (int points : {2, 3}) {
    SCOPED_TRACE(points);
    RecordingObjective rec{sphere};
    Settings s = defaultsOf("L-BFGS-B");
    s["N_points_derivative"] = points;
    Minimizer m(rec.objective(), box(n, -1, 1), {{0.9, 0.9, 0.9, 0.9}}, nullptr, {}, "L-BFGS-B", 0.0, 1000, 1, s);
    const VessikResult r = m.optimize();
    EXPECT_LT(r.fbest, 1e-12);
    // Start point, then value plus stencil of the first gradient.
    ASSERT_GE(rec.callSizes.size(), 2u);
    EXPECT_EQ(rec.callSizes[0], 1u);
    // For n = 4, the second call must hold 4 rows with two-point differences and 8 rows with
    // three-point differences.
    EXPECT_EQ(rec.callSizes[1], points == 2 ? n : 2 * n);
  }
  {
    RecordingObjective rec{sphere};
    Minimizer m(rec.objective(), box(n, -1, 1), {{0.5, 0.5, 0.5, 0.5}}, nullptr, {}, "Nelder-Mead", 0.0, 100, 1,
                defaultsOf("Nelder-Mead"));
    m.optimize();
    // The first call is the whole initial simplex of n + 1 = 5 points.
    EXPECT_EQ(rec.callSizes.front(), n + 1);
  }
}

TEST(MinimizerContract, AFixedVariableStaysAtItsValue) {
  for (const std::string algorithm : {"L-BFGS-B", "Nelder-Mead", "BIPOP_aCMAES"}) {
    SCOPED_TRACE(algorithm);
    RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere(x, {0.5, 0.7}); }};
    // The second variable has equal lower and upper bounds, so it is fixed at 0.25. Every
    // evaluated row must hold exactly that value, while the first variable still reaches 0.5.
    const std::vector<std::pair<double, double>> bounds = {{-1, 1}, {0.25, 0.25}};
    Minimizer m(rec.objective(), bounds, {{0.0, 0.25}}, nullptr, {}, algorithm, 0.0, 2000, 1,
                defaultsOf(algorithm));
    const VessikResult r = m.optimize();
    for (const auto& row : rec.rows) ASSERT_EQ(row[1], 0.25);
    EXPECT_NEAR(r.xbest[0], 0.5, 1e-5);
  }
}

// Half of the unconstrained minimum lies beyond the upper bounds: the
// projected steps must put those variables exactly on their bounds and still
// solve for the free ones.
TEST(GradientMethods, SettleExactlyOnActiveBounds) {
  const std::size_t n = 8;
  std::vector<double> centre(n);
  // Odd indices sit at 3.0, beyond the upper bound 1. Even indices get -0.5, -0.3, -0.1 and 0.1,
  // all inside the box.
  for (std::size_t i = 0; i < n; ++i) centre[i] = i % 2 ? 3.0 : -0.5 + 0.1 * static_cast<double>(i);
  for (const std::string algorithm : {"L-BFGS-B", "L-BFGS"}) {
    SCOPED_TRACE(algorithm);
    RecordingObjective rec{[&](const std::vector<double>& x) {
      double s = 0;
      for (std::size_t i = 0; i < n; ++i) s += static_cast<double>(1 + i) * (x[i] - centre[i]) * (x[i] - centre[i]);
      return s;
    }};
    Minimizer m(rec.objective(), box(n, -1, 1), {std::vector<double>(n, 0.0)}, nullptr, {}, algorithm, 0.0, 5000, 1,
                defaultsOf(algorithm));
    const VessikResult r = m.optimize();
    // The limit is 5000, but the search must settle in under 1000 evaluations.
    EXPECT_LT(r.nfev, 1000u);
    double constrainedMinimum = 0;
    // Only the odd variables, clamped at 1, add to the minimum: (1 + i)(1 - 3)^2 for i = 1, 3, 5,
    // 7 gives 8 + 16 + 24 + 32 = 80.
    for (std::size_t i = 1; i < n; i += 2)
      constrainedMinimum += static_cast<double>(1 + i) * (1 - centre[i]) * (1 - centre[i]);
    // f_reltol ends the search once f stops falling by 1e-8 relative.
    EXPECT_NEAR(r.fbest, constrainedMinimum, 1e-7 * constrainedMinimum);
    // Exactly 1.0, not merely close: the variable must lie on its bound.
    for (std::size_t i = 1; i < n; i += 2) EXPECT_EQ(r.xbest[i], 1.0) << i;
  }
}

// Difference steps follow each variable's own scale: a variable in a tiny box
// and one far from zero in a narrow box are both resolved.
TEST(GradientMethods, ResolveVariablesOfVeryDifferentScales) {
  for (const std::string algorithm : {"L-BFGS-B", "L-BFGS"}) {
    SCOPED_TRACE(algorithm);
    // Box widths run from 1e-3 to 2e4, and the objective divides each distance by a matching
    // scale, so all three terms weigh alike.
    const std::vector<std::pair<double, double>> bounds = {{0, 1e-3}, {1000, 1001}, {-1e4, 1e4}};
    const std::vector<double> centre = {4e-4, 1000.3, 2500};
    RecordingObjective rec{[&](const std::vector<double>& x) {
      return std::pow((x[0] - centre[0]) / 1e-3, 2) + std::pow(x[1] - centre[1], 2) +
             std::pow((x[2] - centre[2]) / 1e4, 2);
    }};
    Minimizer m(rec.objective(), bounds, {{1e-4, 1000.9, -5000}}, nullptr, {}, algorithm, 0.0, 3000, 1,
                defaultsOf(algorithm));
    const VessikResult r = m.optimize();
    EXPECT_LT(r.fbest, 1e-10) << r.message << " nfev " << r.nfev << " x " << r.xbest[0] << " " << r.xbest[1] << " " << r.xbest[2];
    // Every evaluated row, difference points included, must stay inside the two narrow boxes; the
    // wide third box is not checked.
    for (const auto& row : rec.rows) ASSERT_TRUE(row[0] >= 0 && row[0] <= 1e-3 && row[1] >= 1000 && row[1] <= 1001);
  }
}

TEST(MinimizerContract, NoVariablesEvaluatesTheEmptyPointOnce) {
  RecordingObjective rec{[](const std::vector<double>&) { return 3.0; }};
  // With no variables, the single empty point is evaluated once, and that alone counts as success.
  Minimizer m(rec.objective(), {}, {}, nullptr, {}, "L-BFGS-B", 0.0, 100, 1, defaultsOf("L-BFGS-B"));
  const VessikResult r = m.optimize();
  EXPECT_EQ(rec.totalRows(), 1u);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.fbest, 3.0);
}

TEST(MinimizerContract, ARandomSeedStillRuns) {
  RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere(x, {0.1, 0.2}); }};
  // Seed -1 is passed, so only the quality of the result is checked, not any exact repeat.
  Minimizer m(rec.objective(), box(2, -1, 1), {}, nullptr, {}, "CMAES", 0.0, 500, -1, defaultsOf("CMAES"));
  EXPECT_LT(m.optimize().fbest, 1e-6);
}

TEST(MinimizerContract, RestartingMethodsSpendTheWholeBudget) {
  for (const std::string algorithm : {"CMAES", "DA"}) {
    SCOPED_TRACE(algorithm);
    RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere(x, {0.1, 0.2}); }};
    Minimizer m(rec.objective(), box(2, -1, 1), {}, nullptr, {}, algorithm, 0.0, 3000, 1, defaultsOf(algorithm));
    // CMAES and DA must use the whole limit, so nfev equals 3000 exactly.
    EXPECT_EQ(m.optimize().nfev, 3000u);
  }
}

TEST(MinimizerContract, APositiveToleranceEndsALocalMethodEarlier) {
  auto run = [](double tolerance) {
    // The offset makes the minimum value 1.0 rather than zero, which is why the loose run is
    // judged against 1.01.
    RecordingObjective rec{[](const std::vector<double>& x) { return 1.0 + shiftedSphere(x, {0.1, 0.2, 0.3}); }};
    Minimizer m(rec.objective(), box(3, -1, 1), {{0.9, -0.9, 0.9}}, nullptr, {}, "Nelder-Mead", tolerance, 5000, 1,
                defaultsOf("Nelder-Mead"));
    return m.optimize();
  };
  const VessikResult loose = run(1e-3), tight = run(0.0);
  // The loose tolerance of 1e-3 must stop the search with fewer evaluations than a tolerance of
  // zero.
  EXPECT_LT(loose.nfev, tight.nfev);
  EXPECT_LT(loose.fbest, 1.0 + 1e-2);
}

TEST(DualAnnealing, LocalSearchSharpensTheResult) {
  auto run = [](bool localSearch) {
    RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere(x, {0.1, -0.2, 0.3}); }};
    Settings s = defaultsOf("DA");
    s["use_local_search"] = localSearch;
    Minimizer m(rec.objective(), box(3, -2, 2), {}, nullptr, {}, "DA", 0.0, 3000, 1, s);
    return m.optimize().fbest;
  };
  EXPECT_LT(run(true), 1e-12);
  // run(true) is called twice here; with the fixed seed of 1, both calls are expected to give the
  // same value.
  EXPECT_GT(run(false), run(true));
}

}  // namespace

// A finite-difference gradient of many parameters goes to the objective in
// chunks of bounded memory rather than as one population of 2 x D rows.
TEST(GradientMethods, ManyParametersAreEvaluatedInChunksOfBoundedMemory) {
  // With n = 1100, a three-point gradient needs 2n = 2200 rows of 1100 values each. maxChunkValues
  // caps rows times n for each call, so the rows must arrive in several calls of more than one
  // row.
  const std::size_t n = 1100;
  std::size_t largestCall = 0;
  std::uint64_t rows = 0;
  vessik::PopulationObjective objective = [&](const std::vector<std::vector<double>>& population, void*) {
    largestCall = std::max(largestCall, population.size());
    rows += population.size();
    std::vector<double> values;
    for (const auto& x : population) values.push_back(shiftedSphere(x, std::vector<double>(n, 0.5)));
    return values;
  };
  Settings s = defaultsOf("L-BFGS-B");
  s["N_points_derivative"] = 3;
  const std::vector<double> start(n, 0.9);
  // The limit 3 * (2n + 1) = 6603 covers about three rounds of value plus full stencil, and the
  // rows counted below must stay within it.
  Minimizer m(objective, box(n, -1, 1), {start}, nullptr, {}, "L-BFGS-B", 0.0, 3 * (2 * n + 1), 1, s);
  const VessikResult r = m.optimize();
  EXPECT_GT(largestCall, 1u);
  EXPECT_LE(largestCall * n, vessik::FiniteDifferenceGradient::maxChunkValues);
  // Counts every row over all calls, so the chunks together must not exceed the evaluation limit.
  EXPECT_LE(rows, 3 * (2 * n + 1));
  // The chunks make up whole gradients: the search still goes downhill.
  EXPECT_LT(r.fbest, shiftedSphere(start, std::vector<double>(n, 0.5)));
}

// Settings are refused before a real run with the message the run gives, for
// every numeric setting of every algorithm at the values a careless edit
// leaves: negative, zero, NaN and infinite.
TEST(SettingsCheck, RefusesWhatARunRefusesWithTheSameMessage) {
  // These are the negative, zero, NaN and infinite values tried against each numeric setting.
  const std::vector<double> bad{-1.0, 0.0, std::nan(""), kInf, -kInf};
  for (const std::string algorithm : {"L-BFGS-B", "L-BFGS", "Nelder-Mead", "DA", "CMAES", "BIPOP_aCMAES", "ARRDE",
                                      "JADE", "LSHADE", "LSHADE_cnEpSin", "SPSO2011", "DMSPSO"}) {
    for (const auto& [key, standard] : defaultsOf(algorithm)) {
      // Only settings held as int (index 1) or double (index 2) are tried; strings and booleans
      // are skipped.
      if (standard.index() != 1 && standard.index() != 2) continue;
      for (const double value : bad) {
        // NaN and the infinities have no int form, so int settings are tried only with -1 and 0.
        if (standard.index() == 1 && !std::isfinite(value)) continue;
        Settings s = defaultsOf(algorithm);
        if (standard.index() == 1) {
          s[key] = static_cast<int>(value);
        } else {
          s[key] = value;
        }
        SCOPED_TRACE(algorithm + " " + key + " = " + std::to_string(value));
        Minimizer run([](const std::vector<std::vector<double>>& rows, void*) {
          std::vector<double> values;
          for (const auto& x : rows) values.push_back(shiftedSphere(x, {0.3, -0.2}));
          return values;
        }, box(2, -1, 1), {}, nullptr, {}, algorithm, 0.0, 400, 3, s);
        // The same settings go to a real run and to checkSettings. The two messages must match,
        // and both are empty when neither refuses the value.
        const std::string runError = errorOf(run);
        std::string checkError;
        try {
          vessik::checkSettings(algorithm, s);
        } catch (const std::invalid_argument& e) {
          checkError = e.what();
        }
        EXPECT_EQ(checkError, runError);
      }
    }
  }
}

TEST(SettingsCheck, NotANumberIsNamedAsSuch) {
  Settings s = defaultsOf("L-BFGS-B");
  s["g_epsilon"] = std::nan("");
  try {
    vessik::checkSettings("L-BFGS-B", s);
    FAIL() << "NaN was accepted";
  } catch (const std::invalid_argument& e) {
    // The message must name both the setting and the algorithm, and state that the value is not
    // finite.
    EXPECT_STREQ(e.what(), "vessik: setting 'g_epsilon' of L-BFGS-B is not a finite number");
  }
  // The unchanged defaults must pass the check.
  EXPECT_NO_THROW(vessik::checkSettings("L-BFGS-B", defaultsOf("L-BFGS-B")));
}

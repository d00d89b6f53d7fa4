#include "platform/vessik/Minimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/vessik/VessikTestFunctions.h"

namespace {

using vessik::DefaultSettings;
using vessik::Minimizer;
using vessik::Settings;
using vessik_test::RecordingObjective;
using vessik_test::Rows;
using vessik_test::shiftedSphere;

constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per algorithm: the budget it gets for a shifted 3-D sphere and the
// error it must reach with it.
struct AlgorithmCase {
  std::string name;
  std::uint64_t sphereBudget;
  double sphereTolerance;
};

std::ostream& operator<<(std::ostream& os, const AlgorithmCase& c) { return os << c.name; }

const std::vector<AlgorithmCase> kAlgorithms = {
    {"L-BFGS-B", 400, 1e-10},     {"L-BFGS", 400, 1e-10},      {"Nelder-Mead", 1500, 1e-10},
    {"CMAES", 3000, 1e-10},       {"BIPOP_aCMAES", 3000, 1e-10}, {"DA", 6000, 1e-3},
};

std::vector<std::pair<double, double>> box(std::size_t n, double lo, double hi) {
  return std::vector<std::pair<double, double>>(n, {lo, hi});
}

Settings defaultsOf(const std::string& name) { return DefaultSettings().getDefaultSettings(name); }

bool insideBox(const std::vector<double>& x, const std::vector<std::pair<double, double>>& bounds) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(x[i] >= bounds[i].first && x[i] <= bounds[i].second)) return false;
  return true;
}

class EveryAlgorithm : public ::testing::TestWithParam<AlgorithmCase> {};

TEST_P(EveryAlgorithm, ReachesTheMinimumOfAShiftedSphereWithinItsBudget) {
  const AlgorithmCase& c = GetParam();
  const std::vector<double> centre = {1.25, -2.5, 0.75};
  RecordingObjective rec{[&](const std::vector<double>& x) { return shiftedSphere(x, centre); }};
  Minimizer m(rec.objective(), box(3, -5, 5), {{4.0, 4.0, -4.0}}, nullptr, {}, c.name, 0.0, c.sphereBudget, 7,
              defaultsOf(c.name));
  const VessikResult r = m.optimize();
  EXPECT_TRUE(r.success) << r.message;
  EXPECT_LT(r.fbest, c.sphereTolerance) << r.message;
  ASSERT_EQ(r.xbest.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.xbest[i], centre[i], std::sqrt(c.sphereTolerance) * 10);
  EXPECT_DOUBLE_EQ(r.fbest, shiftedSphere(r.xbest, centre));
  EXPECT_EQ(r.nfev, rec.totalRows());
  EXPECT_GT(r.nit, 0u);
}

// Counted at the objective: the rows handed over never exceed the limit, and
// the reported count is exactly what was handed over. A multimodal function
// keeps every method busy until the limit.
TEST_P(EveryAlgorithm, NeverExceedsTheEvaluationLimit) {
  const AlgorithmCase& c = GetParam();
  for (std::uint64_t limit : {1u, 2u, 7u, 33u, 500u}) {
    SCOPED_TRACE(limit);
    RecordingObjective rec{[](const std::vector<double>& x) {
      double s = 0;
      for (double v : x) s += v * v - 10 * std::cos(2 * 3.14159265358979 * v) + 10;
      return s;
    }};
    Minimizer m(rec.objective(), box(4, -5.12, 5.12), {}, nullptr, {}, c.name, 0.0, limit, 3, defaultsOf(c.name));
    const VessikResult r = m.optimize();
    EXPECT_LE(rec.totalRows(), limit);
    EXPECT_EQ(r.nfev, rec.totalRows());
    for (std::size_t size : rec.callSizes) EXPECT_GT(size, 0u);
  }
}

TEST_P(EveryAlgorithm, EndsCleanlyWhenEveryValueIsInfiniteOrNaN) {
  const AlgorithmCase& c = GetParam();
  std::size_t count = 0;
  RecordingObjective rec{[&](const std::vector<double>&) {
    return (count++ % 2) ? kInf : std::numeric_limits<double>::quiet_NaN();
  }};
  Minimizer m(rec.objective(), box(3, -1, 1), {{0.5, 0.5, 0.5}}, nullptr, {}, c.name, 0.0, 300, 11,
              defaultsOf(c.name));
  const VessikResult r = m.optimize();
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.fbest, kInf);
  EXPECT_EQ(r.xbest.size(), 3u);
  EXPECT_LE(r.nfev, 300u);
  EXPECT_FALSE(r.message.empty());
}

// NaN must never win against a finite value, and an infeasible region
// (+infinity) must not derail the search for the feasible minimum.
TEST_P(EveryAlgorithm, FindsTheFeasibleMinimumNextToAnInfiniteRegion) {
  const AlgorithmCase& c = GetParam();
  const std::vector<double> centre = {0.5, -0.5, 1.0};
  RecordingObjective rec{[&](const std::vector<double>& x) {
    if (x[0] < -1) return std::numeric_limits<double>::quiet_NaN();
    if (x[1] > 2) return kInf;
    return shiftedSphere(x, centre);
  }};
  Minimizer m(rec.objective(), box(3, -5, 5), {{0.0, 0.0, 0.0}}, nullptr, {}, c.name, 0.0, c.sphereBudget, 5,
              defaultsOf(c.name));
  const VessikResult r = m.optimize();
  EXPECT_TRUE(r.success);
  EXPECT_LT(r.fbest, std::max(c.sphereTolerance, 1e-6) * 10);
}

// The minimum of the function lies outside the box: the search must press
// against the bounds, and every evaluated row must still lie inside them.
TEST_P(EveryAlgorithm, KeepsEveryEvaluatedPointInsideTheBounds) {
  const AlgorithmCase& c = GetParam();
  const auto bounds = std::vector<std::pair<double, double>>{{-1, 1}, {0, 2}, {-3, -2}};
  const std::vector<double> centre = {10, -10, 0};
  RecordingObjective rec{[&](const std::vector<double>& x) { return shiftedSphere(x, centre); }};
  Minimizer m(rec.objective(), bounds, {}, nullptr, {}, c.name, 0.0, c.sphereBudget, 9, defaultsOf(c.name));
  const VessikResult r = m.optimize();
  for (const auto& row : rec.rows) ASSERT_TRUE(insideBox(row, bounds));
  EXPECT_NEAR(r.xbest[0], 1, 0.05);
  EXPECT_NEAR(r.xbest[1], 0, 0.05);
  EXPECT_NEAR(r.xbest[2], -2, 0.05);
}

TEST_P(EveryAlgorithm, TheSameSeedReproducesTheRunExactly) {
  const AlgorithmCase& c = GetParam();
  auto run = [&](int seed) {
    RecordingObjective rec{[](const std::vector<double>& x) {
      return (x[0] - 1) * (x[0] - 1) + 5 * (x[1] + 0.5) * (x[1] + 0.5) + std::sin(3 * x[0]) * 0.1;
    }};
    Minimizer m(rec.objective(), box(2, -3, 3), {}, nullptr, {}, c.name, 0.0, 400, seed, defaultsOf(c.name));
    const VessikResult r = m.optimize();
    return std::make_pair(r, rec.rows);
  };
  const auto [first, firstRows] = run(1234);
  const auto [second, secondRows] = run(1234);
  EXPECT_EQ(first.xbest, second.xbest);
  EXPECT_EQ(first.fbest, second.fbest);
  EXPECT_EQ(first.nfev, second.nfev);
  EXPECT_EQ(first.nit, second.nit);
  EXPECT_EQ(firstRows, secondRows);
  // Without start points the first rows come from the seed.
  const auto [other, otherRows] = run(4321);
  EXPECT_NE(firstRows, otherRows);
}

TEST_P(EveryAlgorithm, AcceptsStartPointsOutsideTheBounds) {
  const AlgorithmCase& c = GetParam();
  const auto bounds = box(3, -5, 5);
  const std::vector<double> centre = {1, 2, 3};
  RecordingObjective rec{[&](const std::vector<double>& x) { return shiftedSphere(x, centre); }};
  Minimizer m(rec.objective(), bounds, {{100.0, -7.0, 5.5}, {-1e9, kInf, std::nan("")}}, nullptr, {}, c.name, 0.0,
              c.sphereBudget, 2, defaultsOf(c.name));
  const VessikResult r = m.optimize();
  ASSERT_FALSE(rec.rows.empty());
  for (const auto& row : rec.rows) ASSERT_TRUE(insideBox(row, bounds));
  EXPECT_LT(r.fbest, std::max(c.sphereTolerance, 1e-6) * 10);
}

TEST_P(EveryAlgorithm, RejectsASettingOfTheWrongKindAndIgnoresUnknownOnes) {
  const AlgorithmCase& c = GetParam();
  Settings wrong = defaultsOf(c.name);
  const std::string key = wrong.begin()->first;
  const bool isString = wrong.begin()->second.index() == 3;
  wrong[key] = isString ? vessik::SettingValue(1.5) : vessik::SettingValue(std::string("many"));
  RecordingObjective rec{[](const std::vector<double>& x) { return x[0] * x[0]; }};
  Minimizer bad(rec.objective(), box(1, -1, 1), {}, nullptr, {}, c.name, 0.0, 50, 1, wrong);
  try {
    bad.optimize();
    ADD_FAILURE() << "no error for a wrong kind of " << key;
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
  }
  EXPECT_TRUE(rec.callSizes.empty());

  Settings extra = defaultsOf(c.name);
  extra["no_such_setting"] = std::string("whatever");
  Minimizer ok(rec.objective(), box(1, -1, 1), {}, nullptr, {}, c.name, 0.0, 50, 1, extra);
  EXPECT_NO_THROW(ok.optimize());
}

// Infinite bounds leave a variable free; the search still finds the minimum
// from a start point far from the origin.
TEST_P(EveryAlgorithm, WorksWithInfiniteBounds) {
  const AlgorithmCase& c = GetParam();
  const std::vector<std::pair<double, double>> bounds = {{-kInf, kInf}, {0.0, kInf}, {-kInf, 1.0}};
  const std::vector<double> centre = {0.5, 0.25, -0.5};
  RecordingObjective rec{[&](const std::vector<double>& x) { return shiftedSphere(x, centre); }};
  Minimizer m(rec.objective(), bounds, {{0.9, 0.9, 0.9}}, nullptr, {}, c.name, 0.0, c.sphereBudget, 4,
              defaultsOf(c.name));
  const VessikResult r = m.optimize();
  EXPECT_LT(r.fbest, std::max(c.sphereTolerance, 1e-6) * 10) << r.message;
  for (const auto& row : rec.rows) ASSERT_TRUE(row[1] >= 0 && row[2] <= 1);
}

// Bounds of -1e308 and 1e308 make a box whose width is no double. It is
// searched as the unbounded box it stands for, the very run of infinite
// bounds: sampled across 1e308, or scaled by it, a variable that starts at
// 1e11 had no digits left to move and stayed at its start.
TEST_P(EveryAlgorithm, SearchesABoxTooWideForItsWidthAsAnUnboundedOne) {
  const AlgorithmCase& c = GetParam();
  const auto search = [&c](double side) {
    RecordingObjective rec{[](const std::vector<double>& x) { return shiftedSphere({x[0] / 1e11, x[1]}, {3.0, 0.25}); }};
    Minimizer m(rec.objective(), {{-side, side}, {0.0, 1.0}}, {{1e11, 0.9}}, nullptr, {}, c.name, 0.0,
                c.sphereBudget, 4, defaultsOf(c.name));
    return std::make_pair(m.optimize(), rec.rows);
  };
  const auto [wide, wideRows] = search(1e308);
  const auto [unbounded, unboundedRows] = search(kInf);
  EXPECT_EQ(wideRows, unboundedRows);
  EXPECT_EQ(wide.xbest, unbounded.xbest);
  EXPECT_EQ(wide.fbest, unbounded.fbest);
  EXPECT_NE(wide.xbest.at(0), 1e11);
}

INSTANTIATE_TEST_SUITE_P(Vessik, EveryAlgorithm, ::testing::ValuesIn(kAlgorithms),
                         [](const ::testing::TestParamInfo<AlgorithmCase>& info) {
                           std::string name;
                           for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace

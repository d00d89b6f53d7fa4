/*
 * Runs ARRDE as a sequence of SHADE runs on one Problem. Exploration runs hold back a tenth of the
 * budget and restart with a larger population after each collapsed run, keeping each run's best
 * finite point as an elite. Refinement runs then spend the rest, each seeded around the best point
 * from the elites and Gaussian samples, with a spread that shrinks after every run. A run ending
 * on tolerance finishes the whole algorithm at once.
 */
#include "platform/vessik/Arrde.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/DePopulation.h"
#include "platform/vessik/ShadeRun.h"

namespace vessik {

namespace {

// This fraction of maxEvaluations is kept out of exploration so refinement always has budget; with
// 10000 evaluations, 1000 are reserved.
constexpr double kReserveFraction = 0.1;
constexpr double kSmallestSpread = 1e-6, kLargestSpread = 0.1;  // of the box width

}  // namespace

Arrde::Arrde(Problem& problem) : problem_(problem) {}

// For each coordinate, the spread is half the elites' sample standard deviation, clamped to
// between 1e-6 and 0.1 of the sampling width. With width 10 and deviation 4 it gives 1.0, not 2.
// With fewer than two elites the deviation is taken as 2% of the width.
std::vector<double> Arrde::eliteSpread() const {
  const std::size_t n = problem_.dimension();
  std::vector<double> spread(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double width = problem_.samplingUpper()[j] - problem_.samplingLower()[j];
    double sd = 0;
    if (elites_.size() >= 2) {
      double mean = 0;
      for (const auto& e : elites_) mean += e[j];
      mean /= static_cast<double>(elites_.size());
      for (const auto& e : elites_) sd += (e[j] - mean) * (e[j] - mean);
      sd = std::sqrt(sd / static_cast<double>(elites_.size() - 1));
    } else {
      sd = 0.02 * width;
    }
    spread[j] = std::clamp(0.5 * sd, kSmallestSpread * width, kLargestSpread * width);
  }
  return spread;
}

std::vector<std::vector<double>> Arrde::refinementPoints(std::size_t size, const std::vector<double>& spread) {
  std::vector<std::vector<double>> points;
  std::vector<std::size_t> order(elites_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return eliteValues_[a] < eliteValues_[b]; });
  std::vector<double> centre = problem_.bestPoint();
  // The problem's best point is the centre; failing that, the best elite is used, and with no
  // elites a random point.
  if (centre.empty()) centre = elites_.empty() ? problem_.randomPoint() : elites_[order.front()];
  points.push_back(centre);
  // Elites fill the set up to half its size, centre included. For size 24 that is the centre plus
  // at most 11 elites; Gaussian samples around the centre, repaired into the box, fill the rest.
  for (std::size_t k = 0; k < order.size() && points.size() < size / 2; ++k) points.push_back(elites_[order[k]]);
  while (points.size() < size) {
    std::vector<double> x(centre);
    for (std::size_t j = 0; j < x.size(); ++j) x[j] += spread[j] * problem_.normal();
    problem_.repair(x);
    points.push_back(std::move(x));
  }
  return points;
}

void Arrde::run() {
  const std::size_t n = problem_.dimension();
  const std::uint64_t total = problem_.maxEvaluations();
  const std::size_t standard = shrinkingPopulationStandardSize(n, total);
  const std::size_t initial = populationSizeSetting(problem_, "population_size", standard, 4);
  const std::uint64_t reserve = static_cast<std::uint64_t>(kReserveFraction * static_cast<double>(total));

  ShadeRun::Options options;
  options.minimumSize = 4;
  options.memorySize = 6;
  options.archiveRate = 2.0;
  options.pBest = 0.11;

  unsigned explorations = 0, refinements = 0;
  std::size_t size = initial;
  auto finishWithTolerance = [this]() { problem_.setMessage("Population converged within the relative tolerance"); };

  // Exploration.
  while (!problem_.exhausted() && problem_.remaining() > reserve) {
    options.initialSize = size;
    // Each exploration run may spend everything except the reserve.
    options.budget = problem_.remaining() - reserve;
    ShadeRun run(problem_, options);
    DePopulation sampler(problem_, 0);
    const ShadeRun::End end = run.run(sampler.initialPoints(size, explorations == 0));
    ++explorations;
    const DePopulation& population = run.population();
    if (population.size() > 0 && std::isfinite(population.value(population.bestIndex()))) {
      elites_.push_back(population.point(population.bestIndex()));
      eliteValues_.push_back(population.value(population.bestIndex()));
    }
    if (end == ShadeRun::End::Tolerance) return finishWithTolerance();
    // Any end other than a collapsed population stops exploration. After a collapse the population
    // doubles, capped at four times the initial size: 20, 40, 80, 80.
    if (end != ShadeRun::End::Collapsed) break;
    size = std::min(2 * size, 4 * initial);
  }

  // Refinement around the elites, repeated with a shrinking spread until
  // the budget is spent.
  std::vector<double> spread = eliteSpread();
  // The refinement population is 4n+4, bounded above by the initial size and below by 10; n = 5
  // with initial 50 gives 24.
  const std::size_t refineSize = std::max<std::size_t>(10, std::min<std::size_t>(initial, 4 * n + 4));
  while (!problem_.exhausted()) {
    options.initialSize = refineSize;
    options.budget = problem_.remaining();
    ShadeRun run(problem_, options);
    const ShadeRun::End end = run.run(refinementPoints(refineSize, spread));
    ++refinements;
    if (end == ShadeRun::End::Tolerance) return finishWithTolerance();
    for (std::size_t j = 0; j < n; ++j) {
      const double width = problem_.samplingUpper()[j] - problem_.samplingLower()[j];
      // Each refinement samples ten times closer to the centre than the last, never below the
      // smallest spread.
      spread[j] = std::max(spread[j] / 10, kSmallestSpread * width);
    }
  }
  problem_.setMessage("Evaluation limit reached after " + std::to_string(explorations) + " exploration and " +
                      std::to_string(refinements) + " refinement run(s)");
}

void runArrde(Problem& problem) { Arrde(problem).run(); }

}  // namespace vessik

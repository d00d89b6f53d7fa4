#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vessik/Problem.h"

namespace vessik {

// True when a set of points has collapsed: every value finite and the
// spread of values within relTol of the best (plus a tiny absolute margin),
// or every coordinate's spread below relTol of the sampling box width.
bool pointsCollapsed(const Problem& problem, const std::vector<std::vector<double>>& points,
                     const std::vector<double>& values, double relTol);

// The population, the archive of replaced parents and the operators that the
// differential-evolution methods (JADE, LSHADE, LSHADE_cnEpSin, ARRDE) share:
// current-to-pbest/1 mutation, binomial crossover, one-call evaluation of a
// generation, greedy selection and population size reduction.
//
// Individuals are kept in the order of their slots; ranking() gives them
// sorted by value (ties and +infinity keep slot order), refreshed after every
// change of values.
class DePopulation {
public:
  // Empty population; archiveCapacity 0 disables the archive.
  DePopulation(Problem& problem, std::size_t archiveCapacity);

  // Replaces the population by the given points (brought into the box) and
  // scores them in one objective call. Clears the archive.
  void reset(std::vector<std::vector<double>> points);
  // size points: the problem's start points first (when includeStartPoints),
  // the rest uniformly from the sampling box, one stratum per point and
  // coordinate (Latin hypercube) so that small populations still cover the
  // box.
  std::vector<std::vector<double>> initialPoints(std::size_t size, bool includeStartPoints);

  std::size_t size() const { return points_.size(); }
  std::size_t dimension() const { return problem_.dimension(); }
  const std::vector<double>& point(std::size_t i) const { return points_[i]; }
  double value(std::size_t i) const { return values_[i]; }
  const std::vector<std::vector<double>>& points() const { return points_; }
  const std::vector<double>& values() const { return values_; }
  // Slots sorted from best to worst value.
  const std::vector<std::size_t>& ranking() const { return ranking_; }
  std::size_t bestIndex() const { return ranking_.front(); }

  // v = x_i + F (x_pbest - x_i) + F (x_r1 - x~_r2): pbest drawn from the best
  // max(2, round(p * size)) individuals, r1 from the population, r2 from the
  // population and the archive, all distinct from i and each other where the
  // population allows it.
  std::vector<double> currentToPbest(std::size_t i, double F, double p);
  // Binomial crossover of target and mutant; one coordinate (jrand) always
  // comes from the mutant. The result is brought into the box.
  std::vector<double> binomialCrossover(const std::vector<double>& target, const std::vector<double>& mutant,
                                        double CR);
  // Brings a trial vector into the box with the problem's bound strategy.
  void repair(std::vector<double>& x) { problem_.repair(x); }

  // Scores one trial per slot in one call and keeps each trial that is not
  // worse than its parent; a parent beaten strictly goes into the archive.
  // Returns the improvement per slot: parent value minus trial value where
  // the trial was strictly better, 0 elsewhere (+infinity when the parent
  // had no finite value). Slots beyond the remaining budget keep their
  // parents.
  std::vector<double> select(const std::vector<std::vector<double>>& trials);

  // Keeps the best newSize individuals (no change when newSize >= size).
  void shrink(std::size_t newSize);
  // Archive capacity; a smaller capacity drops random members.
  void setArchiveCapacity(std::size_t capacity);
  std::size_t archiveSize() const { return archive_.size(); }

  // pointsCollapsed() of the population.
  bool converged(double relTol) const { return pointsCollapsed(problem_, points_, values_, relTol); }

private:
  void rank();
  std::size_t pickDistinct(std::size_t n, std::size_t a, std::size_t b, std::size_t c);

  Problem& problem_;
  std::vector<std::vector<double>> points_;
  std::vector<double> values_;
  std::vector<std::size_t> ranking_;
  std::vector<std::vector<double>> archive_;
  std::size_t archiveCapacity_;
};

// Weighted Lehmer mean sum(w s^2) / sum(w s): the mean of successful
// scale factors that favours the larger ones. Weights that are not finite
// (an improvement from +infinity) count as the largest finite weight, or 1
// when there is none. Returns fallback when there is nothing to average.
double weightedLehmerMean(const std::vector<double>& values, const std::vector<double>& weights, double fallback);
// Weighted arithmetic mean with the same weight treatment.
double weightedMean(const std::vector<double>& values, const std::vector<double>& weights, double fallback);

// Linear population size reduction: the size after `used` of `budget`
// evaluations when shrinking from initial to minimum.
std::size_t linearPopulationSize(std::size_t initial, std::size_t minimum, std::uint64_t used, std::uint64_t budget);

// The standard size of a linearly shrinking DE population: 18 per variable,
// but small enough that the budget still allows about 400 generations (a
// population that shrinks to 4 costs about (N0 + 4) / 2 per generation),
// and at least 10. Small fit budgets need generations far more than a wide
// first population.
std::size_t shrinkingPopulationStandardSize(std::size_t dimension, std::uint64_t budget);

// Reads a population-size setting: 0 gives standardSize, a negative value
// or one below `smallest` is an error naming the key.
std::size_t populationSizeSetting(const Problem& problem, const std::string& key, std::size_t standardSize,
                                  std::size_t smallest);

// Population spread, relative to the box, below which a population counts as
// collapsed and a method restarts.
constexpr double kCollapsedSpread = 1e-12;

}  // namespace vessik

/*
 * Keeps a differential-evolution population as parallel vectors of points and values, a ranking of
 * slots by value and an archive of parents that lost to their trials. A caller gets start points
 * from initialPoints, scores them with reset, then each generation builds one trial per slot with
 * currentToPbest and binomialCrossover and hands them to select, which evaluates them in one call,
 * replaces parents and ranks again; shrink keeps the best slots. ranking_ must be rebuilt after
 * every change of values because currentToPbest and shrink read it. The free functions supply the
 * convergence test, the weighted means used to adapt F and CR, and population size rules.
 */
#include "platform/vessik/DePopulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace vessik {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Replaces weights that are not finite by the largest finite one (or 1).
std::vector<double> usableWeights(const std::vector<double>& weights) {
  // largest starts at 0, so only a positive finite weight can replace non-finite ones. Example:
  // {2, inf, 5} becomes {2, 5, 5}; all infinite gives all 1.
  double largest = 0;
  for (double w : weights)
    if (std::isfinite(w)) largest = std::max(largest, w);
  if (!(largest > 0)) largest = 1;
  std::vector<double> out(weights);
  for (double& w : out)
    if (!std::isfinite(w)) w = largest;
  return out;
}

}  // namespace

DePopulation::DePopulation(Problem& problem, std::size_t archiveCapacity)
    : problem_(problem), archiveCapacity_(archiveCapacity) {}

std::vector<std::vector<double>> DePopulation::initialPoints(std::size_t size, bool includeStartPoints) {
  const std::size_t n = problem_.dimension();
  std::vector<std::vector<double>> points;
  points.reserve(size);
  if (includeStartPoints)
    for (const auto& start : problem_.startPoints())
      if (points.size() < size) points.push_back(start);
  // Start points beyond size are dropped; the sample fills the rest.
  const std::size_t random = size - points.size();
  if (random == 0) return points;
  std::vector<std::vector<double>> sampled(random, std::vector<double>(n));
  std::vector<std::size_t> strata(random);
  // Each coordinate gets its own shuffled order of strata. Example: random = 4 on [0, 1] puts one
  // point in each of [0, 0.25), [0.25, 0.5), [0.5, 0.75), [0.75, 1) per coordinate.
  for (std::size_t j = 0; j < n; ++j) {
    std::iota(strata.begin(), strata.end(), std::size_t{0});
    std::shuffle(strata.begin(), strata.end(), problem_.rng());
    const double lo = problem_.samplingLower()[j], width = problem_.samplingUpper()[j] - lo;
    for (std::size_t k = 0; k < random; ++k)
      sampled[k][j] = lo + width * (static_cast<double>(strata[k]) + problem_.uniform()) / static_cast<double>(random);
  }
  for (auto& p : sampled) {
    problem_.clip(p);
    points.push_back(std::move(p));
  }
  return points;
}

void DePopulation::reset(std::vector<std::vector<double>> points) {
  // Repairing before scoring makes the stored points the ones that were evaluated.
  for (auto& p : points) problem_.repair(p);
  values_ = problem_.evaluate(points);
  points_ = std::move(points);
  archive_.clear();
  rank();
}

void DePopulation::rank() {
  ranking_.resize(points_.size());
  std::iota(ranking_.begin(), ranking_.end(), std::size_t{0});
  // stable_sort keeps equal values in slot order.
  std::stable_sort(ranking_.begin(), ranking_.end(),
                   [this](std::size_t a, std::size_t b) { return values_[a] < values_[b]; });
}

std::size_t DePopulation::pickDistinct(std::size_t n, std::size_t a, std::size_t b, std::size_t c) {
  // With fewer candidates than exclusions a repeat is unavoidable.
  std::size_t pick = problem_.randomIndex(n);
  // After 64 redraws the last pick is returned, so a repeat can also happen by chance.
  for (int attempt = 0; attempt < 64 && (pick == a || pick == b || pick == c); ++attempt)
    pick = problem_.randomIndex(n);
  return pick;
}

std::vector<double> DePopulation::currentToPbest(std::size_t i, double F, double p) {
  const std::size_t np = points_.size();
  // Example: p = 0.11 with 50 individuals gives lround(5.5) = 6 candidates; the clamp keeps at
  // least 2 and at most the population.
  const std::size_t top =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::lround(p * static_cast<double>(np))), 2, np);
  const std::size_t pbest = ranking_[problem_.randomIndex(top)];
  const std::size_t none = std::numeric_limits<std::size_t>::max();
  const std::size_t r1 = pickDistinct(np, i, pbest, none);
  // An index at or above np selects archive member r2 − np.
  const std::size_t r2 = pickDistinct(np + archive_.size(), i, r1, none);
  const std::vector<double>& xi = points_[i];
  const std::vector<double>& xp = points_[pbest];
  const std::vector<double>& x1 = points_[r1];
  const std::vector<double>& x2 = r2 < np ? points_[r2] : archive_[r2 - np];
  std::vector<double> v(xi.size());
  for (std::size_t j = 0; j < v.size(); ++j) v[j] = xi[j] + F * (xp[j] - xi[j]) + F * (x1[j] - x2[j]);
  return v;
}

std::vector<double> DePopulation::binomialCrossover(const std::vector<double>& target,
                                                    const std::vector<double>& mutant, double CR) {
  std::vector<double> u(target);
  // jrand makes the trial differ from the target in at least one coordinate even when CR is 0.
  const std::size_t jrand = problem_.randomIndex(u.size());
  for (std::size_t j = 0; j < u.size(); ++j)
    if (j == jrand || problem_.uniform() < CR) u[j] = mutant[j];
  problem_.repair(u);
  return u;
}

std::vector<double> DePopulation::select(const std::vector<std::vector<double>>& trials) {
  // Read before evaluate, which spends budget; slots from affordable on were not scored and keep
  // their parents.
  const std::uint64_t affordable = problem_.remaining();
  const std::vector<double> trialValues = problem_.evaluate(trials);
  std::vector<double> improvement(points_.size(), 0.0);
  for (std::size_t i = 0; i < points_.size() && i < trials.size(); ++i) {
    if (i >= affordable) break;  // not evaluated: +infinity says nothing
    const double ft = trialValues[i];
    if (ft < values_[i]) {
      // A parent without a finite value gives infinite improvement; usableWeights later turns it
      // into the largest finite weight.
      improvement[i] = std::isfinite(values_[i]) ? values_[i] - ft : kInf;
      if (archiveCapacity_ > 0) {
        // A full archive replaces a random member, so it keeps its size.
        if (archive_.size() < archiveCapacity_)
          archive_.push_back(points_[i]);
        else
          archive_[problem_.randomIndex(archive_.size())] = points_[i];
      }
    }
    // A trial equal to its parent also replaces it, but reports no improvement and adds nothing to
    // the archive.
    if (ft <= values_[i]) {
      points_[i] = trials[i];
      values_[i] = ft;
    }
  }
  rank();
  return improvement;
}

void DePopulation::shrink(std::size_t newSize) {
  if (newSize >= points_.size() || newSize == 0) return;
  // Takes the best newSize slots and sorts them back into slot order, so survivors keep their
  // relative order.
  std::vector<std::size_t> keep(ranking_.begin(), ranking_.begin() + static_cast<std::ptrdiff_t>(newSize));
  std::sort(keep.begin(), keep.end());
  std::vector<std::vector<double>> points;
  std::vector<double> values;
  for (std::size_t k : keep) {
    points.push_back(std::move(points_[k]));
    values.push_back(values_[k]);
  }
  points_ = std::move(points);
  values_ = std::move(values);
  rank();
}

void DePopulation::setArchiveCapacity(std::size_t capacity) {
  archiveCapacity_ = capacity;
  while (archive_.size() > capacity) {
    // Moving the last member into a random slot and popping removes one random member in constant
    // time.
    archive_[problem_.randomIndex(archive_.size())] = std::move(archive_.back());
    archive_.pop_back();
  }
}

bool pointsCollapsed(const Problem& problem, const std::vector<std::vector<double>>& points,
                     const std::vector<double>& values, double relTol) {
  // Fewer than two points count as collapsed.
  if (points.size() < 2) return true;
  double best = kInf, worst = -kInf;
  for (double v : values) {
    best = std::min(best, v);
    worst = std::max(worst, v);
  }
  // Any non-finite worst value means not collapsed, whatever the spread of points.
  if (!std::isfinite(worst)) return false;
  // The 1e-300 margin lets identical values count as collapsed when best is 0.
  if (worst - best <= relTol * std::abs(best) + 1e-300) return true;
  for (std::size_t j = 0; j < problem.dimension(); ++j) {
    double lo = kInf, hi = -kInf;
    for (const auto& p : points) {
      lo = std::min(lo, p[j]);
      hi = std::max(hi, p[j]);
    }
    const double width = problem.samplingUpper()[j] - problem.samplingLower()[j];
    // One coordinate wider than relTol of its box width is enough to say not collapsed.
    if (hi - lo > relTol * width) return false;
  }
  return true;
}

double weightedLehmerMean(const std::vector<double>& values, const std::vector<double>& weights, double fallback) {
  if (values.empty()) return fallback;
  const std::vector<double> w = usableWeights(weights);
  double num = 0, den = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    num += w[k] * values[k] * values[k];
    den += w[k] * values[k];
  }
  // Example: values {0.5, 1.0} with equal weights give 1.25 / 1.5 ≈ 0.833, above the arithmetic
  // mean 0.75.
  return den > 0 ? num / den : fallback;
}

double weightedMean(const std::vector<double>& values, const std::vector<double>& weights, double fallback) {
  if (values.empty()) return fallback;
  const std::vector<double> w = usableWeights(weights);
  double num = 0, den = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    num += w[k] * values[k];
    den += w[k];
  }
  return den > 0 ? num / den : fallback;
}

std::size_t linearPopulationSize(std::size_t initial, std::size_t minimum, std::uint64_t used, std::uint64_t budget) {
  if (minimum >= initial || budget == 0) return initial;
  // Example: initial 100, minimum 4, used 500 of 1000 gives 100 − 96 × 0.5 = 52.
  const double fraction = std::min(1.0, static_cast<double>(used) / static_cast<double>(budget));
  const double size = static_cast<double>(initial) + (static_cast<double>(minimum) - static_cast<double>(initial)) * fraction;
  return std::max<std::size_t>(minimum, static_cast<std::size_t>(std::lround(size)));
}

std::size_t shrinkingPopulationStandardSize(std::size_t dimension, std::uint64_t budget) {
  constexpr std::uint64_t kFewestGenerations = 400;
  // Example: budget 20000 allows 2 × 20000 / 400 = 100, so n = 10 gets min(180, 100) = 100. The
  // cap keeps the cast to size_t bounded.
  const std::uint64_t affordable = std::min<std::uint64_t>(2 * budget / kFewestGenerations, 1u << 20);
  return std::max<std::size_t>(10, std::min<std::size_t>(18 * dimension, static_cast<std::size_t>(affordable)));
}

std::size_t populationSizeSetting(const Problem& problem, const std::string& key, std::size_t standardSize,
                                  std::size_t smallest) {
  const int configured = problem.getInt(key);
  // 0 takes the standard size but never less than smallest.
  if (configured == 0) return std::max(standardSize, smallest);
  if (configured < 0 || static_cast<std::size_t>(configured) < smallest)
    throw std::invalid_argument("vessik: " + key + " of " + problem.algorithm() + " must be 0 (standard size) or at least " +
                                std::to_string(smallest) + ", not " + std::to_string(configured));
  return static_cast<std::size_t>(configured);
}

}  // namespace vessik

#include <algorithm>
#include <functional>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/DePopulation.h"
#include "platform/vessik/CmaEvolutionStrategy.h"

namespace vessik {

namespace {


double coefficientSetting(const Problem& problem, const std::string& key) {
  const double value = problem.getDouble(key);
  if (!(value >= 0) || !std::isfinite(value))
    throw std::invalid_argument("vessik: " + key + " of " + problem.algorithm() + " must be a non-negative number");
  return value;
}

int positiveIntSetting(const Problem& problem, const std::string& key) {
  const int value = problem.getInt(key);
  if (value < 1) throw std::invalid_argument("vessik: " + key + " of " + problem.algorithm() + " must be at least 1");
  return value;
}

// A swarm's particles, their velocities and personal bests.
struct Swarm {
  std::vector<std::vector<double>> x, v, best;
  std::vector<double> bestValue;

  std::size_t size() const { return x.size(); }
  std::size_t leader() const {
    return static_cast<std::size_t>(std::min_element(bestValue.begin(), bestValue.end()) - bestValue.begin());
  }
};

// Fresh particles (the caller's start points first when asked), each with a
// velocity that could carry it anywhere in the box, scored in one call.
Swarm initialSwarm(Problem& problem, std::size_t size, bool includeStartPoints, double velocityScale) {
  DePopulation sampler(problem, 0);
  Swarm swarm;
  swarm.x = sampler.initialPoints(size, includeStartPoints);
  swarm.v.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    problem.repair(swarm.x[i]);
    swarm.v[i].resize(problem.dimension());
    for (std::size_t j = 0; j < problem.dimension(); ++j)
      swarm.v[i][j] = velocityScale * problem.uniform(problem.samplingLower()[j] - swarm.x[i][j],
                                                      problem.samplingUpper()[j] - swarm.x[i][j]);
  }
  swarm.best = swarm.x;
  swarm.bestValue = problem.evaluate(swarm.x);
  return swarm;
}

// Moves every particle by its velocity, brings it into the box (a
// coordinate that had to be repaired loses its momentum: its velocity is
// halved and reversed), scores the swarm in one call and updates the
// personal bests. Returns whether any personal best improved on the
// swarm's best value before the move.
bool moveAndScore(Problem& problem, Swarm& swarm) {
  const double before = swarm.bestValue[swarm.leader()];
  const std::uint64_t affordable = problem.remaining();
  for (std::size_t i = 0; i < swarm.size(); ++i) {
    for (std::size_t j = 0; j < problem.dimension(); ++j) swarm.x[i][j] += swarm.v[i][j];
    const std::vector<double> moved = swarm.x[i];
    problem.repair(swarm.x[i]);
    for (std::size_t j = 0; j < problem.dimension(); ++j)
      if (swarm.x[i][j] != moved[j]) swarm.v[i][j] *= -0.5;
  }
  const std::vector<double> values = problem.evaluate(swarm.x);
  bool improved = false;
  for (std::size_t i = 0; i < swarm.size() && i < affordable; ++i)
    if (values[i] < swarm.bestValue[i]) {
      swarm.bestValue[i] = values[i];
      swarm.best[i] = swarm.x[i];
      improved = improved || values[i] < before;
    }
  return improved;
}

bool swarmCollapsed(const Problem& problem, const Swarm& swarm, double relTol) {
  return pointsCollapsed(problem, swarm.best, swarm.bestValue, relTol) &&
         pointsCollapsed(problem, swarm.x, swarm.bestValue, relTol);
}


// Share of the budget kept for the local polish at the end.
constexpr double kPolishShare = 0.1;

// The swarms locate basins well but close in on a minimum slowly, most of
// all in narrow or ill-conditioned valleys. The reserve at the end of the
// budget therefore goes to a local CMA-ES run started at the best point
// with a small step (it learns the shape of the valley, needs no
// gradient and evaluates one population per generation).
void polishBest(Problem& problem) {
  if (problem.bestPoint().empty() || problem.exhausted()) return;
  CmaEvolutionStrategy::Options options;
  options.sigma0 = 1e-3;
  CmaEvolutionStrategy(problem, options, problem.bestPoint()).run();
}

// Runs swarms (runSwarm(first, stopAt) returns true when the relative
// tolerance was met) until the polish reserve is reached, polishes the best
// point, and spends whatever the polish leaves on further swarms.
void driveSwarms(Problem& problem, const std::function<bool(bool, std::uint64_t)>& runSwarm) {
  const std::uint64_t total = problem.maxEvaluations();
  const std::uint64_t polishAt = total - static_cast<std::uint64_t>(kPolishShare * static_cast<double>(total));
  unsigned runs = 0;
  bool polished = false;
  while (!problem.exhausted()) {
    if (problem.stopRequested()) return problem.setMessage("Stopped on request after " + std::to_string(runs) + " swarm run(s)");
    if (!polished && problem.evaluations() >= polishAt) {
      polishBest(problem);
      polished = true;
      continue;
    }
    const bool toleranceMet = runSwarm(runs == 0, polished ? total : polishAt);
    ++runs;
    if (toleranceMet) return problem.setMessage("Swarm converged within the relative tolerance");
  }
  problem.setMessage("Evaluation limit reached after " + std::to_string(runs) + " swarm run(s)" +
                     (polished ? " and a local polish" : ""));
}

// Point in the ball of the given centre and radius: uniform direction,
// distance uniform in [0, radius], so that samples crowd towards the centre
// and the swarm contracts (uniform in volume would put almost every sample
// near the surface in many dimensions and stall the search).
std::vector<double> pointInBall(Problem& problem, const std::vector<double>& centre, double radius) {
  std::vector<double> direction(centre.size());
  double norm = 0;
  for (double& d : direction) {
    d = problem.normal();
    norm += d * d;
  }
  norm = std::sqrt(norm);
  const double r = radius * problem.uniform();
  std::vector<double> x(centre);
  if (norm > 0)
    for (std::size_t j = 0; j < x.size(); ++j) x[j] += r * direction[j] / norm;
  return x;
}

}  // namespace

// Standard PSO 2011. Each particle i moves towards the centre
//   G = x + (c1 (p - x) + c2 (l - x)) / 3   (G = x + c1 (p - x) / 2 when i is
//                                            its own best informant)
// with c1 = cognitive_coefficient, c2 = social_coefficient, p its personal
// best and l the best personal best among its informants; the new position
// is x + w v + (x' - x) with x' drawn in the ball around G (see pointInBall) whose radius is
// the same expression with phi_personal and phi_social in place of c1, c2
// (equal coefficients give the standard ball through x), w = inertia_weight.
// Informants: the adaptive random topology (each particle informs itself and
// informant_degree random others; new links after every iteration that did
// not improve the best value) joined with a fixed ring of neighborhood_size
// particles (itself and its nearest ring neighbours; 1 leaves the random
// links alone). population_size 0 is the standard swarm of 40. A swarm
// that has collapsed onto one point starts afresh while budget remains; the
// last 10% of the budget polishes the best point (driveSwarms).
//
// Only the random links are held (population_size x informant_degree
// indices): the ring follows from a particle's index, and a ring wider than
// the swarm holds every particle already, so it is walked only as far as the
// swarm reaches. Drawing the links asks the caller's stop check between
// particles, since with many links it takes a while without evaluating.
void runSpso2011(Problem& problem) {
  const std::size_t n = problem.dimension();
  const std::size_t size = populationSizeSetting(problem, "population_size", 40, 2);
  const double w = coefficientSetting(problem, "inertia_weight");
  const double c1 = coefficientSetting(problem, "cognitive_coefficient");
  const double c2 = coefficientSetting(problem, "social_coefficient");
  const double phiP = coefficientSetting(problem, "phi_personal");
  const double phiS = coefficientSetting(problem, "phi_social");
  const std::size_t ring =
      std::min(size, static_cast<std::size_t>(positiveIntSetting(problem, "neighborhood_size")));
  const int informantDegree = problem.getInt("informant_degree");
  if (informantDegree < 0) throw std::invalid_argument("vessik: informant_degree of SPSO2011 must not be negative");
  const std::size_t degree = static_cast<std::size_t>(informantDegree);
  const double relTol = problem.relativeTolerance();

  // The k-th ring neighbour of particle i (k >= 1), alternately ahead and
  // behind, nearest first.
  const auto ringNeighbour = [size](std::size_t i, std::size_t k) {
    const std::size_t offset = (k + 1) / 2;
    return k % 2 == 1 ? (i + offset) % size : (i + size - offset % size) % size;
  };

  auto runSwarm = [&](bool first, std::uint64_t stopAt) -> bool {
    Swarm swarm = initialSwarm(problem, size, first, 1.0);
    std::vector<std::vector<std::size_t>> randomInformants(size);
    // Returns false when a stop was asked for before every link was drawn.
    auto drawTopology = [&]() {
      for (auto& list : randomInformants) list.clear();
      for (std::size_t j = 0; j < size; ++j) {
        if (problem.stopRequested()) return false;
        for (std::size_t k = 0; k < degree; ++k) randomInformants[problem.randomIndex(size)].push_back(j);
      }
      return true;
    };
    if (!drawTopology()) return false;
    while (!problem.exhausted() && problem.evaluations() < stopAt) {
      for (std::size_t i = 0; i < size; ++i) {
        std::size_t l = i;
        for (std::size_t k = 1; k < ring; ++k) {
          const std::size_t neighbour = ringNeighbour(i, k);
          if (swarm.bestValue[neighbour] < swarm.bestValue[l]) l = neighbour;
        }
        for (std::size_t k : randomInformants[i])
          if (swarm.bestValue[k] < swarm.bestValue[l]) l = k;
        const std::vector<double>& x = swarm.x[i];
        const std::vector<double>& p = swarm.best[i];
        const std::vector<double>& g = swarm.best[l];
        std::vector<double> centre(n), reach(n);
        for (std::size_t j = 0; j < n; ++j) {
          if (l != i) {
            centre[j] = x[j] + (c1 * (p[j] - x[j]) + c2 * (g[j] - x[j])) / 3;
            reach[j] = (phiP * (p[j] - x[j]) + phiS * (g[j] - x[j])) / 3;
          } else {
            centre[j] = x[j] + c1 * (p[j] - x[j]) / 2;
            reach[j] = phiP * (p[j] - x[j]) / 2;
          }
        }
        double radius = 0;
        for (double r : reach) radius += r * r;
        const std::vector<double> target = pointInBall(problem, centre, std::sqrt(radius));
        for (std::size_t j = 0; j < n; ++j) swarm.v[i][j] = w * swarm.v[i][j] + target[j] - x[j];
      }
      const bool improved = moveAndScore(problem, swarm);
      problem.nextIteration();
      if (problem.exhausted()) break;
      if (!improved && !drawTopology()) return false;
      if (relTol > 0 && swarmCollapsed(problem, swarm, relTol)) return true;
      if (swarmCollapsed(problem, swarm, kCollapsedSpread)) break;
    }
    return false;
  };
  driveSwarms(problem, runSwarm);
}

// Dynamic multi-swarm PSO. The swarm is split at random into subswarm_count
// subswarms, re-split every regroup_period iterations. For the first 90% of
// a run's budget each particle follows
//   v = w v + c_cog r1 (p - x) + c_loc r2 (l - x) + c_glob r3 (g - x)
// (l: its subswarm's best, g: the whole swarm's best; r uniform per
// coordinate; w = inertia_weight, c_cog = cognitive_coefficient, c_loc =
// local_coefficient, c_glob = global_coefficient); the last 10% is spent as
// one swarm with v = w v + c_cog r1 (p - x) + c_soc r2 (g - x), c_soc =
// social_coefficient. Velocities are limited to 20% of the box per
// coordinate. population_size 0: max(3 per subswarm, 20 + 2 per variable).
// A swarm that has collapsed onto one point starts afresh while budget
// remains; as in the local-search variant of the method, the best point is
// refined by a local search, here once with the last 10% of the budget
// (driveSwarms).
void runDmspso(Problem& problem) {
  const std::size_t n = problem.dimension();
  const std::size_t subswarms = static_cast<std::size_t>(positiveIntSetting(problem, "subswarm_count"));
  const std::size_t size =
      populationSizeSetting(problem, "population_size", std::max(3 * subswarms, 20 + 2 * n), subswarms);
  const int period = positiveIntSetting(problem, "regroup_period");
  const double w = coefficientSetting(problem, "inertia_weight");
  const double cCog = coefficientSetting(problem, "cognitive_coefficient");
  const double cSoc = coefficientSetting(problem, "social_coefficient");
  const double cLoc = coefficientSetting(problem, "local_coefficient");
  const double cGlob = coefficientSetting(problem, "global_coefficient");
  const double relTol = problem.relativeTolerance();
  std::vector<double> vmax(n);
  for (std::size_t j = 0; j < n; ++j) vmax[j] = 0.2 * (problem.samplingUpper()[j] - problem.samplingLower()[j]);

  auto runSwarm = [&](bool first, std::uint64_t stopAt) -> bool {
    const std::uint64_t start = problem.evaluations();
    const std::uint64_t dynamicEnd =
        start + static_cast<std::uint64_t>(0.9 * static_cast<double>(std::max(stopAt, start) - start));
    Swarm swarm = initialSwarm(problem, size, first, 0.2);
    std::vector<std::size_t> group(size);
    auto regroup = [&]() {
      std::vector<std::size_t> order(size);
      std::iota(order.begin(), order.end(), std::size_t{0});
      std::shuffle(order.begin(), order.end(), problem.rng());
      for (std::size_t k = 0; k < size; ++k) group[order[k]] = k % subswarms;
    };
    regroup();
    for (long iteration = 1; !problem.exhausted() && problem.evaluations() < stopAt; ++iteration) {
      const bool dynamic = problem.evaluations() < dynamicEnd;
      std::vector<std::size_t> groupBest(subswarms, size);
      for (std::size_t i = 0; i < size; ++i) {
        std::size_t& b = groupBest[group[i]];
        if (b == size || swarm.bestValue[i] < swarm.bestValue[b]) b = i;
      }
      const std::vector<double>& g = swarm.best[swarm.leader()];
      for (std::size_t i = 0; i < size; ++i) {
        const std::vector<double>& l = swarm.best[groupBest[group[i]]];
        const std::vector<double>& p = swarm.best[i];
        const std::vector<double>& x = swarm.x[i];
        for (std::size_t j = 0; j < n; ++j) {
          double v = w * swarm.v[i][j] + cCog * problem.uniform() * (p[j] - x[j]);
          if (dynamic)
            v += cLoc * problem.uniform() * (l[j] - x[j]) + cGlob * problem.uniform() * (g[j] - x[j]);
          else
            v += cSoc * problem.uniform() * (g[j] - x[j]);
          swarm.v[i][j] = std::clamp(v, -vmax[j], vmax[j]);
        }
      }
      moveAndScore(problem, swarm);
      problem.nextIteration();
      if (problem.exhausted()) break;
      if (iteration % period == 0) regroup();
      if (relTol > 0 && swarmCollapsed(problem, swarm, relTol)) return true;
      if (swarmCollapsed(problem, swarm, kCollapsedSpread)) break;
    }
    return false;
  };
  driveSwarms(problem, runSwarm);
}

}  // namespace vessik

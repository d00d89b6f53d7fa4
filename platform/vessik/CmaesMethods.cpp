#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/CmaEvolutionStrategy.h"

namespace vessik {

namespace {

// Where the first run is centred: the best of several start points (scored
// in one call), the only start point, or a random point.
std::vector<double> firstMean(Problem& problem) {
  const auto& starts = problem.startPoints();
  if (starts.empty()) return problem.randomPoint();
  if (starts.size() == 1) return starts.front();
  const std::vector<double> values = problem.evaluate(starts);
  std::size_t best = 0;
  for (std::size_t k = 1; k < values.size(); ++k)
    if (values[k] < values[best]) best = k;
  return starts[best];
}

int populationSetting(const Problem& problem) {
  const int size = problem.getInt("population_size");
  if (size < 0) throw std::invalid_argument("vessik: population_size must not be negative (0 = standard size)");
  return size;
}

}  // namespace

// Standard CMA-ES. A converged run is followed by a fresh run from a random
// point in the box with twice the population (the usual IPOP restart, which
// trades speed for a wider view on multimodal landscapes), until the budget
// is spent.
void runCmaes(Problem& problem) {
  CmaEvolutionStrategy::Options options;
  options.lambda = populationSetting(problem);
  if (options.lambda == 0) options.lambda = CmaEvolutionStrategy::defaultLambda(problem.dimension());
  options.sigma0 = 0.3;
  std::vector<double> mean = firstMean(problem);
  std::string reason;
  while (!problem.exhausted()) {
    reason = CmaEvolutionStrategy(problem, options, mean).run();
    mean = problem.randomPoint();
    // A population that no longer fits into the remaining budget would only
    // sample one partial generation.
    const std::uint64_t doubled = 2 * static_cast<std::uint64_t>(options.lambda);
    if (doubled * 10 <= problem.remaining()) options.lambda = static_cast<int>(doubled);
  }
  problem.setMessage("Evaluation limit reached (last run: " + reason + ")");
}

// Active CMA-ES with BIPOP restarts: after the first run, each restart is
// either a large-population run (population doubled each time, initial step
// as configured) or, while the small runs have used less budget than the
// large ones, a small-population run with a random population between the
// default and half the current large one and a step reduced by up to 100x.
// max_restarts bounds the number of large-population restarts (the
// interleaved small runs only balance their budget against those);
// max_iterations bounds the generations of each run.
void runBipopAcmaes(Problem& problem) {
  const int maxRestarts = problem.getInt("max_restarts");
  const int maxIterations = problem.getInt("max_iterations");
  const double initialStep = problem.getDouble("initial_step");
  if (maxRestarts < 0) throw std::invalid_argument("vessik: max_restarts must not be negative");
  if (maxIterations < 0) throw std::invalid_argument("vessik: max_iterations must not be negative (0 = no limit)");
  if (!(initialStep > 0) || !std::isfinite(initialStep))
    throw std::invalid_argument("vessik: initial_step must be a positive fraction of the bound range");
  const int configured = populationSetting(problem);
  const int defaultLambda = configured > 0 ? configured : CmaEvolutionStrategy::defaultLambda(problem.dimension());

  CmaEvolutionStrategy::Options options;
  options.active = true;
  options.maxGenerations = maxIterations;
  options.lambda = defaultLambda;
  options.sigma0 = initialStep;

  std::uint64_t largeBudget = 0, smallBudget = 0;
  int largeLambda = defaultLambda;
  std::vector<double> mean = firstMean(problem);
  std::string reason;
  int largeRestarts = 0;
  for (int run = 0; !problem.exhausted(); ++run) {
    bool large = true;
    if (run > 0) {
      large = smallBudget >= largeBudget;
      if (large && largeRestarts == maxRestarts) break;
      if (large) {
        ++largeRestarts;
        largeLambda *= 2;
        options.lambda = largeLambda;
        options.sigma0 = initialStep;
      } else {
        const double u = problem.uniform();
        options.lambda = std::max(
            2, static_cast<int>(std::floor(defaultLambda * std::pow(0.5 * largeLambda / defaultLambda, u * u))));
        options.sigma0 = initialStep * std::pow(10.0, -2.0 * problem.uniform());
      }
      mean = problem.randomPoint();
    }
    const std::uint64_t before = problem.evaluations();
    reason = CmaEvolutionStrategy(problem, options, mean).run();
    (large ? largeBudget : smallBudget) += problem.evaluations() - before;
  }
  if (problem.exhausted())
    problem.setMessage("Evaluation limit reached (last run: " + reason + ")");
  else
    problem.setMessage("Restart limit reached (last run: " + reason + ")");
}

}  // namespace vessik

/*
 * Runs generations of LSHADE-style differential evolution on the shared Problem. Each member draws
 * a memory slot, samples F and CR from it and gets a trial by current-to-pbest mutation and
 * binomial crossover. Selection returns per-member improvements, which feed the memory. The
 * population then shrinks to the size for the share of this run's budget already spent, and the
 * archive capacity follows.
 */
#include "platform/vessik/ShadeRun.h"

#include <cmath>

namespace vessik {

ShadeRun::ShadeRun(Problem& problem, const Options& options)
    : problem_(problem),
      options_(options),
      population_(problem, static_cast<std::size_t>(std::lround(options.archiveRate * options.initialSize))),
      memory_(options.memorySize, 0.5, 0.5) {}

ShadeRun::End ShadeRun::run(std::vector<std::vector<double>> initialPoints) {
  if (initialPoints.size() > options_.initialSize) initialPoints.resize(options_.initialSize);
  const std::uint64_t start = problem_.evaluations();
  // The run's budget counts from the evaluations already spent, so several runs on one Problem
  // each get their own span.
  const std::uint64_t stop = start + options_.budget;
  population_.reset(std::move(initialPoints));
  const double relTol = problem_.relativeTolerance();

  while (!problem_.exhausted() && problem_.evaluations() < stop) {
    const std::size_t np = population_.size();
    std::vector<std::vector<double>> trials(np);
    // F and CR are kept per member so that, after selection, each success is paired with the
    // parameters that produced it.
    std::vector<double> F(np), CR(np);
    for (std::size_t i = 0; i < np; ++i) {
      const std::size_t slot = memory_.randomSlot(problem_);
      F[i] = memory_.sampleF(problem_, slot);
      CR[i] = memory_.sampleCR(problem_, slot);
      trials[i] = population_.binomialCrossover(population_.point(i), population_.currentToPbest(i, F[i], options_.pBest),
                                                CR[i]);
    }
    const std::vector<double> improvement = population_.select(trials);
    problem_.nextIteration();
    // Only a positive improvement counts as a success, and its size becomes the weight.
    for (std::size_t i = 0; i < np; ++i)
      if (improvement[i] > 0) memory_.recordSuccess(F[i], CR[i], improvement[i]);
    memory_.endGeneration();

    // The size comes from the evaluations spent in this run only, not those of earlier runs on the
    // same Problem.
    const std::size_t size = linearPopulationSize(options_.initialSize, options_.minimumSize,
                                                  problem_.evaluations() - start, options_.budget);
    population_.shrink(size);
    population_.setArchiveCapacity(static_cast<std::size_t>(std::lround(options_.archiveRate * population_.size())));

    // Exhaustion is checked before convergence, so a run that spent the budget reports Budget.
    if (problem_.exhausted()) break;
    if (relTol > 0 && population_.converged(relTol)) return End::Tolerance;
    if (population_.converged(kCollapsedSpread)) return End::Collapsed;
  }
  return End::Budget;
}

}  // namespace vessik

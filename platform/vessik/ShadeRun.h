#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vessik/DePopulation.h"
#include "platform/vessik/Problem.h"
#include "platform/vessik/SuccessHistoryMemory.h"

namespace vessik {

// One run of success-history adaptive differential evolution with linear
// population size reduction (the LSHADE scheme): current-to-pbest/1 mutation
// with an archive, binomial crossover, F and CR drawn from a
// SuccessHistoryMemory, and a population that shrinks linearly from
// initialSize to minimumSize as the run's budget is used. LSHADE runs it
// with restarts, ARRDE builds its phases from it.
class ShadeRun {
public:
  struct Options {
    std::size_t initialSize = 0;
    std::size_t minimumSize = 4;
    std::uint64_t budget = 0;  // evaluations the size reduction spans; the run stops there
    std::size_t memorySize = 6;
    double archiveRate = 2.6;  // archive capacity per population member
    double pBest = 0.11;       // fraction of the population pbest is drawn from
  };
  enum class End { Budget, Collapsed, Tolerance };

  ShadeRun(Problem& problem, const Options& options);

  // Evaluates the initial points (at most initialSize of them are used) and
  // runs generations until the budget of the run (or of the problem) is
  // spent, the population has collapsed, or the problem's relative tolerance
  // is met.
  End run(std::vector<std::vector<double>> initialPoints);

  const DePopulation& population() const { return population_; }

private:
  Problem& problem_;
  Options options_;
  DePopulation population_;
  SuccessHistoryMemory memory_;
};

}  // namespace vessik

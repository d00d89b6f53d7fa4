#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vessik/Problem.h"

namespace vessik {

// ARRDE: adaptive restart-refine differential evolution, the default first
// stage of a fit. It is meant to be used without tuning, on budgets from a
// few thousand evaluations (a fit stage) to 10^4 per variable, and to hand
// on a point that a gradient method can polish.
//
// Engine. Every phase is a ShadeRun: current-to-pbest/1/bin with archive,
// F and CR from a success-history memory, population shrinking linearly to
// 4 over the phase's budget, so each phase ends converged.
//
// Phases.
//  1. Exploration runs. The first starts from the caller's start points
//     plus a Latin-hypercube sample of N0 = min(18 n, budget / 200) points
//     (at least 10, or population_size when set; the budget bound leaves
//     some 400 generations, which small fit budgets need far more than a
//     wide first population) and is given all of the
//     budget except a final reserve (below). A run that collapses early
//     (converged on one point long before its budget is spent: typically a
//     local minimum of a multimodal function) is followed by a new
//     exploration run over the remaining budget, with a population twice
//     as large (capped at 4 N0) because the last one was evidently too small
//     to see the global structure; each run's best point is kept as an
//     elite.
//  2. Refinement. The last 10% of the budget (or whatever is left when the
//     exploration ends early) goes to a run started around the elites:
//     the best elites themselves plus Gaussian samples around the best point,
//     with a spread per coordinate taken from the elites' own spread (small
//     when the runs agree, wider when they found different basins) and
//     bounded to [1e-6, 0.1] of the box. When that run collapses with
//     budget left, refinement is repeated around the (possibly new) best
//     with a spread that shrinks ten-fold each time, so the whole budget is
//     used and the final point is polished to the precision the budget
//     allows.
//
// With a positive relative tolerance the method stops as soon as a phase's
// population has converged within it.
class Arrde {
public:
  explicit Arrde(Problem& problem);
  void run();

private:
  // Start points of a refinement run of `size` points with the given spread.
  std::vector<std::vector<double>> refinementPoints(std::size_t size, const std::vector<double>& spread);
  // Per-coordinate spread of the elites (half their standard deviation),
  // bounded to the refinement range.
  std::vector<double> eliteSpread() const;

  Problem& problem_;
  std::vector<std::vector<double>> elites_;
  std::vector<double> eliteValues_;
};

}  // namespace vessik

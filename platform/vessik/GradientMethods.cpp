/*
 * Entry points for the two quasi-Newton algorithms. Each picks a start point and stops with a
 * message when that point's value is not finite. Otherwise it runs one limited-memory BFGS
 * minimisation in the chosen mode, with iteration counting on, and hands the solver's message to
 * the problem.
 */
#include <cmath>
#include <limits>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/LimitedMemoryBfgs.h"
#include "platform/vessik/StartSelection.h"

namespace vessik {

namespace {

void runQuasiNewton(Problem& problem, LimitedMemoryBfgs::Mode mode) {
  const LimitedMemoryBfgs::Options options = LimitedMemoryBfgs::optionsFrom(problem);
  double f0 = 0;
  const std::vector<double> start = selectStart(problem, f0);
  if (!std::isfinite(f0)) {
    problem.setMessage(problem.exhausted() ? "Evaluation limit reached before a finite value was found"
                                           : "No start point with a finite objective value was found");
    return;
  }
  LimitedMemoryBfgs solver(problem, mode, options);
  const Eigen::VectorXd x0 = Eigen::Map<const Eigen::VectorXd>(start.data(), static_cast<Eigen::Index>(start.size()));
  const LimitedMemoryBfgs::Outcome outcome =
      solver.minimize(x0, f0, std::numeric_limits<std::uint64_t>::max(), true);
  problem.setMessage(outcome.message);
}

}  // namespace

void runLbfgsb(Problem& problem) { runQuasiNewton(problem, LimitedMemoryBfgs::Mode::Boxed); }

void runLbfgs(Problem& problem) { runQuasiNewton(problem, LimitedMemoryBfgs::Mode::Unconstrained); }

}  // namespace vessik

/*
 * Implements selectStart with one scoring lambda that keeps the strictly lowest value, so on equal
 * values the earlier point wins.
 */
#include "platform/vessik/StartSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vessik {

std::vector<double> selectStart(Problem& problem, double& value) {
  value = std::numeric_limits<double>::infinity();
  std::vector<double> best;
  auto consider = [&](const std::vector<std::vector<double>>& points) {
    const std::vector<double> values = problem.evaluate(points);
    for (std::size_t k = 0; k < points.size(); ++k)
      if (values[k] < value) {
        value = values[k];
        best = points[k];
      }
  };
  if (!problem.startPoints().empty()) {
    consider(problem.startPoints());
    if (std::isfinite(value)) return best;
    // The first start point is kept as a fallback, so a caller's start point beats an unscored
    // random one.
    best = problem.startPoints().front();
  }
  // At least one evaluation may be spent, e.g. a limit of 50 allows 5 and a limit of 5 allows 1.
  const std::uint64_t spendable = std::max<std::uint64_t>(problem.maxEvaluations() / 10, 1);
  const std::uint64_t stopAt = problem.evaluations() + spendable;
  // The batch has dimension + 1 points, at most 16, e.g. 4 points in 3 dimensions.
  const std::size_t batch = std::min<std::size_t>(problem.dimension() + 1, 16);
  while (!std::isfinite(value) && !problem.exhausted() && problem.evaluations() < stopAt) {
    std::vector<std::vector<double>> points(batch);
    for (auto& p : points) p = problem.randomPoint();
    consider(points);
  }
  // Returned unscored, with value still +infinity.
  if (best.empty()) best = problem.randomPoint();
  return best;
}

}  // namespace vessik

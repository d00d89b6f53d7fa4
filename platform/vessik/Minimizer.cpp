#include "platform/vessik/Minimizer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/Problem.h"

namespace vessik {

Minimizer::Minimizer(PopulationObjective objective, std::vector<std::pair<double, double>> bounds,
                     std::vector<std::vector<double>> startPoints, void* data, ResultCallback callback,
                     std::string algorithm, double relativeTolerance, std::uint64_t maxEvaluations, int seed,
                     Settings settings)
    : objective_(std::move(objective)),
      bounds_(std::move(bounds)),
      startPoints_(std::move(startPoints)),
      data_(data),
      callback_(std::move(callback)),
      algorithm_(std::move(algorithm)),
      relativeTolerance_(relativeTolerance),
      maxEvaluations_(maxEvaluations),
      seed_(seed),
      settings_(std::move(settings)) {}

VessikResult Minimizer::optimize() {
  // The name is checked first so that a typo is reported as such, even for a
  // run that would not evaluate anything.
  const Settings defaults = DefaultSettings().getDefaultSettings(algorithm_);
  const AlgorithmEntry* entry = findAlgorithm(algorithm_);
  if (entry == nullptr || entry->run == nullptr)
    throw std::invalid_argument("vessik: algorithm '" + algorithm_ + "' is not available in this build");

  Problem problem(objective_, data_, callback_, bounds_, startPoints_, algorithm_, defaults, settings_,
                  relativeTolerance_, maxEvaluations_, seed_);
  problem.setStopCheck(stopCheck_);

  if (problem.exhausted()) {
    problem.setMessage("Evaluation limit is zero; nothing was evaluated");
  } else if (problem.dimension() == 0) {
    // Nothing to vary: the only candidate is the empty point.
    problem.evaluateOne({});
    problem.setMessage("No variables to optimise");
  } else {
    entry->run(problem);
  }

  VessikResult result;
  result.nfev = problem.evaluations();
  result.nit = problem.iterations();
  if (!problem.bestPoint().empty() || (problem.dimension() == 0 && std::isfinite(problem.bestValue()))) {
    result.xbest = problem.bestPoint();
    result.fbest = problem.bestValue();
    result.success = true;
  } else {
    // No finite value was seen: report the first start point (or the middle
    // of the sampling box) with the worst value.
    if (!problem.startPoints().empty()) {
      result.xbest = problem.startPoints().front();
    } else {
      result.xbest.resize(problem.dimension());
      for (std::size_t i = 0; i < problem.dimension(); ++i)
        result.xbest[i] = 0.5 * (problem.samplingLower()[i] + problem.samplingUpper()[i]);
    }
    result.fbest = std::numeric_limits<double>::infinity();
    result.success = false;
  }
  if (!problem.message().empty())
    result.message = problem.message();
  else
    result.message = problem.exhausted() ? "Evaluation limit reached" : "Finished";
  if (!result.success && problem.evaluations() > 0) result.message += " (no finite objective value found)";
  return result;
}

void checkSettings(const std::string& algorithm, const Settings& settings) {
  // Every algorithm checks its settings before its first evaluation; a flat
  // objective on a unit interval then ends the run within the small budget.
  const PopulationObjective flat = [](const std::vector<std::vector<double>>& rows, void*) {
    return std::vector<double>(rows.size(), 0.0);
  };
  constexpr std::uint64_t budget = 1;
  Minimizer(flat, {{0.0, 1.0}}, {}, nullptr, {}, algorithm, 0.0, budget, 1, settings).optimize();
}

}  // namespace vessik

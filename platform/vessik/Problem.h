#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/vessik/DefaultSettings.h"
#include "platform/vessik/Minimizer.h"
#include "platform/vessik/VessikResult.h"

namespace vessik {

// Everything an algorithm may touch during one run: the box, the start
// points, the evaluation budget, the best point so far, the random source and
// the settings. Each run owns its own Problem, so algorithms need no locking
// and must keep no state outside it (no statics, no globals).
//
// Contract for algorithm code (see Algorithms.h for the signature):
// - Evaluate only through evaluate()/evaluateColumns(). Each call is ONE call
//   of the user's objective with the whole population, so hand over a full
//   generation / gradient stencil / simplex at once rather than row by row.
// - The budget is enforced here: rows past the remaining budget are not
//   evaluated and come back as +infinity. An algorithm must therefore check
//   exhausted() after every evaluation and return promptly once it is true;
//   it must not treat the +infinity of unevaluated rows as information.
// - Values come back with NaN already mapped to +infinity; comparisons with
//   < are therefore safe.
// - The best point and value are tracked here on every evaluation; algorithms
//   need not report them. The result record is built from this object after
//   the algorithm returns.
// - Call nextIteration() once per iteration / generation; it feeds the
//   iteration counter of the result.
// - Candidates must be brought into the box with repair() (the configured
//   bound strategy) or clip() before they are evaluated. Gradient methods that
//   keep their own feasibility (projection) may use clip() directly.
// - Settings are read with getInt/getDouble/getBool/getString: a key the
//   caller set wins, otherwise the algorithm's default applies. Kinds were
//   checked when the Problem was built, so these only throw for a key that
//   neither the caller nor the defaults hold.
// - relativeTolerance() 0 means "no tolerance stop": the algorithm spends the
//   budget (restarting where that makes sense) or ends on its own settings
//   (e.g. max_iterations, max_restarts, a converged gradient method).
//   reachedTolerance() applies the tolerance to two values.
// - setMessage() records why the algorithm ended; the default message is
//   "Evaluation limit reached" when the budget is spent and "Finished"
//   otherwise.
class Problem {
public:
  enum class BoundStrategy { ReflectRandom, Random, Periodic, Clip, Reflect, None };

  // Validates everything (throws std::invalid_argument with a clear message):
  // bounds ordered and not NaN, start points of the right length, setting
  // kinds matching the defaults (an int is accepted where a double is
  // expected), a known bound strategy and a non-negative tolerance.
  // Start points are copied and brought inside the box: by the bound
  // strategy, or by clipping when the strategy is "none"; NaN coordinates are
  // replaced by random values from the box.
  // fallbackBoundStrategy applies when neither the settings nor the defaults
  // name a "bound_strategy" (L-BFGS, whose defaults carry none, therefore
  // projects trial points onto the box unless told otherwise).
  Problem(PopulationObjective objective, void* data, ResultCallback callback,
          const std::vector<std::pair<double, double>>& bounds,
          const std::vector<std::vector<double>>& startPoints, std::string algorithm, Settings defaults,
          Settings settings, double relativeTolerance, std::uint64_t maxEvaluations, int seed,
          const std::string& fallbackBoundStrategy = "clip");

  // --- the box -----------------------------------------------------------
  std::size_t dimension() const { return lower_.size(); }
  const std::vector<double>& lower() const { return lower_; }
  const std::vector<double>& upper() const { return upper_; }
  // The box as the search sees it: the bounds, except that a box too wide
  // for its width to be a double (bounds of -1e308 and 1e308) counts as
  // unbounded on both sides. Sampling in such a box, or scaling by it, would
  // leave no digits for the values inside; the bounds themselves still hold.
  const std::vector<double>& searchLower() const { return searchLower_; }
  const std::vector<double>& searchUpper() const { return searchUpper_; }
  // A finite box for sampling: equals the search box where it is finite and
  // stands in a finite interval for an infinite side.
  const std::vector<double>& samplingLower() const { return samplingLower_; }
  const std::vector<double>& samplingUpper() const { return samplingUpper_; }
  // samplingUpper - samplingLower per coordinate.
  Eigen::VectorXd samplingRange() const;
  // Start points after repair; may be empty when the caller gave none.
  const std::vector<std::vector<double>>& startPoints() const { return startPoints_; }
  // Uniform random point in the sampling box.
  std::vector<double> randomPoint();
  bool inside(const std::vector<double>& x) const;

  // --- bound handling ----------------------------------------------------
  BoundStrategy boundStrategy() const { return boundStrategy_; }
  // Brings every coordinate of x into the box with the configured strategy
  // (nothing changes for "none", except that NaN coordinates are redrawn).
  void repair(std::vector<double>& x);
  void repair(Eigen::Ref<Eigen::VectorXd> x);
  // Projection onto the box, whatever the strategy.
  void clip(std::vector<double>& x) const;
  void clip(Eigen::Ref<Eigen::VectorXd> x) const;

  // --- evaluation --------------------------------------------------------
  // One objective call with the rows that fit into the remaining budget;
  // returns one value per row (+infinity for rows past the budget).
  std::vector<double> evaluate(const std::vector<std::vector<double>>& population);
  // Same, with one candidate per column.
  Eigen::VectorXd evaluateColumns(const Eigen::MatrixXd& population);
  // Single candidate (+infinity when the budget is spent).
  double evaluateOne(const std::vector<double>& x);

  std::uint64_t evaluations() const { return evaluations_; }
  std::uint64_t maxEvaluations() const { return maxEvaluations_; }
  std::uint64_t remaining() const { return maxEvaluations_ - evaluations_; }
  bool exhausted() const { return evaluations_ >= maxEvaluations_; }

  // Best point of the run so far (empty and +infinity before any finite
  // value was seen).
  const std::vector<double>& bestPoint() const { return bestPoint_; }
  double bestValue() const { return bestValue_; }

  // --- iterations, tolerance, status -------------------------------------
  void nextIteration() { ++iterations_; }
  std::uint64_t iterations() const { return iterations_; }
  double relativeTolerance() const { return relativeTolerance_; }
  // True when a positive tolerance is set and |a - b| is within it, relative
  // to the larger magnitude (absolute near zero).
  bool reachedTolerance(double a, double b) const;
  void setMessage(std::string message) { message_ = std::move(message); }
  // Whether the caller asked the run to end (see StopCheck); an algorithm
  // asks this where it may work long without evaluating.
  bool stopRequested() const { return stopCheck_ && stopCheck_(); }
  void setStopCheck(StopCheck check) { stopCheck_ = std::move(check); }
  const std::string& message() const { return message_; }

  // --- random numbers ----------------------------------------------------
  std::mt19937_64& rng() { return rng_; }
  double uniform();                   // [0, 1)
  double uniform(double a, double b); // [a, b)
  double normal();                    // standard normal
  double cauchy(double location, double scale);
  std::size_t randomIndex(std::size_t n);  // uniform in [0, n)

  // --- settings ----------------------------------------------------------
  const std::string& algorithm() const { return algorithm_; }
  int getInt(const std::string& key) const;
  double getDouble(const std::string& key) const;
  bool getBool(const std::string& key) const;
  std::string getString(const std::string& key) const;
  bool hasSetting(const std::string& key) const;

private:
  const SettingValue& lookup(const std::string& key) const;
  double repairCoordinate(double value, std::size_t i);
  double strategyValue(double value, std::size_t i);
  void notifyImprovement();

  PopulationObjective objective_;
  void* data_;
  ResultCallback callback_;
  std::vector<double> lower_, upper_, searchLower_, searchUpper_, samplingLower_, samplingUpper_;
  std::vector<std::vector<double>> startPoints_;
  std::string algorithm_;
  Settings defaults_;
  Settings settings_;
  BoundStrategy boundStrategy_ = BoundStrategy::Clip;
  double relativeTolerance_;
  std::uint64_t maxEvaluations_;
  std::uint64_t evaluations_ = 0;
  std::uint64_t iterations_ = 0;
  std::vector<double> bestPoint_;
  double bestValue_;
  std::string message_;
  StopCheck stopCheck_;
  std::mt19937_64 rng_;
  std::normal_distribution<double> normal_{0.0, 1.0};
};

}  // namespace vessik

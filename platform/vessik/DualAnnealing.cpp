#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/vessik/Algorithms.h"
#include "platform/vessik/FiniteDifferenceGradient.h"
#include "platform/vessik/LimitedMemoryBfgs.h"
#include "platform/vessik/StartSelection.h"

// Dual annealing: generalized simulated annealing (Tsallis statistics) with
// an optional gradient-based local search.
//
// Visiting: steps follow the distorted Cauchy-Lorentz distribution of
// parameter visit_par at the visiting temperature
//   T(t) = initial_temp (2^(q_v-1) - 1) / ((1+t)^(q_v-1) - 1),
// drawn per coordinate and scaled by the box width relative to a reference
// width of 10 (so that such a box behaves like the classical unscaled form
// while other boxes keep the same relative behaviour). Trial points leave the
// box only to be brought back by the bound strategy ("periodic" by default,
// the usual wrap-around of this method).
//
// One iteration proposes 2n moves from the chain's state: n moves of all
// coordinates, then one move per single coordinate, all scored in one call
// and then accepted in order by the generalized Metropolis rule of parameter
// acceptance_par at temperature T(t)/t: downhill always, uphill with
// probability [1 - (1 - q_a) dE t / T]^(1/(1 - q_a)) (0 when the bracket is
// not positive). Once T falls below initial_temp * restart_temp_ratio the
// schedule restarts from a random point. When the budget cannot pay for one
// such cycle, t advances in larger steps so that it still completes.
//
// With use_local_search, every new best point of the chain (and the start)
// is polished by L-BFGS-B with finite-difference gradients per
// N_points_derivative and func_noise_ratio, spending at most a twentieth of
// the budget per search.
//
// The run spends the whole budget unless a relative tolerance is set; then
// it ends after an annealing cycle that improved the best value by no more
// than that tolerance.

namespace vessik {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sampler of the visiting distribution; the temperature-independent factors
// are computed once.
class VisitingDistribution {
public:
  explicit VisitingDistribution(double qv) : qv_(qv) {
    factor2_ = std::exp((4 - qv) * std::log(qv - 1));
    factor3_ = std::exp((2 - qv) * std::log(2.0) / (qv - 1));
    const double factor5 = 1 / (qv - 1) - 0.5;
    const double d1 = 2 - factor5;
    factor6_ = kPi * (1 - factor5) / std::sin(kPi * (1 - factor5)) / std::exp(std::lgamma(d1));
  }

  // Step scale for temperature T.
  double sigma(double temperature) const {
    const double factor1 = std::exp(std::log(temperature) / (qv_ - 1));
    const double factor4 = std::sqrt(kPi) * factor1 * factor2_ / (factor3_ * (3 - qv_));
    return std::exp(-(qv_ - 1) * std::log(factor6_ / factor4) / (3 - qv_));
  }

  double draw(Problem& problem, double sigmaX) const {
    const double x = sigmaX * problem.normal();
    const double y = problem.normal();
    const double den = std::exp((qv_ - 1) * std::log(std::abs(y)) / (3 - qv_));
    double v = x / den;
    // Extreme tails only wrap around the box many times; cap them.
    constexpr double kTail = 1e8;
    if (!(std::abs(v) <= kTail)) v = std::copysign(kTail * problem.uniform(), std::isnan(v) ? 1.0 : v);
    return v;
  }

private:
  double qv_, factor2_, factor3_, factor6_;
};

}  // namespace

void runDualAnnealing(Problem& problem) {
  const double qa = problem.getDouble("acceptance_par");
  const double qv = problem.getDouble("visit_par");
  const double initialTemp = problem.getDouble("initial_temp");
  const double restartRatio = problem.getDouble("restart_temp_ratio");
  const bool localSearch = problem.getBool("use_local_search");
  if (!(qv > 1 && qv < 3)) throw std::invalid_argument("vessik: visit_par of DA must lie in (1, 3)");
  if (!(qa < 1)) throw std::invalid_argument("vessik: acceptance_par of DA must be below 1");
  if (!(initialTemp > 0) || !std::isfinite(initialTemp))
    throw std::invalid_argument("vessik: initial_temp of DA must be a positive number");
  if (!(restartRatio > 0 && restartRatio < 1))
    throw std::invalid_argument("vessik: restart_temp_ratio of DA must lie in (0, 1)");

  LimitedMemoryBfgs::Options localOptions;
  localOptions.noiseRatio = problem.getDouble("func_noise_ratio");
  localOptions.derivativePoints = problem.getInt("N_points_derivative");
  FiniteDifferenceGradient::checkSettings(localOptions.derivativePoints, localOptions.noiseRatio);
  LimitedMemoryBfgs local(problem, LimitedMemoryBfgs::Mode::Boxed, localOptions);
  const std::uint64_t localCap = std::max<std::uint64_t>(problem.maxEvaluations() / 20, 1);

  const std::size_t n = problem.dimension();
  const Eigen::VectorXd range = problem.samplingRange();
  const VisitingDistribution visiting(qv);
  const double tempFactor = std::pow(2.0, qv - 1) - 1;

  double fCurrent = 0;
  std::vector<double> current = selectStart(problem, fCurrent);
  double chainBest = fCurrent;

  auto polish = [&](std::vector<double>& x, double& f) {
    if (!localSearch || problem.exhausted() || !std::isfinite(f)) return;
    const Eigen::VectorXd x0 = Eigen::Map<const Eigen::VectorXd>(x.data(), static_cast<Eigen::Index>(n));
    LimitedMemoryBfgs::Outcome out = local.minimize(x0, f, localCap, false);
    if (out.f < f) {
      x.assign(out.x.data(), out.x.data() + out.x.size());
      f = out.f;
    }
  };
  polish(current, fCurrent);
  chainBest = fCurrent;

  // A budget too small for one full cycle would leave the search hot, i.e.
  // a random search; then the schedule advances faster so that the one
  // cycle the budget allows still ends cold.
  const double cycleLength = std::pow(1 + tempFactor / restartRatio, 1 / (qv - 1)) - 1;
  const double affordable = static_cast<double>(problem.remaining()) / static_cast<double>(2 * n);
  const double timeScale = affordable < cycleLength ? cycleLength / std::max(affordable, 1.0) : 1.0;
  double bestAtCycleStart = problem.bestValue();
  std::uint64_t step = 0;  // time of the annealing schedule since the last restart
  std::vector<std::vector<double>> moves(2 * n);
  while (!problem.exhausted()) {
    ++step;
    const double s = static_cast<double>(step) * timeScale;
    const double temperature = initialTemp * tempFactor / (std::exp((qv - 1) * std::log(s + 1)) - 1);
    if (temperature < initialTemp * restartRatio || !std::isfinite(fCurrent)) {
      // With a tolerance set, a whole annealing cycle that no longer moves
      // the best value ends the run.
      if (temperature < initialTemp * restartRatio) {
        if (problem.reachedTolerance(bestAtCycleStart, problem.bestValue())) {
          problem.setMessage("Converged: an annealing cycle brought no improvement beyond the tolerance");
          return;
        }
        bestAtCycleStart = problem.bestValue();
      }
      step = 0;
      current = problem.randomPoint();
      fCurrent = problem.evaluateOne(current);
      problem.nextIteration();
      continue;
    }
    const double sigmaX = visiting.sigma(temperature);
    for (std::size_t k = 0; k < 2 * n; ++k) {
      std::vector<double>& x = moves[k];
      x = current;
      if (k < n) {
        for (std::size_t i = 0; i < n; ++i)
          x[i] += visiting.draw(problem, sigmaX) * range[static_cast<Eigen::Index>(i)] / 10.0;
      } else {
        const std::size_t i = k - n;
        x[i] += visiting.draw(problem, sigmaX) * range[static_cast<Eigen::Index>(i)] / 10.0;
      }
      problem.repair(x);
    }
    const std::vector<double> values = problem.evaluate(moves);
    problem.nextIteration();
    bool newBest = false;
    const double acceptanceTemp = temperature / s;
    // Rows the budget did not pay for come back as +infinity and are never
    // accepted.
    for (std::size_t k = 0; k < moves.size(); ++k) {
      const double f = values[k];
      bool accept = f < fCurrent;
      if (!accept && std::isfinite(f)) {
        const double bracket = 1 - (1 - qa) * (f - fCurrent) / acceptanceTemp;
        if (bracket > 0) accept = problem.uniform() <= std::exp(std::log(bracket) / (1 - qa));
      }
      if (accept) {
        current = moves[k];
        fCurrent = f;
        if (f < chainBest) {
          chainBest = f;
          newBest = true;
        }
      }
    }
    if (newBest) {
      polish(current, fCurrent);
      chainBest = std::min(chainBest, fCurrent);
    }
  }
  problem.setMessage("Evaluation limit reached");
}

}  // namespace vessik

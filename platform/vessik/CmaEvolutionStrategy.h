#pragma once

#include <Eigen/Dense>

#include <string>

#include "platform/vessik/Problem.h"

namespace vessik {

// One run of the (mu/mu_w, lambda) covariance matrix adaptation evolution
// strategy, optionally with active covariance update (negative recombination
// weights for the worse half, scaled so that C stays positive definite).
//
// The strategy works in coordinates normalised to the box (the unit cube),
// so one sigma fits all variables. Samples are brought into the box by the
// bound strategy and the repaired points drive the update. Each generation
// is one objective call.
//
// A run ends on the usual stopping rules: generation limit, sigma * sqrt(C)
// below 1e-12 on every axis (TolX), best values of recent generations and
// the current generation within the function tolerance (TolFun:
// 1e-12 * max(1, |f|) plus the problem's relative tolerance times |f|), a
// condition number of C above 1e14, a step that no longer changes the mean,
// a best value that stopped improving, or ten generations without a finite
// value. The caller decides whether to restart.
class CmaEvolutionStrategy {
public:
  struct Options {
    int lambda = 0;          // 0: 4 + floor(3 ln n)
    double sigma0 = 0.3;     // relative to the box
    bool active = false;
    int maxGenerations = 0;  // 0: no limit
  };

  // Standard population size for n variables.
  static int defaultLambda(std::size_t n);

  CmaEvolutionStrategy(Problem& problem, const Options& options, const std::vector<double>& mean);

  // Runs until a stopping rule holds; returns the reason.
  std::string run();

private:
  Problem& problem_;
  Options options_;
  Eigen::VectorXd lower_, scale_;
  Eigen::VectorXd mean_;  // normalised
};

}  // namespace vessik

#pragma once

#include <Eigen/Dense>

#include <functional>

#include "platform/vessik/GradientOracle.h"

namespace vessik {

// Line search for the strong Wolfe conditions (bracketing, then zooming with
// safeguarded quadratic/cubic interpolation) along x + a d, a in (0, maxStep].
//
// The first trial pays for value and gradient in one objective call because
// quasi-Newton steps are usually accepted at once (unless the caller says the
// step is a guess); later trials first pay for the value alone and only buy
// the gradient when the sufficient-decrease test has passed. toFeasible maps a trial point into the box (projection or the
// bound strategy); the search evaluates the mapped point.
class WolfeLineSearch {
public:
  struct Outcome {
    bool accepted = false;   // a step with sufficient decrease was found
    bool outOfBudget = false;
    double step = 0;
    double f = 0;
    Eigen::VectorXd x;
    Eigen::VectorXd g;
  };

  WolfeLineSearch(GradientOracle& gradient, double c1, double c2, int maxTrials,
                  std::function<void(Eigen::VectorXd&)> toFeasible);

  // likelyAccepted: the initial step comes from a trusted model, so its
  // gradient is bought together with its value. A guessed step (first
  // iteration, fresh memory) probes the value alone first.
  Outcome search(const Eigen::VectorXd& x, double f0, const Eigen::VectorXd& g0, const Eigen::VectorXd& d,
                 double initialStep, double maxStep, bool likelyAccepted = true);

private:
  struct Trial {
    double a = 0, f = 0, slope = 0;
    bool hasSlope = false;
    Eigen::VectorXd x, g;
  };

  GradientOracle& gradient_;
  double c1_, c2_;
  int maxTrials_;
  std::function<void(Eigen::VectorXd&)> toFeasible_;
};

}  // namespace vessik

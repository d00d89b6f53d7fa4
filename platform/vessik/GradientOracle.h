#pragma once

#include <Eigen/Dense>

namespace vessik {

// Values and gradients as a line search needs them. Each method returns
// false, leaving its outputs untouched, when the budget cannot pay for it.
class GradientOracle {
public:
  virtual ~GradientOracle() = default;
  // f(x) and its gradient, in one objective call.
  virtual bool valueAndGradient(const Eigen::VectorXd& x, double& f, Eigen::VectorXd& g) = 0;
  // Gradient at x whose value f is known.
  virtual bool gradient(const Eigen::VectorXd& x, double f, Eigen::VectorXd& g) = 0;
  virtual bool value(const Eigen::VectorXd& x, double& f) = 0;
};

}  // namespace vessik

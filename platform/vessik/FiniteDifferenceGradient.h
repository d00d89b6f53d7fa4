#pragma once

#include <Eigen/Dense>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/vessik/GradientOracle.h"
#include "platform/vessik/Problem.h"

namespace vessik {

// Gradients by finite differences, each one a single population call unless
// its rows exceed maxChunkValues values.
//
// Stencils: 2 points = forward differences (n extra rows), 3 points = central
// differences (2n rows), 5 points = fourth-order central differences (4n
// rows). A coordinate too close to a bound for the symmetric stencil uses the
// one-sided forward or backward difference pointing into the box, so no row
// ever leaves the box; a coordinate whose bounds coincide has derivative 0.
//
// Step sizes follow the usual error balance for a function whose values carry
// a relative noise of noiseRatio: h = noiseRatio^(1/2) * scale for forward
// and noiseRatio^(1/3) * scale for central differences (noiseRatio^(1/5) for
// the five-point stencil), where the scale of a variable is |x| kept between
// a hundredth of its box width and the box width. refine() shrinks the steps
// tenfold, down to what double precision supports, for the phase where a
// method stalls on the truncation error of the stencil.
class FiniteDifferenceGradient : public GradientOracle {
public:
  FiniteDifferenceGradient(Problem& problem, int points, double noiseRatio);

  // Throws std::invalid_argument unless points is 2, 3 or 5 and noiseRatio a
  // non-negative number; lets callers check settings before evaluating.
  static void checkSettings(int points, double noiseRatio);

  // Rows one gradient needs (without the centre point).
  std::size_t stencilRows() const;

  // f(x) and its gradient in one objective call. Returns false (leaving f and
  // g untouched) when the remaining budget cannot pay for it.
  bool valueAndGradient(const Eigen::VectorXd& x, double& f, Eigen::VectorXd& g) override;
  // Gradient at x whose value f is known.
  bool gradient(const Eigen::VectorXd& x, double f, Eigen::VectorXd& g) override;
  // f(x) alone; false when the budget is spent.
  bool value(const Eigen::VectorXd& x, double& f) override;

  // Makes the steps smaller; false once they are at their floor.
  bool refine();

  // Caps the evaluations this object may spend, as an absolute count of the
  // problem's evaluations (for a local search that owns part of a budget).
  void setEvaluationEnd(std::uint64_t end) { evaluationEnd_ = end; }
  // Rows that may still be evaluated.
  std::uint64_t available() const;

  // Values (rows x coordinates) handed to the objective in one call at most,
  // 8 MiB of rows; a gradient of more rows goes in several calls.
  static constexpr std::size_t maxChunkValues = std::size_t{1} << 20;

private:
  bool run(const Eigen::VectorXd& x, bool withCentre, double& f, Eigen::VectorXd& g);
  double step(std::size_t i, double xi) const;

  Problem& problem_;
  int points_;
  double baseStep_;
  double floorStep_;
  std::uint64_t evaluationEnd_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace vessik

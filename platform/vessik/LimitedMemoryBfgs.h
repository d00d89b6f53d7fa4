#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <string>

#include "platform/vessik/FiniteDifferenceGradient.h"
#include "platform/vessik/GradientOracle.h"
#include "platform/vessik/Problem.h"
#include "platform/vessik/WolfeLineSearch.h"

namespace vessik {

// Limited-memory BFGS with finite-difference gradients, in two forms:
//
// Boxed (L-BFGS-B): every iterate stays in the box. Each iteration finds the
// generalized Cauchy point of the quadratic model along the projected
// steepest-descent path (compact representation B = theta I - W M W^T),
// minimises the model over the variables still free there (direct primal
// method), projects that point into the box and runs a strong-Wolfe line
// search towards it.
//
// Unconstrained (L-BFGS): the two-loop recursion gives the direction, and
// trial points leaving the box are brought back by the bound strategy.
//
// Both iterate in coordinates that map every finite box onto [0, 1], so the
// gradient tolerances below refer to those coordinates. Both stop on:
// projected gradient (inf-norm) at or below
// max(g_epsilon, g_epsilon_rel * initial projected gradient); a relative
// decrease of f at or below f_reltol (or within the problem's relative
// tolerance) once the difference steps cannot be made finer; max_iterations;
// a line search that fails even after the memory was dropped and the
// difference steps were refined; or the budget.
class LimitedMemoryBfgs {
public:
  enum class Mode { Boxed, Unconstrained };

  struct Options {
    int memory = 15;
    int maxIterations = 15000;
    double gEpsilon = 1e-8;
    double gEpsilonRel = 0.0;
    double fRelTol = 1e-8;
    int maxLinesearch = 20;
    double c1 = 1e-3;
    double c2 = 0.9;
    double noiseRatio = 1e-8;
    int derivativePoints = 3;
  };

  struct Outcome {
    Eigen::VectorXd x;
    double f = 0;
    bool converged = false;
    std::string message;
  };

  // Reads the ten gradient-method settings and checks their ranges. Problems
  // whose algorithm lacks them (a local search inside another method) take
  // the fallbacks of Options for the missing ones.
  static Options optionsFrom(const Problem& problem);

  LimitedMemoryBfgs(Problem& problem, Mode mode, Options options);

  // Minimises from x0 spending at most evaluationCap evaluations. f0 may be
  // NaN when the value at x0 is not known yet. countIterations feeds the
  // problem's iteration counter (off when run as someone else's local
  // search).
  Outcome minimize(const Eigen::VectorXd& x0, double f0, std::uint64_t evaluationCap, bool countIterations);

private:
  // The iteration itself, in the scaled coordinates of the oracle.
  // fd is the difference gradient behind the oracle, refined when the
  // iteration stalls.
  Outcome iterate(GradientOracle& oracle, FiniteDifferenceGradient& fd, WolfeLineSearch& lineSearch, const std::vector<double>& lo,
                  const std::vector<double>& hi, const Eigen::VectorXd& y0, double f0, bool countIterations);

  Problem& problem_;
  Mode mode_;
  Options options_;
};

}  // namespace vessik

/*
 * Searches along a descent direction for a step meeting the strong Wolfe conditions, mapping each
 * trial point through toFeasible. The bracketing phase multiplies the step by 2.5 until sufficient
 * decrease fails, the value rises, the slope turns non-negative or curvature holds. The zoom phase
 * then narrows [lo, hi] with safeguarded interpolation. A false return from the gradient oracle is
 * treated as a spent budget. Without an accepted step, the best sufficient-decrease point found is
 * still returned.
 */
#include "platform/vessik/WolfeLineSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vessik {

namespace {

// Minimiser of the cubic through (a, fa, da) and (b, fb, db); falls back to
// the quadratic through fa, da, fb, then to bisection, and is kept inside the
// inner 80% of [a, b] so that a zoom always makes progress.
double interpolate(double a, double fa, double da, double b, double fb, bool haveDb, double db) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  // The 10% margin on each side, e.g. [0, 1] clamps t to [0.1, 0.9], keeps every zoom step away
  // from the ends.
  const double margin = 0.1 * (hi - lo);
  double t = std::numeric_limits<double>::quiet_NaN();
  if (haveDb && std::isfinite(fb) && std::isfinite(db)) {
    const double d1 = da + db - 3 * (fa - fb) / (a - b);
    const double disc = d1 * d1 - da * db;
    // A negative discriminant means the cubic has no real minimiser, so the quadratic is tried.
    if (disc >= 0) {
      // Giving d2 the sign of b - a keeps the formula valid whichever end is larger.
      const double d2 = std::copysign(std::sqrt(disc), b - a);
      const double denom = db - da + 2 * d2;
      if (denom != 0) t = b - (b - a) * (db + d2 - d1) / denom;
    }
  }
  if (!std::isfinite(t) && std::isfinite(fb)) {
    const double h = b - a;
    // This quadratic has value fa and slope da at a and value fb at b. It has a minimum only when
    // denom > 0. Example: a=0, fa=0, da=-1, b=1, fb=0 gives denom 2 and t = 0.5.
    const double denom = 2 * (fb - fa - da * h);
    if (denom > 0) t = a - da * h * h / denom;
  }
  if (!std::isfinite(t)) t = 0.5 * (a + b);
  return std::clamp(t, lo + margin, hi - margin);
}

}  // namespace

WolfeLineSearch::WolfeLineSearch(GradientOracle& gradient, double c1, double c2, int maxTrials,
                                 std::function<void(Eigen::VectorXd&)> toFeasible)
    : gradient_(gradient), c1_(c1), c2_(c2), maxTrials_(maxTrials), toFeasible_(std::move(toFeasible)) {
  // Written as a negation so that NaN arguments are rejected too.
  if (!(c1 > 0 && c1 < c2 && c2 < 1))
    throw std::invalid_argument("vessik: the line search needs 0 < c_1 < c_2 < 1");
  if (maxTrials < 1) throw std::invalid_argument("vessik: max_linesearch must be at least 1");
}

WolfeLineSearch::Outcome WolfeLineSearch::search(const Eigen::VectorXd& x, double f0, const Eigen::VectorXd& g0,
                                                 const Eigen::VectorXd& d, double initialStep, double maxStep,
                                                 bool likelyAccepted) {
  Outcome out;
  const double slope0 = g0.dot(d);
  // Returns the default Outcome without probing when d is not a descent direction or there is no
  // room to step.
  if (!(slope0 < 0) || !(maxStep > 0)) return out;

  int trials = 0;
  auto pointAt = [&](double a) {
    Eigen::VectorXd p = x + a * d;
    // After projection the trial may lie off x + a*d, yet its slope is still measured along d.
    toFeasible_(p);
    return p;
  };
  // Evaluates the value (and, when asked, the gradient) at step a.
  auto probe = [&](double a, bool withGradient, Trial& t) -> bool {
    ++trials;
    t.a = a;
    t.x = pointAt(a);
    t.hasSlope = false;
    if (withGradient) {
      // Value and gradient are fetched together when the caller expects the first step to pass.
      if (!gradient_.valueAndGradient(t.x, t.f, t.g)) return false;
      t.slope = t.g.dot(d);
      t.hasSlope = true;
      return true;
    }
    return gradient_.value(t.x, t.f);
  };
  auto addSlope = [&](Trial& t) -> bool {
    if (t.hasSlope) return true;
    if (!gradient_.gradient(t.x, t.f, t.g)) return false;
    t.slope = t.g.dot(d);
    t.hasSlope = true;
    return true;
  };
  auto sufficient = [&](const Trial& t) { return std::isfinite(t.f) && t.f <= f0 + c1_ * t.a * slope0; };
  // The strong curvature test, since slope0 < 0: |slope| <= c2 * |slope0|.
  auto curvature = [&](const Trial& t) { return std::abs(t.slope) <= -c2_ * slope0; };
  auto accept = [&](Trial& t) {
    out.accepted = true;
    out.step = t.a;
    out.f = t.f;
    out.x = std::move(t.x);
    out.g = std::move(t.g);
    return out;
  };

  Trial prev;
  prev.a = 0;
  prev.f = f0;
  prev.slope = slope0;
  prev.hasSlope = true;
  prev.x = x;
  prev.g = g0;

  Trial lo, hi;
  bool bracketed = false;
  double a = std::min(initialStep, maxStep);
  Trial cur;
  bool first = likelyAccepted;
  while (true) {
    if (!probe(a, first, cur)) {
      out.outOfBudget = true;
      return out;
    }
    first = false;
    // From the second trial on, the value must also fall below the previous trial, or the minimum
    // lies between them.
    if (!sufficient(cur) || (trials > 1 && cur.f >= prev.f)) {
      lo = prev;
      hi = cur;
      bracketed = true;
      break;
    }
    if (!addSlope(cur)) {
      out.outOfBudget = true;
      return out;
    }
    if (curvature(cur)) return accept(cur);
    // The slope turned non-negative past a sufficient-decrease point, so the bracket is [cur,
    // prev] with lo = cur.
    if (cur.slope >= 0) {
      lo = cur;
      hi = prev;
      bracketed = true;
      break;
    }
    // Still descending: extend the step, unless the box stops it.
    if (a >= maxStep || trials >= maxTrials_) return accept(cur);
    prev = cur;
    // Steps grow e.g. 1, 2.5, 6.25, capped at maxStep.
    a = std::min(maxStep, 2.5 * a);
  }

  // Zoom: lo always satisfies sufficient decrease and has a slope.
  while (bracketed && trials < maxTrials_) {
    // When hi failed sufficient decrease it has no slope, so interpolation drops to the quadratic
    // or bisection.
    const double aj = interpolate(lo.a, lo.f, lo.slope, hi.a, hi.f, hi.hasSlope, hi.slope);
    if (std::abs(hi.a - lo.a) <= 1e-16 * std::max(1.0, std::abs(lo.a))) break;
    Trial t;
    if (!probe(aj, false, t)) {
      out.outOfBudget = true;
      break;
    }
    // A point that fails sufficient decrease or does not beat lo replaces hi, leaving lo's
    // invariant intact.
    if (!sufficient(t) || t.f >= lo.f) {
      hi = std::move(t);
      continue;
    }
    if (!addSlope(t)) {
      out.outOfBudget = true;
      break;
    }
    if (curvature(t)) return accept(t);
    // If t's slope points toward hi, the minimum lies between t and lo, so lo becomes the new hi.
    if (t.slope * (hi.a - lo.a) >= 0) hi = lo;
    lo = std::move(t);
  }
  // Out of trials: the best point with sufficient decrease still moves on.
  if (lo.a > 0) {
    const bool budget = out.outOfBudget;
    accept(lo);
    out.outOfBudget = budget;
  }
  return out;
}

}  // namespace vessik

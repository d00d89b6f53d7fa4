/*
 * Runs limited-memory BFGS on a finite-difference gradient in scaled coordinates. minimize builds
 * the difference gradient with its evaluation end and wraps it in ScaledGradient. It then derives
 * the scaled bounds and a Wolfe line search whose projection clamps trial points (boxed) or
 * repairs them (unconstrained), and passes all of these to iterate. Each iteration takes a
 * direction from the Memory of correction pairs: the Cauchy point plus a subspace minimum when
 * boxed, the two-loop recursion otherwise. It searches along that direction, stores the new pair
 * and tests the stopping rules. A stall first drops the memory and then refines the difference
 * steps.
 */
#include "platform/vessik/LimitedMemoryBfgs.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "platform/vessik/FiniteDifferenceGradient.h"

namespace vessik {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = std::numeric_limits<double>::epsilon();

using Eigen::MatrixXd;
using Eigen::VectorXd;

// The correction pairs and the compact form of the BFGS matrix built from
// them: B = theta I - W M W^T with W = [Y, theta S].
struct Memory {
  // Oldest pair at the front; s and y always have equal length because add and clear change both
  // together.
  std::deque<VectorXd> s, y;
  double theta = 1.0;
  // W and M are valid only right after buildCompact and go stale with every add or clear; iterate
  // rebuilds them at each boxed iteration.
  MatrixXd W, M;

  std::size_t size() const { return s.size(); }

  void clear() {
    s.clear();
    y.clear();
    theta = 1.0;
  }

  // Keeps the pair only when it carries positive curvature, so that B stays
  // positive definite.
  void add(const VectorXd& sk, const VectorXd& yk, std::size_t capacity) {
    const double sy = sk.dot(yk), yy = yk.squaredNorm();
    // Pairs with s^T y not above eps * y^T y are dropped, and so are NaN or infinite products. For
    // example s=(1,0), y=(-1,0) gives sy=-1, so nothing is stored and theta keeps its value.
    if (!(sy > kEps * yy) || !std::isfinite(sy) || !std::isfinite(yy)) return;
    s.push_back(sk);
    y.push_back(yk);
    // Going over capacity drops the oldest pair, so at most capacity pairs are kept.
    if (s.size() > capacity) {
      s.pop_front();
      y.pop_front();
    }
    // theta = y^T y / s^T y from the newest pair; e.g. s=(1,0), y=(2,0) give sy=2, yy=4, theta=2.
    // twoLoopDirection uses 1/theta as its initial inverse Hessian.
    theta = yy / sy;
  }

  void buildCompact(Eigen::Index n) {
    const Eigen::Index k = static_cast<Eigen::Index>(s.size());
    MatrixXd S(n, k), Y(n, k);
    for (Eigen::Index j = 0; j < k; ++j) {
      S.col(j) = s[static_cast<std::size_t>(j)];
      Y.col(j) = y[static_cast<std::size_t>(j)];
    }
    W.resize(n, 2 * k);
    W.leftCols(k) = Y;
    W.rightCols(k) = theta * S;
    const MatrixXd SY = S.transpose() * Y;
    // middle = [[-D, L^T], [L, theta S^T S]], where D is the diagonal of S^T Y and L its strictly
    // lower part; M is the inverse of middle.
    MatrixXd middle = MatrixXd::Zero(2 * k, 2 * k);
    for (Eigen::Index i = 0; i < k; ++i) {
      middle(i, i) = -SY(i, i);
      for (Eigen::Index j = 0; j < i; ++j) {
        middle(k + i, j) = SY(i, j);  // L: s_i^T y_j for i > j
        middle(j, k + i) = SY(i, j);  // L^T
      }
    }
    middle.bottomRightCorner(k, k) = theta * (S.transpose() * S);
    // With no pairs M is 0x0 and W is n x 0, so every product with them is empty.
    M = k > 0 ? MatrixXd(middle.fullPivLu().inverse()) : MatrixXd(0, 0);
  }
};

double projectedGradientNorm(const VectorXd& x, const VectorXd& g, const std::vector<double>& lo,
                             const std::vector<double>& hi) {
  double norm = 0;
  for (Eigen::Index i = 0; i < x.size(); ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // A coordinate on a bound whose gradient points outward contributes 0: x=0, lo=0, g=2 clamps
    // -2 back to 0. An interior x=0.5 with g=0.1 contributes 0.1.
    const double moved = std::clamp(x[i] - g[i], lo[u], hi[u]) - x[i];
    norm = std::max(norm, std::abs(moved));
  }
  return norm;
}

// Generalized Cauchy point: the first local minimiser of the quadratic model
// along the path x - t g bent by the bounds. Returns the point and c = W^T (xcp - x).
VectorXd cauchyPoint(const VectorXd& x, const VectorXd& g, const std::vector<double>& lo,
                     const std::vector<double>& hi, const Memory& mem, VectorXd& c) {
  const Eigen::Index n = x.size();
  const Eigen::Index k2 = mem.W.cols();
  const double theta = mem.theta;
  VectorXd xcp = x;
  VectorXd d = -g;
  std::vector<double> breakpoint(static_cast<std::size_t>(n), kInf);
  std::vector<Eigen::Index> order;
  for (Eigen::Index i = 0; i < n; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // t is the path parameter at which x - t g reaches the bound the negative gradient heads for;
    // e.g. x=0.2, lo=0, g=0.4 gives t=0.5. When t<=0 the coordinate already sits there and is
    // fixed from the start. An infinite t, from g=0 or an open side, never enters order.
    double t = kInf;
    if (g[i] < 0 && std::isfinite(hi[u])) t = (x[i] - hi[u]) / g[i];
    else if (g[i] > 0 && std::isfinite(lo[u])) t = (x[i] - lo[u]) / g[i];
    breakpoint[u] = t;
    if (t <= 0) d[i] = 0;
    else if (std::isfinite(t)) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](Eigen::Index a, Eigen::Index b) {
    return breakpoint[static_cast<std::size_t>(a)] < breakpoint[static_cast<std::size_t>(b)];
  });

  // p = W^T d; c accumulates W^T times the distance travelled along the path.
  VectorXd p = k2 > 0 ? VectorXd(mem.W.transpose() * d) : VectorXd(0);
  c = VectorXd::Zero(k2);
  // fp and fpp are the model's first and second derivatives along the current segment. Since d is
  // -g with fixed coordinates zeroed, g^T d = -d^T d, and fpp = theta d^T d - p^T M p.
  double fp = -d.squaredNorm();
  double fpp = -theta * fp - (k2 > 0 ? p.dot(mem.M * p) : 0.0);
  // The floor keeps fpp positive, so -fp/fpp stays finite even where the model has no positive
  // curvature along the path.
  const double fppFloor = kEps * std::max(-theta * fp, 1e-300);
  fpp = std::max(fpp, fppFloor);
  double dtMin = fpp > 0 ? -fp / fpp : 0.0;
  double tOld = 0;

  for (Eigen::Index b : order) {
    const double tb = breakpoint[static_cast<std::size_t>(b)];
    const double dt = tb - tOld;
    // The model's minimum on this segment comes before the next breakpoint, so the search ends
    // inside the segment.
    if (dtMin < dt) break;
    const std::size_t u = static_cast<std::size_t>(b);
    // The sign of d tells which bound variable b reaches at its breakpoint.
    xcp[b] = d[b] > 0 ? hi[u] : lo[u];
    const double zb = xcp[b] - x[b];
    if (k2 > 0) c += dt * p;
    const double gb = g[b];
    if (k2 > 0) {
      const VectorXd wb = mem.W.row(b).transpose();
      const VectorXd Mc = mem.M * c, Mp = mem.M * p, Mw = mem.M * wb;
      // Fixing b removes it from the direction: its gradient gb and step zb adjust the slope, and
      // its row wb of W adjusts the curvature and p.
      fp += dt * fpp + gb * gb + theta * gb * zb - gb * wb.dot(Mc);
      fpp += -theta * gb * gb - 2 * gb * wb.dot(Mp) - gb * gb * wb.dot(Mw);
      p += gb * wb;
    } else {
      fp += dt * fpp + gb * gb + theta * gb * zb;
      fpp += -theta * gb * gb;
    }
    fpp = std::max(fpp, fppFloor);
    d[b] = 0;
    dtMin = -fp / fpp;
    tOld = tb;
    // A non-negative slope just past the breakpoint puts the model's minimum exactly at it.
    if (fp >= 0) {
      dtMin = 0;
      break;
    }
  }
  dtMin = std::max(dtMin, 0.0);
  // tOld becomes the Cauchy parameter; each coordinate still moving is then placed on the path and
  // clamped, while fixed ones keep their bound.
  tOld += dtMin;
  for (Eigen::Index i = 0; i < n; ++i)
    if (d[i] != 0) xcp[i] = std::clamp(x[i] + tOld * d[i], lo[static_cast<std::size_t>(i)], hi[static_cast<std::size_t>(i)]);
  if (k2 > 0) c += dtMin * p;
  return xcp;
}

// Minimises the model over the variables that are free at the Cauchy point
// and projects the result into the box.
VectorXd subspaceMinimum(const VectorXd& x, const VectorXd& g, const VectorXd& xcp, const VectorXd& c,
                         const std::vector<double>& lo, const std::vector<double>& hi, const Memory& mem) {
  std::vector<Eigen::Index> freeVars;
  for (Eigen::Index i = 0; i < x.size(); ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // Free means strictly inside the box at the Cauchy point; a coordinate exactly on a bound
    // stays fixed.
    if (xcp[i] > lo[u] && xcp[i] < hi[u]) freeVars.push_back(i);
  }
  if (freeVars.empty()) return xcp;
  const Eigen::Index nf = static_cast<Eigen::Index>(freeVars.size());
  const Eigen::Index k2 = mem.W.cols();
  const double theta = mem.theta;

  // Gradient of the quadratic model at xcp: g + B (xcp - x), using B = theta I - W M W^T and c =
  // W^T (xcp - x).
  VectorXd full = g + theta * (xcp - x);
  if (k2 > 0) full -= mem.W * (mem.M * c);
  VectorXd rc(nf);
  MatrixXd WZ(nf, k2);
  for (Eigen::Index j = 0; j < nf; ++j) {
    rc[j] = full[freeVars[static_cast<std::size_t>(j)]];
    if (k2 > 0) WZ.row(j) = mem.W.row(freeVars[static_cast<std::size_t>(j)]);
  }
  // du = -Bz^{-1} rc, with the reduced matrix Bz = theta I - WZ M WZ^T inverted through the
  // Sherman-Morrison-Woodbury identity. Only the small k2 x k2 system N is solved.
  VectorXd du = -rc / theta;
  if (k2 > 0) {
    VectorXd v = mem.M * (WZ.transpose() * rc);
    const MatrixXd N = MatrixXd::Identity(k2, k2) - (mem.M * (WZ.transpose() * WZ)) / theta;
    v = N.fullPivLu().solve(v);
    du -= (WZ * v) / (theta * theta);
  }
  VectorXd xbar = xcp;
  for (Eigen::Index j = 0; j < nf; ++j) {
    const Eigen::Index i = freeVars[static_cast<std::size_t>(j)];
    const std::size_t u = static_cast<std::size_t>(i);
    // Clamping each free coordinate gives only an approximate constrained minimum; iterate falls
    // back to xcp when this point yields no descent.
    xbar[i] = std::clamp(xcp[i] + du[j], lo[u], hi[u]);
  }
  return xbar;
}

// Direction of the two-loop recursion: -H g.
VectorXd twoLoopDirection(const VectorXd& g, const Memory& mem) {
  const std::size_t k = mem.size();
  VectorXd q = g;
  std::vector<double> alpha(k), rho(k);
  // The first loop runs newest pair to oldest, the second oldest to newest.
  for (std::size_t j = k; j-- > 0;) {
    // Memory::add stores only pairs with s^T y > eps * y^T y >= 0, so rho is positive.
    rho[j] = 1.0 / mem.y[j].dot(mem.s[j]);
    alpha[j] = rho[j] * mem.s[j].dot(q);
    q -= alpha[j] * mem.y[j];
  }
  VectorXd r = q / mem.theta;  // H0 = (s^T y / y^T y) I
  for (std::size_t j = 0; j < k; ++j) {
    const double beta = rho[j] * mem.y[j].dot(r);
    r += (alpha[j] - beta) * mem.s[j];
  }
  return -r;
}

double largestFeasibleStep(const VectorXd& x, const VectorXd& d, const std::vector<double>& lo,
                           const std::vector<double>& hi) {
  double step = kInf;
  for (Eigen::Index i = 0; i < x.size(); ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    if (d[i] > 0 && std::isfinite(hi[u])) step = std::min(step, (hi[u] - x[i]) / d[i]);
    else if (d[i] < 0 && std::isfinite(lo[u])) step = std::min(step, (lo[u] - x[i]) / d[i]);
  }
  // Returns infinity when d meets no finite bound, 0 when x already sits on a bound that d points
  // through, and otherwise the nearest hit; e.g. x=0.2, hi=1, d=0.4 gives 2.
  return std::max(step, 0.0);
}

// The iteration runs in coordinates where every finite box is the unit
// interval, so that variables of very different magnitudes (a fraction next
// to a thickness) give the quasi-Newton model a well-conditioned start.
// Values and differences are still taken in the caller's coordinates.
class ScaledGradient : public GradientOracle {
public:
  // keepInside: points handed to the objective are clipped into the box
  // (only rounding can move them out, except under the strategy "none").
  ScaledGradient(FiniteDifferenceGradient& fd, const Problem& problem, const VectorXd& x0, bool keepInside)
      : fd_(fd), problem_(problem), offset_(x0.size()), scale_(x0.size()), keepInside_(keepInside) {
    for (Eigen::Index i = 0; i < x0.size(); ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      const double l = problem.searchLower()[u], h = problem.searchUpper()[u];
      const double range = h - l;
      // Scale is the finite positive search width, otherwise max(|x0|, 1). Offset is the lower
      // search bound, else the upper, else 0; e.g. a search box [2, 6] maps x=5 to y=0.75.
      scale_[i] = std::isfinite(range) && range > 0 ? range : std::max(std::abs(x0[i]), 1.0);
      offset_[i] = std::isfinite(l) ? l : (std::isfinite(h) ? h : 0.0);
    }
  }

  void scaledBounds(std::vector<double>& lo, std::vector<double>& hi) const {
    for (Eigen::Index i = 0; i < offset_.size(); ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      // The scaled bound uses lower()/upper() but exists only where the matching search bound is
      // finite; otherwise that side stays open.
      lo[u] = std::isfinite(problem_.searchLower()[u]) ? (problem_.lower()[u] - offset_[i]) / scale_[i] : -kInf;
      hi[u] = std::isfinite(problem_.searchUpper()[u]) ? (problem_.upper()[u] - offset_[i]) / scale_[i] : kInf;
    }
  }

  VectorXd toX(const VectorXd& y) const {
    VectorXd x = offset_ + scale_.cwiseProduct(y);
    if (keepInside_) problem_.clip(x);
    return x;
  }
  VectorXd toY(const VectorXd& x) const { return (x - offset_).cwiseQuotient(scale_); }

  bool valueAndGradient(const VectorXd& y, double& f, VectorXd& g) override {
    VectorXd gx;
    if (!fd_.valueAndGradient(toX(y), f, gx)) return false;
    // Chain rule: x = offset + scale * y, so df/dy_i = scale_i * df/dx_i.
    g = gx.cwiseProduct(scale_);
    return true;
  }
  bool gradient(const VectorXd& y, double f, VectorXd& g) override {
    VectorXd gx;
    if (!fd_.gradient(toX(y), f, gx)) return false;
    g = gx.cwiseProduct(scale_);
    return true;
  }
  bool value(const VectorXd& y, double& f) override { return fd_.value(toX(y), f); }

private:
  FiniteDifferenceGradient& fd_;
  const Problem& problem_;
  VectorXd offset_, scale_;
  bool keepInside_;
};

}  // namespace

LimitedMemoryBfgs::Options LimitedMemoryBfgs::optionsFrom(const Problem& problem) {
  Options o;
  // A missing key takes the default already stored in Options.
  auto intOr = [&](const char* key, int fallback) { return problem.hasSetting(key) ? problem.getInt(key) : fallback; };
  auto doubleOr = [&](const char* key, double fallback) {
    return problem.hasSetting(key) ? problem.getDouble(key) : fallback;
  };
  o.memory = intOr("m", o.memory);
  o.maxIterations = intOr("max_iterations", o.maxIterations);
  o.gEpsilon = doubleOr("g_epsilon", o.gEpsilon);
  o.gEpsilonRel = doubleOr("g_epsilon_rel", o.gEpsilonRel);
  o.fRelTol = doubleOr("f_reltol", o.fRelTol);
  o.maxLinesearch = intOr("max_linesearch", o.maxLinesearch);
  o.c1 = doubleOr("c_1", o.c1);
  o.c2 = doubleOr("c_2", o.c2);
  o.noiseRatio = doubleOr("func_noise_ratio", o.noiseRatio);
  o.derivativePoints = intOr("N_points_derivative", o.derivativePoints);
  if (o.memory < 1) throw std::invalid_argument("vessik: m (memory of correction pairs) must be at least 1");
  if (o.maxIterations < 0) throw std::invalid_argument("vessik: max_iterations must not be negative");
  // Written as negations so that NaN, which fails every comparison, is rejected too.
  if (!(o.gEpsilon >= 0) || !(o.gEpsilonRel >= 0) || !(o.fRelTol >= 0))
    throw std::invalid_argument("vessik: g_epsilon, g_epsilon_rel and f_reltol must not be negative");
  if (!(o.c1 > 0 && o.c1 < o.c2 && o.c2 < 1))
    throw std::invalid_argument("vessik: the line search needs 0 < c_1 < c_2 < 1");
  if (o.maxLinesearch < 1) throw std::invalid_argument("vessik: max_linesearch must be at least 1");
  FiniteDifferenceGradient::checkSettings(o.derivativePoints, o.noiseRatio);
  return o;
}

LimitedMemoryBfgs::LimitedMemoryBfgs(Problem& problem, Mode mode, Options options)
    : problem_(problem), mode_(mode), options_(options) {}

LimitedMemoryBfgs::Outcome LimitedMemoryBfgs::minimize(const VectorXd& x0, double f0, std::uint64_t evaluationCap,
                                                        bool countIterations) {
  const Eigen::Index n = x0.size();
  const bool boxed = mode_ == Mode::Boxed;

  FiniteDifferenceGradient fd(problem_, options_.derivativePoints, options_.noiseRatio);
  const std::uint64_t used = problem_.evaluations();
  // The end is absolute: used 40 and cap 100 stop this run at the problem's 140th evaluation. A
  // sum that would overflow saturates at the maximum.
  fd.setEvaluationEnd(evaluationCap > std::numeric_limits<std::uint64_t>::max() - used
                          ? std::numeric_limits<std::uint64_t>::max()
                          : used + evaluationCap);
  ScaledGradient oracle(fd, problem_, x0, boxed || problem_.boundStrategy() != Problem::BoundStrategy::None);
  std::vector<double> lo(static_cast<std::size_t>(n)), hi(static_cast<std::size_t>(n));
  oracle.scaledBounds(lo, hi);
  // Boxed trial points are clamped in scaled coordinates. Unconstrained ones go back to x, are
  // repaired by the problem's bound strategy and return to y.
  WolfeLineSearch lineSearch(oracle, options_.c1, options_.c2, options_.maxLinesearch, [&](VectorXd& y) {
    if (boxed) {
      for (Eigen::Index i = 0; i < n; ++i)
        y[i] = std::clamp(y[i], lo[static_cast<std::size_t>(i)], hi[static_cast<std::size_t>(i)]);
    } else {
      VectorXd x = oracle.toX(y);
      problem_.repair(x);
      y = oracle.toY(x);
    }
  });

  Outcome out = iterate(oracle, fd, lineSearch, lo, hi, oracle.toY(x0), f0, countIterations);
  // iterate works in y; the result is mapped back to the caller's coordinates, and clipped when
  // the oracle keeps points inside.
  out.x = oracle.toX(out.x);
  return out;
}

LimitedMemoryBfgs::Outcome LimitedMemoryBfgs::iterate(GradientOracle& oracle, FiniteDifferenceGradient& fd,
                                                      WolfeLineSearch& lineSearch,
                                                      const std::vector<double>& lo, const std::vector<double>& hi,
                                                      const VectorXd& y0, double f0, bool countIterations) {
  const Eigen::Index n = y0.size();
  const bool boxed = mode_ == Mode::Boxed;
  Outcome out;
  out.x = y0;
  out.f = f0;
  VectorXd g;
  const bool haveValue = !std::isnan(f0);
  // A NaN f0 means the value at the start is unknown, so value and gradient come in one call;
  // otherwise only the gradient is taken.
  if (!(haveValue ? oracle.gradient(out.x, out.f, g) : oracle.valueAndGradient(out.x, out.f, g))) {
    out.message = "Evaluation limit reached";
    if (!haveValue) out.f = kInf;
    return out;
  }
  if (!std::isfinite(out.f)) {
    out.message = "The objective is not finite at the start point";
    return out;
  }

  // Iterates stay in the box unless the bound strategy is "none"; a
  // gradient pushing out of the box at a bound is then no reason to go on.
  const bool insideBox = boxed || problem_.boundStrategy() != Problem::BoundStrategy::None;
  auto gradientNorm = [&](const VectorXd& x, const VectorXd& grad) {
    return insideBox ? projectedGradientNorm(x, grad, lo, hi) : grad.lpNorm<Eigen::Infinity>();
  };
  // The tolerance is fixed once from the start; e.g. gEpsilonRel 1e-3 with an initial norm of 50
  // gives max(1e-8, 0.05) = 0.05.
  const double gTol = std::max(options_.gEpsilon, options_.gEpsilonRel * gradientNorm(out.x, g));

  Memory mem;
  bool freshStart = true;  // memory was just dropped or never filled
  for (int iter = 0; iter < options_.maxIterations; ++iter) {
    if (gradientNorm(out.x, g) <= gTol) {
      // The zero of a difference gradient is shifted by its truncation
      // error; confirm it with finer steps before calling it converged.
      if (fd.refine()) {
        if (!oracle.gradient(out.x, out.f, g)) {
          out.message = "Evaluation limit reached";
          return out;
        }
        // continue still advances iter, so each refinement uses up one of maxIterations.
        continue;
      }
      out.converged = true;
      out.message = "Converged: gradient below tolerance";
      return out;
    }

    VectorXd d;
    if (boxed) {
      if (mem.size() > 0) mem.buildCompact(n);
      else {
        // With no pairs, the empty W and M turn the Cauchy step into projected steepest descent
        // with theta 1.
        mem.W.resize(n, 0);
        mem.M.resize(0, 0);
      }
      VectorXd c;
      const VectorXd xcp = cauchyPoint(out.x, g, lo, hi, mem, c);
      const VectorXd xbar = mem.size() > 0 ? subspaceMinimum(out.x, g, xcp, c, lo, hi, mem) : xcp;
      d = xbar - out.x;
      // If the subspace point gives no descent, the Cauchy point is used; a direction that still
      // fails the slope test below counts as a failed step.
      if (!(g.dot(d) < 0)) d = xcp - out.x;
    } else {
      d = mem.size() > 0 ? twoLoopDirection(g, mem) : VectorXd(-g);
      // Leaving the box at a bound only gets mapped back by the strategy;
      // those components would spoil the line search's slope.
      if (insideBox)
        for (Eigen::Index i = 0; i < n; ++i) {
          const std::size_t u = static_cast<std::size_t>(i);
          // Components at a bound that point outward are zeroed before the slope is measured.
          if ((out.x[i] <= lo[u] && d[i] < 0) || (out.x[i] >= hi[u] && d[i] > 0)) d[i] = 0;
        }
    }

    const double slope = g.dot(d);
    WolfeLineSearch::Outcome step;
    if (slope < 0 && d.allFinite()) {
      const double maxStep = boxed ? std::min(largestFeasibleStep(out.x, d, lo, hi), 1e10) : 1e10;
      // Without curvature pairs the length of d says nothing about the
      // step; start from a unit move in the scaled box instead.
      const double initial = freshStart ? std::min(1.0 / std::max(d.norm(), 1e-300), maxStep) : std::min(1.0, maxStep);
      // No search runs when d is not a finite descent direction, and step then stays
      // default-constructed.
      step = lineSearch.search(out.x, out.f, g, d, initial, maxStep, !freshStart);
    }
    if (step.outOfBudget && !step.accepted) {
      out.message = "Evaluation limit reached";
      return out;
    }
    if (!step.accepted) {
      // Recover from a bad model first, then from a gradient spoiled by the
      // truncation error of the difference steps.
      if (mem.size() > 0) {
        mem.clear();
        freshStart = true;
        continue;
      }
      if (fd.refine()) {
        if (!oracle.gradient(out.x, out.f, g)) {
          out.message = "Evaluation limit reached";
          return out;
        }
        freshStart = true;
        continue;
      }
      out.converged = true;
      out.message = "Converged: no descent step found";
      return out;
    }

    if (countIterations) problem_.nextIteration();
    const double fPrev = out.f;
    // The pair is measured in scaled coordinates; add drops it when its curvature is not positive.
    mem.add(step.x - out.x, step.g - g, static_cast<std::size_t>(options_.memory));
    freshStart = false;
    out.x = std::move(step.x);
    out.f = step.f;
    g = std::move(step.g);
    // The accepted point is kept before stopping, so the budget ending mid-search still reports
    // the better point.
    if (step.outOfBudget) {
      out.message = "Evaluation limit reached";
      return out;
    }

    // Relative to max(|fPrev|, |f|, 1): fPrev=200, f=199.9999 gives 5e-7, while fPrev=0.5, f=0.4
    // gives 0.1 because the floor of 1 applies.
    const double decrease = (fPrev - out.f) / std::max({std::abs(fPrev), std::abs(out.f), 1.0});
    if (decrease <= options_.fRelTol || problem_.reachedTolerance(fPrev, out.f)) {
      if (fd.refine()) {
        // Finer steps may reveal progress the coarse stencil hid.
        if (!oracle.gradient(out.x, out.f, g)) {
          out.message = "Evaluation limit reached";
          return out;
        }
        // The stored pairs came from coarser difference gradients, so they are dropped together
        // with the old steps.
        mem.clear();
        freshStart = true;
        continue;
      }
      out.converged = true;
      out.message = "Converged: relative reduction of f below tolerance";
      return out;
    }
  }
  out.message = "Maximum number of iterations reached";
  return out;
}

}  // namespace vessik

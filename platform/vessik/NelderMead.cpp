#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "platform/vessik/Algorithms.h"

// Bounded Nelder-Mead simplex search.
//
// Coefficients adapt to the dimension (reflection 1, expansion 1 + 2/n,
// contraction 0.75 - 1/(2n), shrink 1 - 1/n), which keeps the method working
// beyond a handful of variables. Every trial point is brought into the box by
// the bound strategy. The initial simplex spans locality_factor * 10% of the
// box along each coordinate from the start point and is scored in one call;
// a shrink is scored in one call as well.
//
// When the simplex collapses (its extent relative to the box below 1e-10, or
// its value spread within the tolerance) the search restarts from the best
// vertex with a fresh simplex, which undoes a premature collapse on a
// degenerate simplex; it ends once such a restart brings no further
// improvement.

namespace vessik {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using Point = std::vector<double>;

struct Simplex {
  std::vector<Point> x;
  std::vector<double> f;

  void sort() {
    std::vector<std::size_t> idx(x.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return f[a] < f[b]; });
    std::vector<Point> xs;
    std::vector<double> fs;
    for (std::size_t i : idx) {
      xs.push_back(std::move(x[i]));
      fs.push_back(f[i]);
    }
    x = std::move(xs);
    f = std::move(fs);
  }
};

Point combine(const Point& a, const Point& b, double t) {  // a + t (b - a)
  Point r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] + t * (b[i] - a[i]);
  return r;
}

}  // namespace

void runNelderMead(Problem& problem) {
  const double locality = problem.getDouble("locality_factor");
  if (!(locality > 0) || !std::isfinite(locality))
    throw std::invalid_argument("vessik: locality_factor of Nelder-Mead must be a positive number");

  const std::size_t n = problem.dimension();
  const double dn = static_cast<double>(n);
  const double alpha = 1.0;
  const double beta = 1.0 + 2.0 / dn;
  const double gamma = 0.75 - 1.0 / (2.0 * dn);
  const double delta = n > 1 ? 1.0 - 1.0 / dn : 0.5;
  const Eigen::VectorXd range = problem.samplingRange();
  const double xTol = 1e-10;
  const double fTol = problem.relativeTolerance() > 0 ? problem.relativeTolerance() : 1e-15;

  auto eval = [&](std::vector<Point>& points) {
    for (Point& p : points) problem.repair(p);
    return problem.evaluate(points);
  };

  // Builds and scores a simplex around x0 (whose value may be unknown).
  auto buildSimplex = [&](const Point& x0, double f0, bool haveValue) {
    Simplex s;
    std::vector<Point> rows;
    if (!haveValue) rows.push_back(x0);
    for (std::size_t i = 0; i < n; ++i) {
      Point v = x0;
      double stepSize = locality * 0.1 * range[static_cast<Eigen::Index>(i)];
      if (!(stepSize > 0)) stepSize = locality * 0.1 * std::max(std::abs(x0[i]), 1.0);
      // Step towards the side with room so that the vertex stays distinct.
      v[i] = x0[i] + stepSize <= problem.upper()[i] ? x0[i] + stepSize : x0[i] - stepSize;
      rows.push_back(std::move(v));
    }
    const std::vector<double> values = eval(rows);
    if (haveValue) {
      s.x.push_back(x0);
      s.f.push_back(f0);
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
      s.x.push_back(std::move(rows[k]));
      s.f.push_back(values[k]);
    }
    s.sort();
    return s;
  };

  Point x0;
  double f0 = kInf;
  bool haveValue = false;
  if (problem.startPoints().size() > 1) {
    const std::vector<double> values = problem.evaluate(problem.startPoints());
    const std::size_t best = static_cast<std::size_t>(std::min_element(values.begin(), values.end()) - values.begin());
    x0 = problem.startPoints()[best];
    f0 = values[best];
    haveValue = true;
  } else {
    x0 = problem.startPoints().empty() ? problem.randomPoint() : problem.startPoints().front();
  }

  Simplex s = buildSimplex(x0, f0, haveValue);
  double bestAtRestart = kInf;
  while (!problem.exhausted()) {
    if (!(s.f[0] < kInf)) {
      // No vertex is finite: there is nothing to compare; try elsewhere.
      s = buildSimplex(problem.randomPoint(), kInf, false);
      problem.nextIteration();
      continue;
    }
    double extent = 0;
    for (std::size_t k = 1; k <= n; ++k)
      for (std::size_t i = 0; i < n; ++i) {
        const double r = range[static_cast<Eigen::Index>(i)] > 0 ? range[static_cast<Eigen::Index>(i)] : 1.0;
        extent = std::max(extent, std::abs(s.x[k][i] - s.x[0][i]) / r);
      }
    const double spread = s.f[n] - s.f[0];
    const bool collapsed =
        extent <= xTol || (std::isfinite(spread) && spread <= fTol * std::max(std::abs(s.f[0]), 1e-300));
    if (collapsed) {
      const double improvement = bestAtRestart - s.f[0];
      if (std::isfinite(bestAtRestart) &&
          !(improvement > 1e-12 * std::max(std::abs(s.f[0]), 1e-300) && improvement > 0)) {
        problem.setMessage("Converged: simplex collapsed without further improvement");
        return;
      }
      bestAtRestart = s.f[0];
      s = buildSimplex(s.x[0], s.f[0], true);
      problem.nextIteration();
      continue;
    }

    problem.nextIteration();
    Point centroid(n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t i = 0; i < n; ++i) centroid[i] += s.x[k][i] / dn;

    std::vector<Point> trial{combine(centroid, s.x[n], -alpha)};
    const double fr = eval(trial)[0];
    const Point xr = trial[0];
    if (problem.exhausted() && problem.evaluations() == problem.maxEvaluations() && !(fr < kInf)) break;

    bool shrink = false;
    if (fr < s.f[0]) {
      std::vector<Point> expand{combine(centroid, xr, beta)};
      const double fe = eval(expand)[0];
      if (fe < fr) {
        s.x[n] = expand[0];
        s.f[n] = fe;
      } else {
        s.x[n] = xr;
        s.f[n] = fr;
      }
    } else if (fr < s.f[n - 1]) {
      s.x[n] = xr;
      s.f[n] = fr;
    } else if (fr < s.f[n]) {
      std::vector<Point> outside{combine(centroid, xr, gamma)};
      const double fc = eval(outside)[0];
      if (fc <= fr) {
        s.x[n] = outside[0];
        s.f[n] = fc;
      } else {
        shrink = true;
      }
    } else {
      std::vector<Point> inside{combine(centroid, s.x[n], gamma)};
      const double fc = eval(inside)[0];
      if (fc < s.f[n]) {
        s.x[n] = inside[0];
        s.f[n] = fc;
      } else {
        shrink = true;
      }
    }
    if (shrink && !problem.exhausted()) {
      std::vector<Point> rows;
      for (std::size_t k = 1; k <= n; ++k) rows.push_back(combine(s.x[0], s.x[k], delta));
      const std::vector<double> values = eval(rows);
      for (std::size_t k = 1; k <= n; ++k) {
        // A vertex the budget did not pay for keeps its old place.
        if (problem.exhausted() && !(values[k - 1] < kInf)) continue;
        s.x[k] = rows[k - 1];
        s.f[k] = values[k - 1];
      }
    }
    s.sort();
  }
}

}  // namespace vessik

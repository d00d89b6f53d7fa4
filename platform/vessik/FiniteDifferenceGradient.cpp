#include "platform/vessik/FiniteDifferenceGradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vessik {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Where the stencil of one coordinate puts its rows, as multiples of h
// relative to x, and how the derivative is formed from them.
enum class Stencil { Fixed, Forward, Backward, Central, FivePoint };

}  // namespace

FiniteDifferenceGradient::FiniteDifferenceGradient(Problem& problem, int points, double noiseRatio)
    : problem_(problem), points_(points) {
  checkSettings(points, noiseRatio);
  const double noise = std::max(noiseRatio, kEps);
  const double order = points == 2 ? 2.0 : (points == 3 ? 3.0 : 5.0);
  baseStep_ = std::pow(noise, 1.0 / order);
  floorStep_ = std::pow(kEps, 1.0 / order);
}

void FiniteDifferenceGradient::checkSettings(int points, double noiseRatio) {
  if (points != 2 && points != 3 && points != 5)
    throw std::invalid_argument("vessik: N_points_derivative must be 2 (forward), 3 (central) or 5, not " +
                                std::to_string(points));
  if (!(noiseRatio >= 0) || !std::isfinite(noiseRatio))
    throw std::invalid_argument("vessik: func_noise_ratio must be a non-negative number");
}

std::size_t FiniteDifferenceGradient::stencilRows() const {
  const std::size_t n = problem_.dimension();
  return points_ == 2 ? n : (points_ == 3 ? 2 * n : 4 * n);
}

double FiniteDifferenceGradient::step(std::size_t i, double xi) const {
  // The scale of a variable is its magnitude, but never more than its box
  // (a variable living in [1000, 1001] varies on the scale of 1) and never
  // less than a hundredth of it (a variable at zero still has a scale).
  const double range = problem_.upper()[i] - problem_.lower()[i];
  const double magnitude = std::isfinite(range) ? std::min(std::abs(xi), range) : std::abs(xi);
  const double typical = std::isfinite(range) ? 0.01 * range : 1.0;
  return baseStep_ * std::max(magnitude, typical);
}

bool FiniteDifferenceGradient::refine() {
  if (baseStep_ <= floorStep_ * 1.0000001) return false;
  baseStep_ = std::max(baseStep_ * 0.1, floorStep_);
  return true;
}

bool FiniteDifferenceGradient::valueAndGradient(const Eigen::VectorXd& x, double& f, Eigen::VectorXd& g) {
  return run(x, true, f, g);
}

bool FiniteDifferenceGradient::gradient(const Eigen::VectorXd& x, double f, Eigen::VectorXd& g) {
  return run(x, false, f, g);
}

std::uint64_t FiniteDifferenceGradient::available() const {
  const std::uint64_t used = problem_.evaluations();
  const std::uint64_t capped = evaluationEnd_ > used ? evaluationEnd_ - used : 0;
  return std::min(capped, problem_.remaining());
}

bool FiniteDifferenceGradient::value(const Eigen::VectorXd& x, double& f) {
  if (available() == 0) return false;
  f = problem_.evaluateOne(std::vector<double>(x.data(), x.data() + x.size()));
  return true;
}

bool FiniteDifferenceGradient::run(const Eigen::VectorXd& x, bool withCentre, double& f, Eigen::VectorXd& g) {
  const std::size_t n = problem_.dimension();
  const std::vector<double>& lo = problem_.lower();
  const std::vector<double>& hi = problem_.upper();
  const std::vector<double> centre(x.data(), x.data() + x.size());

  // First the plan (kind, step and first row of every coordinate), which
  // costs O(n); the rows themselves cost O(n) each and are only built once
  // the budget is known to pay for all of them.
  std::vector<Stencil> kinds(n);
  std::vector<double> steps(n);
  std::vector<std::size_t> firstRow(n);
  std::size_t rowCount = withCentre ? 1 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double room = hi[i] - lo[i];
    double h = step(i, centre[i]);
    if (!(room > 0)) {
      kinds[i] = Stencil::Fixed;
      continue;
    }
    // A box narrower than the stencil gets a step that fits into it.
    const double span = points_ == 5 ? 2 * h : h;
    if (points_ == 2 ? h > room : 2 * span > room) h = (points_ == 5 ? room / 4 : room / 2) * 0.999;
    const double up = hi[i] - centre[i], down = centre[i] - lo[i];
    steps[i] = h;
    firstRow[i] = rowCount;
    if (points_ == 5 && up >= 2 * h && down >= 2 * h) {
      kinds[i] = Stencil::FivePoint;
      rowCount += 4;
    } else if (points_ != 2 && up >= h && down >= h) {
      kinds[i] = Stencil::Central;
      rowCount += 2;
    } else if (up >= h) {
      kinds[i] = Stencil::Forward;
      rowCount += 1;
    } else {
      kinds[i] = Stencil::Backward;
      rowCount += 1;
    }
  }

  // The one-sided stencils lean on f(x); a gradient call without the centre
  // relies on the value the caller passed.
  if (available() < rowCount) return false;

  // Rows go to the objective in chunks of bounded memory, so that a problem
  // with very many parameters costs time, not memory.
  const std::size_t rowsPerChunk = std::max<std::size_t>(1, maxChunkValues / std::max<std::size_t>(n, 1));
  std::vector<double> values;
  values.reserve(rowCount);
  std::vector<std::vector<double>> chunk;
  auto flush = [&] {
    const std::vector<double> chunkValues = problem_.evaluate(chunk);
    values.insert(values.end(), chunkValues.begin(), chunkValues.end());
    chunk.clear();
  };
  auto addRow = [&](std::size_t i, double offset) {
    std::vector<double> r = centre;
    r[i] += offset;
    chunk.push_back(std::move(r));
    if (chunk.size() >= rowsPerChunk) flush();
  };
  if (withCentre) {
    chunk.push_back(centre);
    if (chunk.size() >= rowsPerChunk) flush();
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double h = steps[i];
    switch (kinds[i]) {
      case Stencil::Fixed:
        break;
      case Stencil::FivePoint:
        addRow(i, 2 * h);
        addRow(i, h);
        addRow(i, -h);
        addRow(i, -2 * h);
        break;
      case Stencil::Central:
        addRow(i, h);
        addRow(i, -h);
        break;
      case Stencil::Forward:
        addRow(i, h);
        break;
      case Stencil::Backward:
        addRow(i, -h);
        break;
    }
  }
  if (!chunk.empty()) flush();
  const double fx = withCentre ? values[0] : f;

  g.resize(static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = firstRow[i];
    const double h = steps[i];
    double d = 0;
    switch (kinds[i]) {
      case Stencil::Fixed:
        d = 0;
        break;
      case Stencil::Forward:
        d = (values[r] - fx) / h;
        break;
      case Stencil::Backward:
        d = (fx - values[r]) / h;
        break;
      case Stencil::Central:
        d = (values[r] - values[r + 1]) / (2 * h);
        // An infinite side: fall back to the finite one-sided difference.
        if (!std::isfinite(d)) {
          if (std::isfinite(values[r])) d = (values[r] - fx) / h;
          else if (std::isfinite(values[r + 1])) d = (fx - values[r + 1]) / h;
        }
        break;
      case Stencil::FivePoint:
        d = (-values[r] + 8 * values[r + 1] - 8 * values[r + 2] + values[r + 3]) / (12 * h);
        if (!std::isfinite(d)) {
          if (std::isfinite(values[r + 1]) && std::isfinite(values[r + 2])) d = (values[r + 1] - values[r + 2]) / (2 * h);
          else if (std::isfinite(values[r + 1])) d = (values[r + 1] - fx) / h;
          else if (std::isfinite(values[r + 2])) d = (fx - values[r + 2]) / h;
        }
        break;
    }
    // A derivative that cannot be formed carries no direction.
    g[static_cast<Eigen::Index>(i)] = std::isfinite(d) ? d : 0.0;
  }
  if (withCentre) f = fx;
  return true;
}

}  // namespace vessik

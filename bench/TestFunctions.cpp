/*
 * Builds a fixed suite of eight box-bounded test functions and deterministic problems on them.
 * Each function is picked by its index f into the table from all(). shift and startPoint both draw
 * from uniforms, whose seed mixes f, n and, for start points, the run seed, so the same arguments
 * give the same vectors. value moves x by the shift and a per-function offset before applying the
 * named formula. error compares a value with zero, or for schwefel with the value at the shift.
 */
#include "bench/TestFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorvane::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSchwefelOptimum = 420.9687462275036;

// Schwefel's term, continued beyond |z| = 500 by a mirrored copy plus a
// quadratic penalty so that a shifted optimum stays the global one.
double schwefelTerm(double z, std::size_t n) {
  if (z > 500) {
    // Example: z = 600 gives fmod 100, m = 400 and a penalty of 100 * 100 / (10000 n) = 1/n.
    const double m = 500 - std::fmod(z, 500.0);
    return m * std::sin(std::sqrt(std::abs(m))) - (z - 500) * (z - 500) / (10000.0 * static_cast<double>(n));
  }
  if (z < -500) {
    // Example: z = -600 gives m = 100 - 500 = -400 and again a penalty of 1/n.
    const double m = std::fmod(std::abs(z), 500.0) - 500;
    return m * std::sin(std::sqrt(std::abs(m))) - (z + 500) * (z + 500) / (10000.0 * static_cast<double>(n));
  }
  return z * std::sin(std::sqrt(std::abs(z)));
}

}  // namespace

const std::vector<TestFunctions::Function>& TestFunctions::all() {
  // Built once on the first call; the order matters, since every other method takes a position in
  // this vector as f.
  static const std::vector<Function> functions = {
      {"sphere", -100, 100},  {"ellipsoid", -100, 100},   {"rosenbrock", -10, 10},  {"rastrigin", -5.12, 5.12},
      {"ackley", -32.768, 32.768}, {"griewank", -600, 600}, {"schwefel", -500, 500}, {"levy", -10, 10},
  };
  return functions;
}

std::vector<double> TestFunctions::uniforms(std::uint64_t seed, std::size_t n) {
  std::vector<double> u(n);
  std::uint64_t state = seed;
  for (double& v : u) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits of the state, divided by 2^53, give a double in [0, 1).
    v = static_cast<double>(state >> 11) / 9007199254740992.0;
  }
  return u;
}

std::vector<double> TestFunctions::shift(std::size_t f, std::size_t n) {
  const Function& fn = all()[f];
  std::vector<double> o = uniforms(1000003ULL * (f + 1) + n, n);
  // 0.1 + 0.8v lies in [0.1, 0.9), so the shift keeps a tenth of the box width from each bound;
  // for sphere, v = 0.5 gives 0.
  for (double& v : o) v = fn.lower + (fn.upper - fn.lower) * (0.1 + 0.8 * v);
  return o;
}

std::vector<double> TestFunctions::startPoint(std::size_t f, std::size_t n, int seed) {
  const Function& fn = all()[f];
  std::vector<double> x = uniforms(7919ULL * static_cast<std::uint64_t>(seed) + 104729ULL * (f + 1) + n, n);
  for (double& v : x) v = fn.lower + (fn.upper - fn.lower) * v;
  return x;
}

double TestFunctions::value(std::size_t f, const std::vector<double>& x, const std::vector<double>& o) {
  const std::size_t n = x.size();
  const double dn = static_cast<double>(n);
  std::vector<double> z(n);
  const std::string& name = all()[f].name;
  // With x = o each z equals this offset: 1 for rosenbrock and levy, kSchwefelOptimum for
  // schwefel, 0 otherwise.
  const double offset = name == "rosenbrock" || name == "levy" ? 1.0 : name == "schwefel" ? kSchwefelOptimum : 0.0;
  for (std::size_t i = 0; i < n; ++i) z[i] = x[i] - o[i] + offset;
  double s = 0;
  if (name == "sphere") {
    for (double v : z) s += v * v;
  } else if (name == "ellipsoid") {
    // Weights rise from 1 at i = 0 to 10^6 at i = n - 1; with n = 1 the single weight is 1, which
    // avoids dividing by dn - 1 = 0.
    for (std::size_t i = 0; i < n; ++i)
      s += std::pow(10.0, n > 1 ? 6.0 * static_cast<double>(i) / (dn - 1) : 0.0) * z[i] * z[i];
  } else if (name == "rosenbrock") {
    for (std::size_t i = 0; i + 1 < n; ++i)
      s += 100 * (z[i + 1] - z[i] * z[i]) * (z[i + 1] - z[i] * z[i]) + (z[i] - 1) * (z[i] - 1);
  } else if (name == "rastrigin") {
    s = 10 * dn;
    for (double v : z) s += v * v - 10 * std::cos(2 * kPi * v);
  } else if (name == "ackley") {
    double sq = 0, cs = 0;
    for (double v : z) {
      sq += v * v;
      cs += std::cos(2 * kPi * v);
    }
    // With n = 0 both divisions give NaN, which error turns into infinity.
    s = -20 * std::exp(-0.2 * std::sqrt(sq / dn)) - std::exp(cs / dn) + 20 + std::exp(1.0);
  } else if (name == "griewank") {
    double sq = 0, pr = 1;
    for (std::size_t i = 0; i < n; ++i) {
      sq += z[i] * z[i];
      pr *= std::cos(z[i] / std::sqrt(static_cast<double>(i + 1)));
    }
    s = 1 + sq / 4000 - pr;
  } else if (name == "schwefel") {
    s = 418.9828872724338 * dn;
    for (double v : z) s -= schwefelTerm(v, n);
  } else if (name == "levy") {
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) w[i] = 1 + (z[i] - 1) / 4;
    s = std::pow(std::sin(kPi * w[0]), 2);
    for (std::size_t i = 0; i + 1 < n; ++i)
      s += (w[i] - 1) * (w[i] - 1) * (1 + 10 * std::pow(std::sin(kPi * w[i] + 1), 2));
    s += (w[n - 1] - 1) * (w[n - 1] - 1) * (1 + std::pow(std::sin(2 * kPi * w[n - 1]), 2));
  }
  return s;
}

double TestFunctions::error(std::size_t f, double v, const std::vector<double>& o) {
  // For schwefel the reference is value(f, o, o), its own value at the shift; a NaN v is
  // infinitely far, and results are clamped at 0.
  const double optimum = all()[f].name == "schwefel" ? value(f, o, o) : 0.0;
  if (std::isnan(v)) return std::numeric_limits<double>::infinity();
  return std::max(0.0, v - optimum);
}

}  // namespace dorvane::bench

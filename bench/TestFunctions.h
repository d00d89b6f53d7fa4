#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::bench {

// The benchmark suite: classic test functions with their optimum moved to a
// deterministic point of the box. The shifts and start points come from a
// 64-bit linear congruential generator so that optimizers_scipy.py, which
// uses the same formulas, sees exactly the same problems.
class TestFunctions {
public:
  struct Function {
    std::string name;
    double lower, upper;  // the same for every coordinate
  };

  static const std::vector<Function>& all();

  // Shifted optimum of function index f in n dimensions.
  static std::vector<double> shift(std::size_t f, std::size_t n);
  // Start point of run `seed` for function f in n dimensions.
  static std::vector<double> startPoint(std::size_t f, std::size_t n, int seed);
  // Value of function f at x for the given shift.
  static double value(std::size_t f, const std::vector<double>& x, const std::vector<double>& shift);
  // Distance of value from the optimum value (never negative).
  static double error(std::size_t f, double value, const std::vector<double>& shift);

  // n uniforms in [0, 1) from the generator started at seed.
  static std::vector<double> uniforms(std::uint64_t seed, std::size_t n);
};

}  // namespace dorvane::bench

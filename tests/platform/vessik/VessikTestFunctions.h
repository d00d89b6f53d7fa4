#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/vessik/Minimizer.h"

namespace vessik_test {

using Rows = std::vector<std::vector<double>>;

// Shifted sphere: minimum 0 at centre.
inline double shiftedSphere(const std::vector<double>& x, const std::vector<double>& centre) {
  double s = 0;
  for (std::size_t i = 0; i < x.size(); ++i) s += (x[i] - centre[i]) * (x[i] - centre[i]);
  return s;
}

// Wraps a per-row function into a population objective that records every
// call: the number of rows per call and every row it was given.
struct RecordingObjective {
  explicit RecordingObjective(std::function<double(const std::vector<double>&)> function)
      : f(std::move(function)) {}

  std::function<double(const std::vector<double>&)> f;
  std::vector<std::size_t> callSizes;
  Rows rows;

  vessik::PopulationObjective objective() {
    return [this](const Rows& population, void*) {
      callSizes.push_back(population.size());
      std::vector<double> values;
      values.reserve(population.size());
      for (const auto& x : population) {
        rows.push_back(x);
        values.push_back(f(x));
      }
      return values;
    };
  }

  std::uint64_t totalRows() const {
    std::uint64_t total = 0;
    for (std::size_t s : callSizes) total += s;
    return total;
  }
};

}  // namespace vessik_test

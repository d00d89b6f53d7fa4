#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Outcome of one optimisation run. Lives in the global namespace because the
// callers refer to it unqualified.
struct VessikResult {
  std::vector<double> xbest;
  double fbest = 0;
  std::uint64_t nfev = 0;  // evaluations used (rows handed to the objective)
  std::uint64_t nit = 0;   // iterations or generations of the algorithm
  bool success = false;
  std::string message;
};

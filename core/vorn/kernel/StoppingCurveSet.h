#pragma once

#include "core/vorn/kernel/StoppingCurveEntry.h"

#include <optional>
#include <vector>

namespace vorn::kernel {

// The curves of one stopping-curve file, in file order.
class StoppingCurveSet {
 public:
  std::vector<StoppingCurveEntry> entries;

  // The first matching curve of the asked component; without one, the last
  // matching total curve; otherwise nothing.
  std::optional<double> lookup(int z1, double m1, int z2, double m2, double energyKeV,
                               StoppingComponent component) const;
};

}  // namespace vorn::kernel

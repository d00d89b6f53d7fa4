#pragma once

namespace vorn::kernel {

// Energy variance (keV^2) after one step, by origin.
struct StragglingVarianceBreakdown {
  double propagated = 0.0;  // variance carried in, scaled by the stopping ratio
  double electronic = 0.0;
  double nuclear = 0.0;
  double geometric = 0.0;
  double total = 0.0;
};

}  // namespace vorn::kernel

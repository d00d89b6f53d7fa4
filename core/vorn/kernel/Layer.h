#pragma once

#include "core/vorn/kernel/IsotopeFraction.h"

#include <vector>

namespace vorn::kernel {

// A homogeneous layer as the physics sees it: its nuclides, its areal density
// (1e15 atoms/cm2) and a factor on its stopping for compound effects.
struct Layer {
  std::vector<IsotopeFraction> isotopes;
  double thickness = 0.0;
  double stoppingCorrection = 1.0;
};

}  // namespace vorn::kernel

#pragma once

#include <cstdint>

namespace vorn::kernel {

// One nuclide of a layer with its share; shares of a layer need not add up to 1.
struct IsotopeFraction {
  std::int32_t z = 0;
  double massAmu = 0.0;
  double fraction = 0.0;
};

}  // namespace vorn::kernel

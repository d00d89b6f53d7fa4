#pragma once

#include <cstdint>

namespace vorn::kernel {

// An ion moving through the target: atomic number, mass (u) and energy (keV).
struct Projectile {
  std::int32_t z = 0;
  double massAmu = 0.0;
  double energyKeV = 0.0;
};

}  // namespace vorn::kernel

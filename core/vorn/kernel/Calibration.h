#pragma once

namespace vorn::kernel {

// Energy calibration of a spectrum: channel position x has the energy
// offset + gain x + quadratic x^2 (keV).
struct Calibration {
  double offset = 0.0;
  double gain = 1.0;
  double quadratic = 0.0;

  double energyAt(double x) const { return offset + gain * x + quadratic * x * x; }
};

}  // namespace vorn::kernel

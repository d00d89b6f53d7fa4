#pragma once

#include <cstdint>
#include <vector>

namespace vorn::kernel {

enum class StoppingComponent : std::int32_t { Electronic = 0, Nuclear = 1, Total = 2 };

// One tabulated stopping curve: one projectile in one target element, one
// component, stopping in eV per 1e15 atoms/cm2 over ascending energies.
struct StoppingCurveEntry {
  std::int32_t projectileZ = 0;
  double projectileMassAmu = 0.0;  // 0 or less matches any mass
  std::int32_t targetZ = 0;
  double targetMassAmu = 0.0;  // 0 or less matches any mass
  StoppingComponent component = StoppingComponent::Total;
  bool perAmu = false;  // energies in keV/u rather than keV of the whole projectile
  std::vector<double> energies;
  std::vector<double> values;

  bool matches(int z1, double m1, int z2, double m2) const;
  // Linear between the points, held flat beyond both ends.
  double interpolate(double energyKeV, double projectileMassAmu) const;
};

}  // namespace vorn::kernel

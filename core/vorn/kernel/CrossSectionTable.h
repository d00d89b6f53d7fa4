#pragma once

#include <cstdint>
#include <vector>

namespace vorn::kernel {

// A tabulated cross section of one projectile-target pair over laboratory
// energies (keV), read from a cross-section data file.
struct CrossSectionTable {
  static constexpr std::int32_t kMillibarnPerSr = 0;
  static constexpr std::int32_t kRatioToRutherford = 1;
  static constexpr std::int32_t kUnusableUnit = 2;

  std::int32_t projectileZ = 0;          // 0 or less matches any
  std::int32_t targetZ = 0;              // 0 or less matches any
  double projectileMassAmu = 0.0;        // 0 or less matches any
  double targetMassAmu = 0.0;            // 0 or less matches any
  double qValue = 0.0;                   // keV; elastic when |Q| < 1e-6
  bool naturalComposition = false;       // target mass not compared
  std::int32_t units = kMillibarnPerSr;  // kMillibarnPerSr, kRatioToRutherford or kUnusableUnit
  std::vector<double> energies;          // ascending
  std::vector<double> values;

  // Linear between the points, held flat beyond both ends, in the table's unit.
  double interpolate(double E) const;
  bool supportsElasticScattering() const;
  bool matchesElastic(int z1, double m1, int z2, double m2) const;
  // Reactions are tabulated in mb/sr; a ratio to Rutherford has no meaning for them.
  bool supportsReaction() const;
  bool matchesReaction(int z1, double m1, int z2, double m2) const;
};

}  // namespace vorn::kernel

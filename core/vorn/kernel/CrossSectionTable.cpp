/*
 * Reads a cross section at an energy and decides whether a table can serve a given
 * projectile-target pair, as elastic data or as reaction data. Identity fields of zero or less act
 * as wildcards.
 */
#include "core/vorn/kernel/CrossSectionTable.h"

#include <algorithm>
#include <cmath>

namespace vorn::kernel {
namespace {

// Tables name nuclides by mass number, so a mass within 0.75 u is the same nuclide.
constexpr double kMassTolerance = 0.75;

// A stored mass of 0 or less matches any mass. Otherwise a stored 4.0 matches an asked 4.0026 but
// not 3.0.
bool massMatches(double stored, double asked) { return stored <= 0.0 || std::fabs(stored - asked) <= kMassTolerance; }

}  // namespace

double CrossSectionTable::interpolate(double E) const {
  if (energies.empty() || values.empty()) return 0.0;
  if (E <= energies.front()) return values.front();
  if (E >= energies.back()) return values.back();
  // E lies strictly inside the table here, so lower_bound yields an index from 1 to size-1 and i-1
  // is valid.
  const auto it = std::lower_bound(energies.begin(), energies.end(), E);
  const auto i = static_cast<std::size_t>(it - energies.begin());
  // The floor keeps a repeated energy from dividing by zero.
  const double span = std::max(energies[i] - energies[i - 1], 1e-12);
  // For example, energies {1000, 2000}, values {10, 20} and E 1500 give 10 + 500 * 10 / 1000 = 15.
  return values[i - 1] + (E - energies[i - 1]) * (values[i] - values[i - 1]) / span;
}

bool CrossSectionTable::supportsElasticScattering() const {
  // Elastic use accepts both mb/sr and ratio-to-Rutherford tables, but only for Q near zero.
  return std::fabs(qValue) < 1e-6 && units != kUnusableUnit && !energies.empty() && !values.empty();
}

bool CrossSectionTable::supportsReaction() const {
  return units == kMillibarnPerSr && !energies.empty() && !values.empty();
}

bool CrossSectionTable::matchesReaction(int z1, double m1, int z2, double m2) const {
  // naturalComposition skips only the target-mass comparison; the projectile mass is still
  // checked.
  return supportsReaction() && (projectileZ <= 0 || projectileZ == z1) && (targetZ <= 0 || targetZ == z2) &&
         massMatches(projectileMassAmu, m1) && (naturalComposition || massMatches(targetMassAmu, m2));
}

bool CrossSectionTable::matchesElastic(int z1, double m1, int z2, double m2) const {
  return supportsElasticScattering() && (projectileZ <= 0 || projectileZ == z1) && (targetZ <= 0 || targetZ == z2) &&
         massMatches(projectileMassAmu, m1) && (naturalComposition || massMatches(targetMassAmu, m2));
}

}  // namespace vorn::kernel

/*
 * Finds a stopping value in a loaded curve set: lookup scans the entries in file order, matches
 * compares Z exactly and masses within a tolerance, and interpolate reads the chosen curve, first
 * converting to keV/u for per-mass curves.
 */
#include "core/vorn/kernel/StoppingCurveSet.h"

#include <algorithm>
#include <cmath>

namespace vorn::kernel {
namespace {

// Curves are assigned to nuclides by mass number, so half a mass unit either
// side (plus the spread of isotope masses) still names the same nuclide.
constexpr double kMassTolerance = 0.75;

// A stored mass of 0 or less matches anything; stored 28 matches asked 28.6 (0.6 apart) but not 29
// (1.0 apart).
bool massMatches(double stored, double asked) { return stored <= 0.0 || std::fabs(stored - asked) <= kMassTolerance; }

}  // namespace

bool StoppingCurveEntry::matches(int z1, double m1, int z2, double m2) const {
  return projectileZ == z1 && targetZ == z2 && massMatches(projectileMassAmu, m1) && massMatches(targetMassAmu, m2);
}

double StoppingCurveEntry::interpolate(double energyKeV, double projectileMass) const {
  if (energies.empty() || values.empty()) return 0.0;
  const double x = perAmu ? energyKeV / std::max(projectileMass, 1e-12) : energyKeV;
  if (x <= energies.front()) return values.front();
  if (x >= energies.back()) return values.back();
  // Both ends are handled above, so x lies strictly inside and i runs from 1 to size-1; energies
  // {10,20,40}, values {5,7,3}, x=30 give i=2 and 7 + 10*(3-7)/20 = 5.
  const auto it = std::lower_bound(energies.begin(), energies.end(), x);
  const auto i = static_cast<std::size_t>(it - energies.begin());
  const double span = std::max(energies[i] - energies[i - 1], 1e-12);
  return values[i - 1] + (x - energies[i - 1]) * (values[i] - values[i - 1]) / span;
}

std::optional<double> StoppingCurveSet::lookup(int z1, double m1, int z2, double m2, double energyKeV,
                                               StoppingComponent component) const {
  const StoppingCurveEntry* totalFallback = nullptr;
  for (const StoppingCurveEntry& entry : entries) {
    if (!entry.matches(z1, m1, z2, m2)) continue;
    // The first entry of the asked component returns at once; a Total entry is only remembered, so
    // a later one replaces an earlier one.
    if (entry.component == component) return entry.interpolate(energyKeV, m1);
    if (entry.component == StoppingComponent::Total) totalFallback = &entry;
  }
  if (totalFallback != nullptr) return totalFallback->interpolate(energyKeV, m1);
  return std::nullopt;
}

}  // namespace vorn::kernel

#include "core/vorn/kernel/Nuclides.h"

#include "core/species/IsotopMass.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesRegistry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn::kernel {

std::vector<ResolvedNuclide> resolveNuclides(const std::string& species) {
  std::vector<std::pair<std::string, double>> components;
  dorvane::SpeciesFormula::appendComponents(species, 1.0, components);

  std::vector<ResolvedNuclide> nuclides;
  const dorvane::SpeciesRegistry& registry = dorvane::SpeciesRegistry::instance();
  for (const auto& [name, amount] : components) {
    if (!(amount > 0.0)) continue;
    for (const dorvane::IsotopeFraction& isotope : registry.resolveIsotopes(name)) {
      if (!(isotope.fraction > 0.0)) continue;
      const dorvane::IsotopMass::ElementInfo* element = dorvane::IsotopMass::elementBySymbol(isotope.element);
      if (element == nullptr) continue;
      ResolvedNuclide nuclide;
      nuclide.z = element->z;
      // A record without a mass still needs one for kinematics; Z is the crudest stand-in.
      nuclide.massAmu = isotope.mass > 0.0 ? isotope.mass : static_cast<double>(element->z);
      nuclide.fraction = isotope.fraction * amount;
      nuclide.name = isotope.isotope;
      nuclide.element = isotope.element;
      nuclides.push_back(std::move(nuclide));
    }
  }

  double sum = 0.0;
  for (const ResolvedNuclide& nuclide : nuclides) sum += nuclide.fraction;
  if (sum > 0.0) {
    for (ResolvedNuclide& nuclide : nuclides) nuclide.fraction /= sum;
  }
  return nuclides;
}

bool resolveAverageSpecies(const std::string& species, int& z, double& massAmu) {
  double weight = 0.0;
  double zSum = 0.0;
  double massSum = 0.0;
  for (const ResolvedNuclide& nuclide : resolveNuclides(species)) {
    if (!(nuclide.fraction > 0.0) || nuclide.z <= 0 || !(nuclide.massAmu > 0.0)) continue;
    weight += nuclide.fraction;
    zSum += nuclide.z * nuclide.fraction;
    massSum += nuclide.massAmu * nuclide.fraction;
  }
  if (!(weight > 0.0)) return false;
  z = std::max(static_cast<int>(std::lround(zSum / weight)), 1);
  massAmu = std::max(massSum / weight, 1.0);
  return true;
}

}  // namespace vorn::kernel

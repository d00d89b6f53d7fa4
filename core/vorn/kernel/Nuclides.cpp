#include "core/vorn/kernel/Nuclides.h"

#include "core/species/IsotopMass.h"
#include "core/species/SpeciesFormula.h"
#include "core/species/SpeciesRegistry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace vorn::kernel {

namespace {

// One component of a species name (a formula's element or isotope, or the
// whole name) with its share, and the isotope records the registry resolves
// it into; components without a share and records without a fraction are
// left out, as they add nothing.
struct Component {
  std::string name;
  double amount = 0.0;
  std::vector<dorvane::IsotopeFraction> isotopes;
};

std::vector<Component> componentsOf(const std::string& species) {
  std::vector<std::pair<std::string, double>> parts;
  dorvane::SpeciesFormula::appendComponents(species, 1.0, parts);
  const dorvane::SpeciesRegistry& registry = dorvane::SpeciesRegistry::instance();
  std::vector<Component> components;
  for (auto& [name, amount] : parts) {
    if (!(amount > 0.0)) continue;
    Component component{std::move(name), amount, {}};
    for (dorvane::IsotopeFraction& isotope : registry.resolveIsotopes(component.name)) {
      if (isotope.fraction > 0.0) component.isotopes.push_back(std::move(isotope));
    }
    components.push_back(std::move(component));
  }
  return components;
}

}  // namespace

std::vector<ResolvedNuclide> resolveNuclides(const std::string& species) {
  std::vector<ResolvedNuclide> nuclides;
  for (const Component& component : componentsOf(species)) {
    for (const dorvane::IsotopeFraction& isotope : component.isotopes) {
      const dorvane::IsotopMass::ElementInfo* element = dorvane::IsotopMass::elementBySymbol(isotope.element);
      if (element == nullptr) continue;
      ResolvedNuclide nuclide;
      nuclide.z = element->z;
      // A record without a mass still needs one for kinematics; Z is the crudest stand-in.
      nuclide.massAmu = isotope.mass > 0.0 ? isotope.mass : static_cast<double>(element->z);
      nuclide.fraction = isotope.fraction * component.amount;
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

std::optional<std::string> unknownComponent(const std::string& species) {
  for (const Component& component : componentsOf(species)) {
    const bool known = std::any_of(component.isotopes.begin(), component.isotopes.end(),
                                   [](const dorvane::IsotopeFraction& isotope) {
                                     return dorvane::IsotopMass::elementBySymbol(isotope.element) != nullptr;
                                   });
    if (!known) return component.name;
  }
  return std::nullopt;
}

std::optional<std::string> isotopeWithoutMass(const std::string& species) {
  for (const Component& component : componentsOf(species)) {
    for (const dorvane::IsotopeFraction& isotope : component.isotopes) {
      if (!(isotope.mass > 0.0) && dorvane::IsotopMass::elementBySymbol(isotope.element) != nullptr) {
        return isotope.isotope;
      }
    }
  }
  return std::nullopt;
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

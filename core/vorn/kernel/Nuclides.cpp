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

Component componentNamed(std::string name, double amount) {
  Component component{std::move(name), amount, {}};
  for (dorvane::IsotopeFraction& isotope : dorvane::SpeciesRegistry::instance().resolveIsotopes(component.name)) {
    if (isotope.fraction > 0.0) component.isotopes.push_back(std::move(isotope));
  }
  return component;
}

std::vector<Component> componentsOf(const std::string& species) {
  std::vector<std::pair<std::string, double>> parts;
  dorvane::SpeciesFormula::appendComponents(species, 1.0, parts);
  std::vector<Component> components;
  for (auto& [name, amount] : parts) {
    if (amount > 0.0) components.push_back(componentNamed(std::move(name), amount));
  }
  return components;
}

std::string withoutSurroundingSpace(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The text without the charge a writer may give an ion (p+, He++).
std::string withoutCharge(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '+' || text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end);
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Names of particles that are no species names, in any letter case; each
// reads one way. The lone letter p is the proton only in small letters: P
// stays phosphorus.
struct ParticleWord {
  const char* word;
  const char* isotope;
};
constexpr ParticleWord kParticleWords[] = {
    {"proton", "H-1"}, {"deuteron", "H-2"}, {"triton", "H-3"}, {"helion", "He-3"}, {"alpha", "He-4"}};

std::optional<std::string> particleWordIsotope(const std::string& text) {
  const std::string bare = withoutCharge(text);
  if (bare == "p") return std::string("H-1");
  const std::string lower = lowerCase(bare);
  for (const ParticleWord& particle : kParticleWords) {
    if (lower == particle.word) return std::string(particle.isotope);
  }
  return std::nullopt;
}

// A particle is one ion, never a mix of elements: a formula's counts would
// be mass numbers (He3 is helium-3, not three helium atoms), and a compound
// (SiO2, GaN) names none. Its name is read as one species name, where a mass
// number may follow the symbol (He3, He-3) or lead it (3He), and a charge may
// close it (He++, 4He+), besides the names of the particles themselves (p,
// alpha, proton, ...). A name that a layer could not read, as it reads two
// ways (H2) or names no atoms (O0), names no particle either. As short names
// go, n is the neutron, which no element stands in for.
std::vector<Component> particleComponents(const std::string& name) {
  const std::string text = withoutSurroundingSpace(name);
  if (const auto isotope = particleWordIsotope(text)) return {componentNamed(*isotope, 1.0)};
  if (text == "n" || dorvane::SpeciesFormula::refusal(text)) return {};
  const std::vector<dorvane::SpeciesFormula::Component> parts = dorvane::SpeciesFormula::parse(text);
  if (parts.size() != 1) return {};
  const bool massNumberFirst = !text.empty() && text.front() >= '0' && text.front() <= '9';
  if (massNumberFirst) {
    if (parts.front().count != 1.0 || parts.front().symbol == text) return {};
    return {componentNamed(parts.front().symbol, 1.0)};
  }
  return {componentNamed(text, 1.0)};
}

std::vector<ResolvedNuclide> nuclidesOf(const std::vector<Component>& components) {
  std::vector<ResolvedNuclide> nuclides;
  for (const Component& component : components) {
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

std::optional<std::string> firstMasslessIsotope(const std::vector<Component>& components) {
  for (const Component& component : components) {
    for (const dorvane::IsotopeFraction& isotope : component.isotopes) {
      if (!(isotope.mass > 0.0) && dorvane::IsotopMass::elementBySymbol(isotope.element) != nullptr) {
        return isotope.isotope;
      }
    }
  }
  return std::nullopt;
}

bool averageOf(const std::vector<ResolvedNuclide>& nuclides, int& z, double& massAmu) {
  double weight = 0.0;
  double zSum = 0.0;
  double massSum = 0.0;
  for (const ResolvedNuclide& nuclide : nuclides) {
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

}  // namespace

std::vector<ResolvedNuclide> resolveNuclides(const std::string& species) { return nuclidesOf(componentsOf(species)); }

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
  return firstMasslessIsotope(componentsOf(species));
}

bool resolveAverageSpecies(const std::string& species, int& z, double& massAmu) {
  return averageOf(resolveNuclides(species), z, massAmu);
}

bool resolveParticle(const std::string& name, int& z, double& massAmu) {
  return averageOf(nuclidesOf(particleComponents(name)), z, massAmu);
}

std::optional<std::string> particleIsotopeWithoutMass(const std::string& name) {
  return firstMasslessIsotope(particleComponents(name));
}

std::optional<std::string> particleNameRefusal(const std::string& name) {
  const std::string text = withoutSurroundingSpace(name);
  if (particleWordIsotope(text)) return std::nullopt;
  return dorvane::SpeciesFormula::refusal(text);
}

}  // namespace vorn::kernel

#pragma once

#include "core/vorn/kernel/ResolvedNuclide.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::kernel {

// Each of these throws dorvane::SpeciesFormulaError for a name with a count
// beyond the range of a double (see dorvane::SpeciesFormula).

// The nuclides of a species name (element, isotope such as C-12, D, T or a
// formula such as SiO2) with shares adding up to 1; empty when nothing resolves.
std::vector<ResolvedNuclide> resolveNuclides(const std::string& species);

// The first component of a species name (the whole name, or a part of a
// formula) whose element the tables do not hold: resolveNuclides leaves it
// out. Nothing when every component resolves.
std::optional<std::string> unknownComponent(const std::string& species);

// The first isotope of a species name that the tables list no mass for, such
// as Au-198: resolveNuclides gives it the mass Z. Nothing when there is none.
std::optional<std::string> isotopeWithoutMass(const std::string& species);

// Share-weighted mean Z (rounded, at least 1) and mass (at least 1 u) of a
// species. False, with the outputs untouched, when nothing resolves.
bool resolveAverageSpecies(const std::string& species, int& z, double& massAmu);

// Z and mass of the one particle a beam or reaction particle name stands for:
// an element (its natural mix: He), an isotope with its mass number after or
// before the symbol (He-3, He3, 3He; He4 is helium-4), D, T, p (the proton),
// or a particle's own name (alpha, proton, deuteron, triton, helion), with or
// without a charge (He++, 4He+). False, with the outputs untouched, for a
// name of no particle: an unknown one, a compound (SiO2, GaN), a name that
// reads two ways (H2) or none (O0), or n, the neutron.
bool resolveParticle(const std::string& name, int& z, double& massAmu);

// The isotope of a particle name that the tables list no mass for (He-5):
// resolveParticle gives it the mass Z. Nothing when there is none.
std::optional<std::string> particleIsotopeWithoutMass(const std::string& name);

// Why a particle name names no particle, where there is more to say than that
// it is unknown: it reads two ways (H2, H2+) or names no atoms (O0), as in a
// layer (see dorvane::SpeciesFormula::refusal). Nothing otherwise.
std::optional<std::string> particleNameRefusal(const std::string& name);

}  // namespace vorn::kernel

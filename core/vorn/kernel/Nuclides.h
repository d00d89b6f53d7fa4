#pragma once

#include "core/vorn/kernel/ResolvedNuclide.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::kernel {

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

}  // namespace vorn::kernel

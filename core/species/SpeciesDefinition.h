#pragma once

#include <string>
#include <vector>

#include "core/species/IsotopeFraction.h"

namespace dorvane {

// An element with its natural isotopic composition.
struct SpeciesDefinition {
    std::string name;  // table symbol
    double mass = 0.0; // abundance-weighted mean atomic mass in u
    std::vector<IsotopeFraction> isotopes;  // normalised shares, sorted by isotope name bytes
};

}  // namespace dorvane

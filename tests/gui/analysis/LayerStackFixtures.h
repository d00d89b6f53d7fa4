#pragma once

// Layer stacks written in a line, for the depth-scale and profile tests.

#include "core/LayerParameters.h"
#include "core/species/SpeciesRegistry.h"

#include <string>
#include <utility>
#include <vector>

namespace dorvane::testfixtures {

// An element entry named by its element, with the isotopes of species.
inline LayerElement element(const std::string& species, double concentration) {
    const std::vector<IsotopeFraction> isotopes = SpeciesRegistry::instance().resolveIsotopes(species);
    return LayerElement{isotopes.front().element, concentration, isotopes};
}

inline LayerParameters layer(double thickness, std::vector<LayerElement> elements) {
    LayerParameters result;
    result.thickness = thickness;
    result.elements = std::move(elements);
    return result;
}

}  // namespace dorvane::testfixtures

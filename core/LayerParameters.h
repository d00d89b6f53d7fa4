#pragma once

#include <vector>

#include "core/LayerElement.h"

namespace dorvane {

// One homogeneous layer as a simulator receives it.
struct LayerParameters {
    double thickness = 0.0;         // 1e15 atoms/cm2
    double roughness = 0.0;         // 0 = smooth
    double porosityFraction = 0.0;  // both porosity values 0 = not porous
    double poreDiameter = 0.0;
    std::vector<LayerElement> elements;  // concentrations sum to 1, or empty
};

}  // namespace dorvane
